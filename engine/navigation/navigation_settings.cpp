// Reads the navigation settings file (content/navigation/settings.json). Every key is optional and
// defaults to the value in NavBuildSettings / NavCrowdSettings; an unknown key is an error.
//
//   "comment"          any value, ignored
//   "Build": {
//     "AgentRadius"      number >= 0    clearance kept from walls [m]
//     "AgentHeight"      number > 0     clearance needed overhead [m]
//     "MaxClimb"         number >= 0    highest step [m]
//     "MaxSlope"         number 0..<90  steepest walkable slope [deg]
//     "CellSize"         number > 0     horizontal voxel [m]
//     "CellHeight"       number > 0     vertical voxel [m]
//     "TileSize"         integer >= 0   tile edge in cells (0 = one tile)
//     "Partition"        "Watershed" | "Monotone"
//     "BuildThreads"     integer >= 0   (0 = hardware threads, at most 8)
//     "MaxSearchNodes"   integer 1..65535
//     "Areas"            [ {"Name": string, "Cost": number > 0}, ... ]  areas 3 and on, in order
//   }
//   "Crowd": {
//     "MaxAgents"                 integer 1..65535
//     "MaxAgentRadius"            number > 0 [m]
//     "MaxPathRequestsPerUpdate"  integer >= 1
//     "FarUpdateInterval"         integer >= 1 [frames]
//     "FarAvoidance"              "None" | "Low" | "Medium" | "Good" | "High"
//     "ReducedAvoidance"          "None" | "Low" | "Medium" | "Good" | "High"
//     "ArriveTolerance"           number >= 0 [m]
//     "StuckDistance"             number >= 0 [m]
//     "StuckTime"                 number > 0 [s]
//     "DestinationExtents"        [x, y, z], each > 0 [m]
//   }
//   "WalkableLayers"   [ physics layer name, ... ]

#include <filesystem>

#include <nlohmann/json.hpp>

#include "engine/core/load_error.h"
#include "engine/navigation/nav_mesh_builder.h"
#include "engine/navigation/navigation_system.h"

namespace engine {

// The settings records describe themselves here, beside the file they are read from, so the
// navigation headers stay free of the field machinery.
void Describe(FieldVisitor& v, NavAreaDef& a) {
    v.Field("Name", a.Name, NonEmpty, Required);
    v.Field("Cost", a.Cost, Above(0));
}

void Describe(FieldVisitor& v, NavBuildSettings& b) {
    static constexpr const char* kPartitions[] = {"Watershed", "Monotone"};
    v.Field("AgentRadius", b.AgentRadius, AtLeast(0));
    v.Field("AgentHeight", b.AgentHeight, Above(0));
    v.Field("MaxClimb", b.MaxClimb, AtLeast(0));
    v.Field("MaxSlope", b.MaxSlope, AtLeast(0), Below(90));
    v.Field("CellSize", b.CellSize, Above(0));
    v.Field("CellHeight", b.CellHeight, Above(0));
    v.Field("TileSize", b.TileSize, AtLeast(0));
    v.Field("Partition", b.Partition, EnumNames(kPartitions));
    v.Field("BuildThreads", b.BuildThreads, AtLeast(0));
    v.Field("MaxSearchNodes", b.MaxSearchNodes, Range(1, 65535));
    v.Field("Areas", b.Areas);
}

void Validate(const NavBuildSettings& b) {
    try {
        NavAreaNames(b);
    } catch (const NavigationError& e) {
        throw FieldError("Areas", e.what());
    }
}

void Describe(FieldVisitor& v, NavCrowdSettings& c) {
    static constexpr const char* kAvoidance[] = {"None", "Low", "Medium", "Good", "High"};
    v.Field("MaxAgents", c.MaxAgents, Range(1, 65535));
    v.Field("MaxAgentRadius", c.MaxAgentRadius, Above(0));
    v.Field("MaxPathRequestsPerUpdate", c.MaxPathRequestsPerUpdate, AtLeast(1));
    v.Field("FarUpdateInterval", c.FarUpdateInterval, AtLeast(1));
    v.Field("FarAvoidance", c.FarAvoidance, EnumNames(kAvoidance));
    v.Field("ReducedAvoidance", c.ReducedAvoidance, EnumNames(kAvoidance));
    v.Field("ArriveTolerance", c.ArriveTolerance, AtLeast(0));
    v.Field("StuckDistance", c.StuckDistance, AtLeast(0));
    v.Field("StuckTime", c.StuckTime, Above(0));
    v.Field("DestinationExtents", c.DestinationExtents, Above(0));
}

void Describe(FieldVisitor& v, NavigationSettings& s) {
    v.Field("Build", s.Build);
    v.Field("Crowd", s.Crowd);
    v.Field("WalkableLayers", s.WalkableLayers, NonEmpty);
}

NavigationSettings NavigationSettings::Load(const std::string& file) {
    NavigationSettings settings;
    std::error_code ec;
    if (!std::filesystem::exists(file, ec)) return settings;
    ReadSettings(LoadJsonFile(file), settings, file);
    return settings;
}

}  // namespace engine
