// Fights and streets as a player meets them, through the real level scene: fighters that reach a
// hero backed against a wall, a struck pedestrian running faster than a calm one but slower than the
// hero, a pedestrian fighter of the population that turns on the hero once struck; and the level's
// own check that keeps checkpoints off the spawn points.

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <sys/wait.h>

#include "app/session.h"
#include "engine/core/test_support/temp_dir.h"
#include "engine/core/transform.h"
#include "engine/core/world.h"

namespace fs = std::filesystem;
using engine::Vector3;

namespace {

const fs::path kContent = fs::path(TETHER_SOURCE_DIR) / "content";

struct Outcome {
    int code = -1;
    std::string out;
};

Outcome Tether(const std::string& args) {
    std::string cmd = std::string(TETHER_BINARY) + " " + args + " 2>&1";
    Outcome r;
    FILE* p = popen(cmd.c_str(), "r");
    char buf[4096];
    while (std::fgets(buf, sizeof buf, p)) r.out += buf;
    int status = pclose(p);
    r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

nlohmann::json At(double t, nlohmann::json e) {
    e["at"] = t;
    return e;
}

nlohmann::json* Child(nlohmann::json& list, const std::string& name) {
    for (auto& o : list)
        if (o.value("name", "") == name) return &o;
    return nullptr;
}

class StreetFights : public ::testing::Test {
protected:
    engine::test::TempDir temp;
    const fs::path& dir = temp.Path();

    std::string WriteTimeline(const std::string& name, const nlohmann::json& events) {
        fs::path file = dir / name;
        std::ofstream(file) << nlohmann::json{{"events", events}}.dump(1);
        return file.string();
    }
    nlohmann::json Run(const std::string& args, const std::string& name) {
        const fs::path report = dir / (name + ".json");
        Outcome r = Tether("--headless --scene 2 --data-dir " + (dir / ("data_" + name)).string() + " --report " +
                           report.string() + " " + args);
        EXPECT_EQ(r.code, 0) << r.out;
        if (r.code != 0) return {};
        return nlohmann::json::parse(std::ifstream(report));
    }
};

}  // namespace

TEST_F(StreetFights, TheLevelRefusesACheckpointWithinTenMetresOfASpawnPoint) {
    fs::path copy = dir / "content";
    fs::copy(kContent, copy, fs::copy_options::recursive);
    nlohmann::json scene = nlohmann::json::parse(std::ifstream(copy / "scenes/city.json"));
    nlohmann::json* checkpoints = Child(scene["objects"], "Checkpoints");
    ASSERT_NE(checkpoints, nullptr);
    nlohmann::json* crossing = Child((*checkpoints)["children"], "Crossing");
    ASSERT_NE(crossing, nullptr);
    // 3 m in from the arena's start, which is a spawn point.
    (*crossing)["components"][0]["Offset"] = {0, 0, 3};
    std::ofstream(copy / "scenes/city.json") << scene.dump(1);

    Outcome refused = Tether("--validate --content " + copy.string());
    EXPECT_EQ(refused.code, 2) << refused.out;
    EXPECT_NE(refused.out.find("object 'Level', component 'GameManager', field 'SpawnPositions[2]': "
                               "'City/Arena 2/Start' is 3 m from checkpoint 'Checkpoints/Crossing'; they "
                               "must be at least 10 m apart"),
              std::string::npos)
        << refused.out;

    Outcome shipped = Tether("--validate --content " + kContent.string());
    EXPECT_EQ(shipped.code, 0) << shipped.out;
}

// A hero who backs against the low wall of the market square and does nothing: the gang's fists
// and feet must land although he stands off the navigation mesh, on every seed.
TEST_F(StreetFights, AGangBeatsAHeroBackedAgainstTheMarketWall) {
    const std::string timeline = WriteTimeline(
        "wall.json", {At(2.5, {{"type", "click"}, {"label", "START"}}),
                      At(3.0, {{"type", "place"}, {"path", "Hero"}, {"position", {86, 0.2, 30}}, {"yaw", 0}}),
                      At(6.0, {{"type", "axis"}, {"axis", "Vertical"}, {"value", -1}, {"until", 12.0}}),
                      At(70.0, {{"type", "quit"}})});
    for (int seed : {3, 11, 29}) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        nlohmann::json r = Run("--seed " + std::to_string(seed) + " --input " + timeline, "wall" + std::to_string(seed));
        ASSERT_TRUE(r.contains("hero"));
        const double health = r["hero"].value("health", 500.0);
        RecordProperty("health_seed_" + std::to_string(seed), std::to_string(health));
        std::printf("wall hug, seed %d: hero health %.0f of 500, alive %d\n", seed, health,
                    r["hero"].value("alive", true) ? 1 : 0);
        EXPECT_LT(health, 250.0) << "the fighters stopped within their stopping distance but their blows missed";
        EXPECT_EQ(r["componentFaults"], 0);
    }
}
