// A short soak: the city level's soak timeline looped from the command line for a little over two
// of its minutes, with a few seeds (the long soak is tools/soak/soak.sh). The loop restarts the
// timeline, the level restarts, and the hero is still in the city with no component fault; its
// walks lead him to the city's edge, whose walls keep him on the streets.

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <sys/wait.h>

#include "engine/core/test_support/temp_dir.h"

namespace fs = std::filesystem;

TEST(Soak, TheLoopedSoakTimelineKeepsTheHeroInTheCity) {
    // Seeds whose streets once let the loop's walk lead the hero off the city's edge; the runs go
    // side by side, so the table costs about one run's time.
    const int seeds[] = {1, 3, 4};
    engine::test::TempDir dir;
    std::string cmd;
    for (int seed : seeds) {
        const fs::path run = dir.Path() / std::to_string(seed);
        fs::create_directories(run);
        cmd += "(timeout -s KILL 120 " + std::string(TETHER_BINARY) + " --headless --scene 2 --seed " + std::to_string(seed) +
               " --input " + (fs::path(TETHER_SOURCE_DIR) / "content/demo/soak_loop.json").string() +
               " --loop --seconds 130 --data-dir " + run.string() + " --report " + (run / "r.json").string() + " > " +
               (run / "out.txt").string() + " 2>&1; echo $? > " + (run / "rc").string() + ") & ";
    }
    ASSERT_EQ(std::system((cmd + "wait").c_str()), 0);
    for (int seed : seeds) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        const fs::path run = dir.Path() / std::to_string(seed);
        std::ifstream outFile(run / "out.txt");
        const std::string out((std::istreambuf_iterator<char>(outFile)), std::istreambuf_iterator<char>());
        int rc = -1;
        std::ifstream(run / "rc") >> rc;
        ASSERT_EQ(rc, 0) << out;
        EXPECT_NE(out.find("7800 frames"), std::string::npos) << out;
        std::ifstream in(run / "r.json");
        const nlohmann::json r = nlohmann::json::parse(in);
        EXPECT_EQ(r["componentFaults"], 0);
        EXPECT_EQ(r["scene"]["name"], "City");
        const auto& pos = r["hero"]["position"];
        ASSERT_TRUE(pos.is_array()) << r["hero"].dump();
        EXPECT_LT(std::abs(pos[1].get<double>()), 50.0) << "on the streets, not fallen";
        EXPECT_EQ(r["floor"]["heroReturns"], 0) << "walked off the edge and was caught by the floor";
    }
}

// The hero pushed far below the street (as a long run once walked him off the city) comes back on
// the street, alive; others are removed (WorldFloor's own test).
TEST(Soak, FallingFarBelowTheCityPutsTheHeroBackOnTheStreet) {
    engine::test::TempDir dir;
    const fs::path timeline = dir.Path() / "fall.json";
    std::ofstream(timeline) << R"({"events": [{"at": 2.5, "type": "click", "label": "START"},
        {"at": 3.0, "type": "place", "path": "Hero", "position": [40, -400, 40]}]})";
    const std::string cmd = "timeout -s KILL 60 " + std::string(TETHER_BINARY) + " --headless --scene 2 --seed 3 --input " +
                            timeline.string() + " --seconds 5 --data-dir " + dir.Path().string() + " --report " +
                            (dir.Path() / "r.json").string() + " 2>&1";
    FILE* p = popen(cmd.c_str(), "r");
    std::string out;
    char buf[4096];
    while (std::fgets(buf, sizeof buf, p)) out += buf;
    const int status = pclose(p);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << out;
    EXPECT_NE(out.find("fell below the world"), std::string::npos) << out;
    std::ifstream in(dir.Path() / "r.json");
    const nlohmann::json r = nlohmann::json::parse(in);
    EXPECT_EQ(r["floor"]["heroReturns"], 1) << r["floor"].dump();
    EXPECT_GT(r["hero"]["position"][1].get<double>(), -2.0) << r["hero"].dump();
    EXPECT_LT(r["hero"]["position"][1].get<double>(), 5.0) << r["hero"].dump();
    EXPECT_EQ(r["hero"]["alive"], true);
    EXPECT_EQ(r["componentFaults"], 0);
}
