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
//     "ArriveTolerance"           number >= 0 [m]
//     "StuckDistance"             number >= 0 [m]
//     "StuckTime"                 number > 0 [s]
//     "DestinationExtents"        [x, y, z], each > 0 [m]
//   }
//   "WalkableLayers"   [ physics layer name, ... ]

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "engine/navigation/nav_mesh_builder.h"
#include "engine/navigation/navigation_system.h"

namespace engine {

namespace {

using Json = nlohmann::json;

class SettingsReader {
public:
    explicit SettingsReader(const std::string& file) : m_File(file) {}

    [[noreturn]] void Fail(const std::string& key, const std::string& what) const {
        throw std::runtime_error(m_File + ": key '" + key + "': " + what);
    }

    using Handlers = std::map<std::string, std::function<void(const Json&, const std::string&)>>;

    /// Calls the handler of each key of an object; keys without one are errors.
    void Object(const Json& value, const std::string& key, const Handlers& handlers) const {
        if (!value.is_object()) {
            if (key.empty()) throw std::runtime_error(m_File + ": expected a JSON object");
            Fail(key, "expected an object");
        }
        for (const auto& [name, item] : value.items()) {
            const std::string path = key.empty() ? name : key + "." + name;
            auto it = handlers.find(name);
            if (it == handlers.end()) Fail(path, "unknown key");
            it->second(item, path);
        }
    }

    float Number(const Json& value, const std::string& key, float min, bool minIncluded, float max = 1e30f,
                 bool maxIncluded = true) const {
        if (!value.is_number()) Fail(key, "expected a number");
        const float v = value.get<float>();
        if (minIncluded ? v < min : v <= min) Fail(key, Bounds(min, minIncluded, max, maxIncluded));
        if (maxIncluded ? v > max : v >= max) Fail(key, Bounds(min, minIncluded, max, maxIncluded));
        return v;
    }

    int Integer(const Json& value, const std::string& key, int min, int max = 1 << 30) const {
        if (!value.is_number_integer()) Fail(key, "expected an integer");
        const auto v = value.get<long long>();
        if (v < min || v > max)
            Fail(key, "must be in " + std::to_string(min) + ".." + std::to_string(max) + ", not " + std::to_string(v));
        return static_cast<int>(v);
    }

    std::string String(const Json& value, const std::string& key) const {
        if (!value.is_string() || value.get<std::string>().empty()) Fail(key, "expected a non-empty string");
        return value.get<std::string>();
    }

    template <class E>
    E Choice(const Json& value, const std::string& key, const std::vector<std::pair<const char*, E>>& choices) const {
        std::string names;
        for (const auto& [name, e] : choices) {
            if (value.is_string() && value.get<std::string>() == name) return e;
            names += names.empty() ? std::string("\"") + name + "\"" : std::string(", \"") + name + "\"";
        }
        Fail(key, "expected one of " + names);
    }

    const Json& Array(const Json& value, const std::string& key) const {
        if (!value.is_array()) Fail(key, "expected a list");
        return value;
    }

private:
    static std::string Bounds(float min, bool minIncluded, float max, bool maxIncluded) {
        std::string s = "must be " + std::string(minIncluded ? ">= " : "> ") + Format(min);
        if (max < 1e29f) s += std::string(" and ") + (maxIncluded ? "<= " : "< ") + Format(max);
        return s;
    }
    static std::string Format(float v) {
        std::string s = std::to_string(v);
        s.erase(s.find_last_not_of('0') + 1);
        if (!s.empty() && s.back() == '.') s.pop_back();
        return s;
    }

    const std::string& m_File;
};

void ReadBuild(const SettingsReader& r, const Json& value, NavBuildSettings& b) {
    r.Object(value, "Build",
             {
                 {"AgentRadius", [&](const Json& j, const std::string& k) { b.AgentRadius = r.Number(j, k, 0, true); }},
                 {"AgentHeight", [&](const Json& j, const std::string& k) { b.AgentHeight = r.Number(j, k, 0, false); }},
                 {"MaxClimb", [&](const Json& j, const std::string& k) { b.MaxClimb = r.Number(j, k, 0, true); }},
                 {"MaxSlope", [&](const Json& j, const std::string& k) { b.MaxSlope = r.Number(j, k, 0, true, 90, false); }},
                 {"CellSize", [&](const Json& j, const std::string& k) { b.CellSize = r.Number(j, k, 0, false); }},
                 {"CellHeight", [&](const Json& j, const std::string& k) { b.CellHeight = r.Number(j, k, 0, false); }},
                 {"TileSize", [&](const Json& j, const std::string& k) { b.TileSize = r.Integer(j, k, 0); }},
                 {"Partition",
                  [&](const Json& j, const std::string& k) {
                      b.Partition = r.Choice<NavPartition>(
                          j, k, {{"Watershed", NavPartition::Watershed}, {"Monotone", NavPartition::Monotone}});
                  }},
                 {"BuildThreads", [&](const Json& j, const std::string& k) { b.BuildThreads = r.Integer(j, k, 0); }},
                 {"MaxSearchNodes", [&](const Json& j, const std::string& k) { b.MaxSearchNodes = r.Integer(j, k, 1, 65535); }},
                 {"Areas",
                  [&](const Json& j, const std::string& k) {
                      b.Areas.clear();
                      const Json& list = r.Array(j, k);
                      for (size_t i = 0; i < list.size(); ++i) {
                          NavAreaDef def;
                          bool named = false;
                          const std::string item = k + "[" + std::to_string(i) + "]";
                          r.Object(list[i], item,
                                   {{"Name",
                                     [&](const Json& v, const std::string& key) {
                                         def.Name = r.String(v, key);
                                         named = true;
                                     }},
                                    {"Cost", [&](const Json& v, const std::string& key) { def.Cost = r.Number(v, key, 0, false); }}});
                          if (!named) r.Fail(item + ".Name", "missing");
                          b.Areas.push_back(def);
                      }
                      try {
                          NavAreaNames(b);
                      } catch (const NavigationError& e) {
                          r.Fail(k, e.what());
                      }
                  }},
             });
}

void ReadCrowd(const SettingsReader& r, const Json& value, NavCrowdSettings& c) {
    r.Object(value, "Crowd",
             {
                 {"MaxAgents", [&](const Json& j, const std::string& k) { c.MaxAgents = r.Integer(j, k, 1, 65535); }},
                 {"MaxAgentRadius", [&](const Json& j, const std::string& k) { c.MaxAgentRadius = r.Number(j, k, 0, false); }},
                 {"MaxPathRequestsPerUpdate",
                  [&](const Json& j, const std::string& k) { c.MaxPathRequestsPerUpdate = r.Integer(j, k, 1); }},
                 {"FarUpdateInterval", [&](const Json& j, const std::string& k) { c.FarUpdateInterval = r.Integer(j, k, 1); }},
                 {"FarAvoidance",
                  [&](const Json& j, const std::string& k) {
                      c.FarAvoidance = r.Choice<NavAvoidance>(j, k,
                                                              {{"None", NavAvoidance::None},
                                                               {"Low", NavAvoidance::Low},
                                                               {"Medium", NavAvoidance::Medium},
                                                               {"Good", NavAvoidance::Good},
                                                               {"High", NavAvoidance::High}});
                  }},
                 {"ArriveTolerance", [&](const Json& j, const std::string& k) { c.ArriveTolerance = r.Number(j, k, 0, true); }},
                 {"StuckDistance", [&](const Json& j, const std::string& k) { c.StuckDistance = r.Number(j, k, 0, true); }},
                 {"StuckTime", [&](const Json& j, const std::string& k) { c.StuckTime = r.Number(j, k, 0, false); }},
                 {"DestinationExtents",
                  [&](const Json& j, const std::string& k) {
                      const Json& list = r.Array(j, k);
                      if (list.size() != 3) r.Fail(k, "expected [x, y, z]");
                      for (int i = 0; i < 3; ++i)
                          c.DestinationExtents[i] = r.Number(list[static_cast<size_t>(i)], k + "[" + std::to_string(i) + "]", 0, false);
                  }},
             });
}

}  // namespace

NavigationSettings NavigationSettings::Load(const std::string& file) {
    NavigationSettings settings;
    std::error_code ec;
    if (!std::filesystem::exists(file, ec)) return settings;
    std::ifstream in(file);
    if (!in) throw std::runtime_error(file + ": cannot be read");
    Json root;
    try {
        root = Json::parse(in);
    } catch (const Json::parse_error& e) {
        throw std::runtime_error(file + ": not valid JSON: " + e.what());
    }
    const SettingsReader r(file);
    r.Object(root, "",
             {
                 {"comment", [](const Json&, const std::string&) {}},
                 {"Build", [&](const Json& j, const std::string&) { ReadBuild(r, j, settings.Build); }},
                 {"Crowd", [&](const Json& j, const std::string&) { ReadCrowd(r, j, settings.Crowd); }},
                 {"WalkableLayers",
                  [&](const Json& j, const std::string& k) {
                      settings.WalkableLayers.clear();
                      const Json& list = r.Array(j, k);
                      for (size_t i = 0; i < list.size(); ++i)
                          settings.WalkableLayers.push_back(r.String(list[i], k + "[" + std::to_string(i) + "]"));
                  }},
             });
    return settings;
}

}  // namespace engine
