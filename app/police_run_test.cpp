// The wanted level and the police in the first mission of the real city level, played by the
// timelines shipped under content/demo/: four bystanders killed make the hero wanted at two stars,
// police come one a second up to their cap and hunt him, the stars fall by the clock; a police
// death is counted off at once and raises the level; a pause freezes both. A "Revive" message
// every two seconds keeps the hero alive, so the police cannot end the run.

#include <cmath>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "app/session.h"
#include "engine/core/test_support/temp_dir.h"
#include "game/police/police_death.h"
#include "kit/city/population_controller.h"

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

constexpr float kFrame = 1.0f / 60.0f;

class PoliceRun : public ::testing::Test {
protected:
    tether::SessionSettings Settings(const std::string& timeline) {
        tether::SessionSettings s;
        s.contentDir = fs::path(TETHER_SOURCE_DIR) / "content";
        s.dataDir = temp.Path() / "data";
        s.seed = 11;
        s.scene = "2";
        s.inputFile = (s.contentDir / "demo" / timeline).string();
        return s;
    }
    static int LiveCount(tether::Session& s) {
        kit::PopulationController* p = kit::PopulationController::Instance(s.World());
        return p ? p->PoliceCount() : -1;
    }
    static int Units(tether::Session& s) { return static_cast<int>(s.World().FindObjectsOfType<game::PoliceDeath>().size()); }
    static bool Shown(tether::Session& s, const std::string& path) {
        engine::Object* o = s.World().FindIncludingInactive(path);
        return o && o->ActiveInHierarchy();
    }
    /// Runs frame by frame to unscaled time t, noting when each new unit appeared and checking
    /// that every unit is aware in the first report that lists it.
    void RunUntil(tether::Session& s, double t) {
        while (s.Elapsed() < t - 1e-6) {
            s.Tick(kFrame);
            if (Units(s) == static_cast<int>(spawns.size())) continue;
            spawns.push_back(s.Elapsed());
            for (const json& unit : s.Report()["police"])
                if (seen.insert(unit["path"].get<std::string>()).second) {
                    EXPECT_TRUE(unit["aware"].get<bool>()) << unit.dump();
                }
        }
    }
    static std::vector<float> Fills(const json& report) {
        std::vector<float> f;
        for (const json& v : report["wanted"]["fills"]) f.push_back(v.get<float>());
        return f;
    }
    engine::test::TempDir temp;
    std::vector<double> spawns;  // unscaled times at which units appeared
    std::set<std::string> seen;
};

TEST_F(PoliceRun, KilledBystandersBringPoliceUntilTheStarsHaveFallen) {
    tether::Session s(Settings("wanted_bystanders.json"));
    RunUntil(s, 3.9);
    EXPECT_EQ(s.Report()["wanted"]["stars"], 0.0);
    EXPECT_TRUE(spawns.empty()) << "nobody is sent before the first death";

    RunUntil(s, 4.7);
    json r = s.Report();
    EXPECT_FLOAT_EQ(r["wanted"]["stars"].get<float>(), 2.0f);
    EXPECT_EQ(r["wanted"]["fullStars"], 2);
    EXPECT_EQ(Fills(r), (std::vector<float>{1, 1, 0, 0, 0}));
    EXPECT_TRUE(r["wanted"]["siren"].get<bool>());
    ASSERT_FALSE(spawns.empty());
    EXPECT_LT(spawns.front(), 4.0 + 3 * kFrame) << "police from the frame after the first death";

    int most = 0;
    for (double t = 5.0; t <= 15.0; t += 0.5) {
        RunUntil(s, t);
        most = std::max(most, LiveCount(s));
        ASSERT_LE(LiveCount(s), 3) << "the caps of the first two kinds";
    }
    EXPECT_GE(most, 2);
    r = s.Report();
    EXPECT_FLOAT_EQ(r["wanted"]["stars"].get<float>(), 2.0f);
    EXPECT_LE(r["population"]["policeCap"].get<int>(), 3);
    for (std::size_t i = 1; i < spawns.size(); ++i)
        EXPECT_GE(spawns[i] - spawns[i - 1], 1.0 - 1e-3) << "at most one a second";
    // Every armed officer is marked: a bar on screen, an arrow at the edge otherwise. The police
    // fighters among them are street fighters, marked by a bar only while on screen.
    std::set<std::string> marked;
    for (const json& b : r["markers"]["bars"]) marked.insert(b.get<std::string>());
    for (const json& a : r["markers"]["arrows"]) marked.insert(a["path"].get<std::string>());
    int armed = 0;
    for (const json& unit : r["police"]) {
        EXPECT_TRUE(unit["alive"].get<bool>());
        armed += unit["armed"].get<bool>();
        if (unit["armed"].get<bool>()) {
            EXPECT_TRUE(marked.count(unit["path"].get<std::string>())) << unit.dump() << r["markers"].dump();
        }
        EXPECT_GE(unit["kind"].get<int>(), 0);
        EXPECT_LE(unit["kind"].get<int>(), 1);
    }
    EXPECT_GE(armed, 1) << r["police"].dump();

    RunUntil(s, 25.0);
    EXPECT_FLOAT_EQ(s.Report()["wanted"]["stars"].get<float>(), 1.0f);
    RunUntil(s, 36.0);
    r = s.Report();
    EXPECT_FLOAT_EQ(r["wanted"]["stars"].get<float>(), 0.0f);
    EXPECT_EQ(Fills(r), (std::vector<float>(5, 0.0f)));
    EXPECT_FALSE(r["wanted"]["siren"].get<bool>());
    const std::size_t sent = spawns.size();
    RunUntil(s, 44.0);
    EXPECT_EQ(spawns.size(), sent) << "no unit once the stars are gone";
    r = s.Report();
    EXPECT_TRUE(r["hero"]["alive"].get<bool>());
    EXPECT_EQ(r["componentFaults"], 0);
}

TEST_F(PoliceRun, APoliceDeathIsCountedOffAndRaisesTheLevelAndAPauseFreezesAll) {
    tether::Session s(Settings("wanted_police_down.json"));
    RunUntil(s, 7.95);
    const int before = LiveCount(s);
    ASSERT_GE(before, 2);
    EXPECT_FLOAT_EQ(s.Report()["wanted"]["stars"].get<float>(), 2.0f);
    const std::size_t sent = spawns.size();

    RunUntil(s, 8.0 + 2 * kFrame);
    json r = s.Report();
    EXPECT_EQ(LiveCount(s), before - 1) << "counted off at once, exactly once";
    EXPECT_FLOAT_EQ(r["wanted"]["stars"].get<float>(), 3.0f) << "the officer's own caller";
    for (const json& unit : r["police"])
        if (unit["path"] == "Police 1") {
            EXPECT_FALSE(unit["alive"].get<bool>());
        }

    RunUntil(s, 11.5);
    ASSERT_GT(spawns.size(), sent) << "another unit comes while the count is below the cap";
    EXPECT_NEAR(spawns[sent] - 8.0, 1.0, 0.25) << "about a second later";
    EXPECT_FALSE(Shown(s, "UI/Success")) << "police deaths win no mission";
    EXPECT_TRUE(Shown(s, "Checkpoints/Market Square")) << "the first objective still runs";
    EXPECT_FALSE(Shown(s, "Enemies/Market Gang"));

    // Paused from 12 s to 16 s.
    RunUntil(s, 12.2);
    r = s.Report();
    ASSERT_EQ(r["timeScale"], 0.0);
    EXPECT_FALSE(r["wanted"]["siren"].get<bool>()) << "silent while paused";
    const json stars = r["wanted"]["stars"];
    const int live = LiveCount(s);
    const std::size_t units = spawns.size();
    RunUntil(s, 15.9);
    r = s.Report();
    EXPECT_EQ(r["timeScale"], 0.0);
    EXPECT_EQ(r["wanted"]["stars"], stars);
    EXPECT_EQ(LiveCount(s), live);
    EXPECT_EQ(spawns.size(), units);
    RunUntil(s, 17.0);
    EXPECT_TRUE(s.Report()["wanted"]["siren"].get<bool>()) << "sounding again once resumed";
    RunUntil(s, 29.0);
    r = s.Report();
    EXPECT_EQ(r["timeScale"], 1.0);
    EXPECT_TRUE(r["hero"]["alive"].get<bool>());
    EXPECT_FALSE(Shown(s, "UI/Success"));
    EXPECT_EQ(r["componentFaults"], 0);
}

}  // namespace
