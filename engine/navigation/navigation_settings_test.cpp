/*
 * Checks how navigation settings are loaded: the content file against the values the city needs,
 * small temporary files for defaults and overrides, and a table of bad files whose errors must
 * name both file and key. WriteTemp creates the temporary files, and each test then goes through
 * NavigationSettings::Load, so parsing, range checks and error texts are tested together.
 */
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>
#include <unistd.h>

#include "engine/core/load_error.h"
#include "engine/navigation/navigation_system.h"

using namespace engine;

namespace {

// Named per process: builds of several presets may run their tests at the same time.
std::string WriteTemp(const std::string& name, const std::string& text) {
    const std::string path =
        (std::filesystem::path(::testing::TempDir()) / (std::to_string(::getpid()) + "_" + name)).string();
    // The unnamed stream is closed at the end of this statement, so the text is on disk before the
    // path is handed to Load.
    std::ofstream(path) << text;
    return path;
}

}  // namespace

TEST(NavigationSettings, TheContentFileHasTheCityAreasAndWalkableLayers) {
    const NavigationSettings s = NavigationSettings::Load(std::string(TETHER_SOURCE_DIR) + "/content/navigation/settings.json");
    // An ASSERT, because both entries are subscripted below.
    ASSERT_EQ(s.Build.Areas.size(), 2u);
    EXPECT_EQ(s.Build.Areas[0].Name, "Ped");
    EXPECT_EQ(s.Build.Areas[0].Cost, 1.0f);
    EXPECT_EQ(s.Build.Areas[1].Name, "Road");
    EXPECT_EQ(s.Build.Areas[1].Cost, 3.0f);
    EXPECT_EQ(s.WalkableLayers, (std::vector<std::string>{"Default", "Ground", "Building", "Prop", "Cover"}));
    EXPECT_EQ(s.Build.Partition, NavPartition::Watershed);
    EXPECT_EQ(s.Crowd.FarAvoidance, NavAvoidance::None);
    EXPECT_EQ(s.Crowd.ReducedAvoidance, NavAvoidance::Low);
    EXPECT_GT(s.Build.CellSize, 0.0f);

    World world;
    world.AddSystem<NavigationSystem>(s);
    // The settings' areas follow the three built-in ones, so the first listed gets 3 and the
    // second 4. Swapping them in the file would change the index and mask bit of each.
    EXPECT_EQ(NavigationSystem::Of(world)->AreaIndex("Ped"), 3);
    EXPECT_EQ(NavigationSystem::Of(world)->AreaIndex("Road"), 4);
}

TEST(NavigationSettings, AMissingFileGivesTheDefaultsAndKeysOverrideThem) {
    // A missing file is no error: Load returns the default settings without parsing anything.
    const NavigationSettings d = NavigationSettings::Load(::testing::TempDir() + "/no_such_navigation.json");
    const NavigationSettings fresh;
    EXPECT_EQ(d.Build.CellSize, fresh.Build.CellSize);
    EXPECT_EQ(d.Crowd.MaxAgents, fresh.Crowd.MaxAgents);
    EXPECT_TRUE(d.Build.Areas.empty());
    EXPECT_EQ(d.WalkableLayers, fresh.WalkableLayers);
    EXPECT_TRUE(fresh.WalkableLayers.empty()) << "only the settings file names walkable layers";

    // Sets only some keys of each section, so that both overridden and untouched fields can be
    // checked in one load.
    const NavigationSettings s = NavigationSettings::Load(WriteTemp("nav_partial.json", R"({
        "Build": {"CellSize": 0.5, "TileSize": 0, "Partition": "Monotone"},
        "Crowd": {"MaxAgents": 40, "FarAvoidance": "Low", "ReducedAvoidance": "Medium", "DestinationExtents": [1, 2, 3]},
        "WalkableLayers": ["Ground"]})"));
    EXPECT_EQ(s.Build.CellSize, 0.5f);
    EXPECT_EQ(s.Build.TileSize, 0);
    EXPECT_EQ(s.Build.Partition, NavPartition::Monotone);
    EXPECT_EQ(s.Build.AgentHeight, fresh.Build.AgentHeight) << "keys left out keep their defaults";
    EXPECT_EQ(s.Crowd.MaxAgents, 40);
    EXPECT_EQ(s.Crowd.FarAvoidance, NavAvoidance::Low);
    EXPECT_EQ(s.Crowd.ReducedAvoidance, NavAvoidance::Medium);
    EXPECT_EQ(s.Crowd.DestinationExtents, (Vector3{1, 2, 3}));
    EXPECT_EQ(s.WalkableLayers, std::vector<std::string>{"Ground"});
}

TEST(NavigationSettings, BadInputNamesTheFileAndTheKey) {
    // Key is the full path to the bad value, with list positions counted from 0. An area named
    // "Walkable" is reported on "Build.Areas" without a position, because Validate checks the
    // names of the whole list at once through NavAreaNames.
    const struct {
        const char* Text;
        const char* Key;
    } cases[] = {
        {R"({"Build": {"CellSize": "fine"}})", "Build.CellSize"},
        {R"({"Build": {"CellSize": 0}})", "Build.CellSize"},
        {R"({"Build": {"MaxSlope": 90}})", "Build.MaxSlope"},
        {R"({"Build": {"TileSize": 1.5}})", "Build.TileSize"},
        {R"({"Build": {"Partition": "Layers"}})", "Build.Partition"},
        {R"({"Build": {"Areas": [{"Name": "Ped", "Cost": 0}]}})", "Build.Areas[0].Cost"},
        {R"({"Build": {"Areas": [{"Cost": 2}]}})", "Build.Areas[0].Name"},
        {R"({"Build": {"Areas": [{"Name": "Walkable"}]}})", "Build.Areas"},
        {R"({"Build": {"Areas": {"Name": "Ped"}}})", "Build.Areas"},
        {R"({"Build": {"Radius": 1}})", "Build.Radius"},
        {R"({"Crowd": {"MaxAgents": 0}})", "Crowd.MaxAgents"},
        {R"({"Crowd": {"DestinationExtents": [1, 2]}})", "Crowd.DestinationExtents"},
        {R"({"Crowd": {"DestinationExtents": [1, 2, -1]}})", "Crowd.DestinationExtents[2]"},
        {R"({"Crowd": {"FarAvoidance": 2}})", "Crowd.FarAvoidance"},
        {R"({"WalkableLayers": ["Default", 3]})", "WalkableLayers[1]"},
        {R"({"Bild": {}})", "Bild"},
        {R"({"Crowd": []})", "Crowd"},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Text);
        // The counter gives each case its own file, so the path found in a message can only belong
        // to that case.
        const std::string file = WriteTemp("nav_bad_" + std::to_string(n++) + ".json", c.Text);
        try {
            NavigationSettings::Load(file);
            ADD_FAILURE() << "accepted";
        } catch (const std::runtime_error& e) {
            const std::string what = e.what();
            EXPECT_NE(what.find(file), std::string::npos) << what;
            // The quotes are part of the search, so the key must match in full: an error on
            // 'Crowd.MaxAgents' would not pass for 'Crowd'.
            EXPECT_NE(what.find("'" + std::string(c.Key) + "'"), std::string::npos) << what;
        }
    }
    const std::string formatFile = WriteTemp("nav_bad_format.json", R"({"Build": {"CellSize": 0}})");
    try {
        NavigationSettings::Load(formatFile);
        ADD_FAILURE() << "accepted";
    } catch (const LoadError& e) {
        // Pins the whole message, where the table above looks only for the file and the key. A
        // change of wording or number format shows up here.
        EXPECT_EQ(std::string(e.what()), formatFile + ": field 'Build.CellSize': must be > 0, not 0") << "the one load-error format";
    }
    // A top-level array and a text that breaks off have no field to blame, so only the kind of
    // exception is checked.
    for (const char* text : {"[1, 2]", R"({"Build": )"}) {
        const std::string file = WriteTemp("nav_bad_" + std::to_string(n++) + ".json", text);
        EXPECT_THROW(NavigationSettings::Load(file), std::runtime_error) << text;
    }
}
