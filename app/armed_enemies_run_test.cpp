// The armed mission (level 5) of the real city level, played by the timelines shipped under
// content/demo/: gunmen noticing the hero and fighting him from covers, the rusher flanking a hero
// in cover, the crew shot down by the pistol the hero owns, and a hero who does nothing shot dead.

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "app/session.h"
#include "engine/core/test_support/temp_dir.h"
#include "engine/core/transform.h"
#include "engine/ui/ui_components.h"

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

const char* kGunmen[] = {"Enemies/Armed Crew/Gunman 1", "Enemies/Armed Crew/Gunman 2", "Enemies/Armed Crew/Gunman 3"};
const char* kRusher = "Enemies/Armed Crew/Rusher 1";

class ArmedRun : public ::testing::Test {
protected:
    // Scene "2" is the city level. The data folder is the same for each session of a test, which
    // lets SetPrefs prepare what the played session then loads.
    tether::SessionSettings Settings(const std::string& timeline) {
        tether::SessionSettings s;
        s.contentDir = fs::path(TETHER_SOURCE_DIR) / "content";
        s.dataDir = temp.Path() / "data";
        s.seed = 11;
        s.scene = "2";
        s.inputFile = (s.contentDir / "demo" / timeline).string();
        return s;
    }
    /// Saved progress before the level starts (as `tether prefs set` would leave it).
    void SetPrefs(const std::map<std::string, int>& prefs) {
        tether::SessionSettings s = Settings("gunfight_front.json");
        // Without a timeline and without a tick nothing is played. The session ends with this
        // function, before the test opens its own on the same data folder.
        s.inputFile.reset();
        tether::Session setup(s);
        for (const auto& [key, value] : prefs) setup.Storage().Prefs().SetInt(key, value);
    }
    static void RunUntil(tether::Session& s, double unscaled) {
        while (s.Elapsed() < unscaled - 1e-6) s.Tick(1.0f / 60.0f);
    }
    static json Enemy(const json& report, const std::string& path) {
        for (const json& e : report["armedEnemies"])
            if (e["path"] == path) return e;
        // An unknown path is recorded as a failure but does not end the test, since ADD_FAILURE
        // does not return; the caller gets an empty object.
        ADD_FAILURE() << "no armed enemy " << path;
        return json::object();
    }
    static bool Shown(tether::Session& s, const std::string& path) {
        engine::Object* o = s.World().FindIncludingInactive(path);
        return o && o->ActiveInHierarchy();
    }
    static int Pref(tether::Session& s, const std::string& key) {
        for (const auto& e : s.Storage().Prefs().Entries())
            if (e.Key == key) return e.Value;
        // Stands for a key that was never saved. A test can compare with it to show that nothing
        // was written, as the one without a reward does.
        return -999;
    }
    static float Distance(const json& a, const json& b) {
        // Measured on the ground: only x and z count, height is ignored. From [0, 0, 0] to [3, 5,
        // 4] the distance is 5.
        const float dx = a[0].get<float>() - b[0].get<float>(), dz = a[2].get<float>() - b[2].get<float>();
        return std::sqrt(dx * dx + dz * dz);
    }
    engine::test::TempDir temp;
};

// The states a gunman went through, reloads left out (a reload may fall anywhere in the cycle).
std::vector<std::string> CoverCycle(const json& states) {
    std::vector<std::string> out;
    // Equal neighbours are merged as well, because dropping a reload can leave the same state on
    // both sides: hideInCover, reloadInCover, hideInCover becomes one hideInCover.
    for (const std::string s : states)
        if (s != "reloadInCover" && (out.empty() || out.back() != s)) out.push_back(s);
    return out;
}

}  // namespace

TEST_F(ArmedRun, GunmenNoticeTheHeroTakeCoversAndPeekFourTimesPerCover) {
    SetPrefs({{"CurrentLevel", 5}});
    tether::Session s(Settings("gunfight_front.json"));
    std::map<std::string, bool> atCover;
    json r;
    // Sampled every 0.25 s because a gunman may be between covers at the end; `atCover` remembers
    // that he had one at some time. The last report stays in `r` for the checks below.
    for (double t = 3.0; t <= 25.0; t += 0.25) {
        RunUntil(s, t);
        r = s.Report();
        for (const char* g : kGunmen)
            if (!Enemy(r, g)["cover"].is_null()) atCover[g] = true;
    }
    for (const char* g : kGunmen) {
        const json e = Enemy(r, g);
        SCOPED_TRACE(g);
        EXPECT_TRUE(e["aware"].get<bool>());
        EXPECT_TRUE(atCover[g]) << "never at a cover";
        const std::vector<std::string> cycle = CoverCycle(e["states"]);
        // Nine is the first takeCover plus four pairs of hide and peek. Being an assertion, it
        // also guards the index 0 below.
        ASSERT_GE(cycle.size(), 9u) << e["states"].dump();
        EXPECT_EQ(cycle[0], "takeCover");
        // Hide and peek alternate; the fourth peek from a cover is followed by a move to the next.
        int peeks = 0;
        // In a full cycle the odd places 1, 3, 5, 7 are hides and the even ones 2, 4, 6, 8 are
        // peeks. The loop then stops at i = 9, the next takeCover, with four peeks counted.
        std::size_t i = 1;
        for (; i < cycle.size() && cycle[i] != "takeCover"; ++i) {
            EXPECT_EQ(cycle[i], i % 2 == 1 ? "hideInCover" : "fireInCover") << e["states"].dump();
            if (cycle[i] == "fireInCover") ++peeks;
        }
        EXPECT_EQ(peeks, 4) << e["states"].dump();
        // If the list ended before another takeCover, `i` would equal its size, and four peeks
        // would not prove that he moved on.
        EXPECT_LT(i, cycle.size()) << "no takeCover after the fourth peek: " << e["states"].dump();
        EXPECT_GT(e["shots"].get<int>(), 0);
    }
    EXPECT_LT(r["hero"]["health"].get<float>(), 500.0f) << "the crew's shots hit the hero";
    // The high hero camera looks away from the crew behind him: each of the four is marked exactly
    // once, by a bar while on screen or by an edge arrow while off it (they are all aware).
    for (const char* who : {"Gunman 1", "Gunman 2", "Gunman 3", "Rusher 1"}) {
        const std::string path = std::string("Enemies/Armed Crew/") + who;
        int marks = 0;
        // A match adds 1 to the count, so an enemy with neither mark gives 0 and one with both a
        // bar and an arrow gives 2; both fail.
        for (const json& bar : r["markers"]["bars"]) marks += bar.get<std::string>() == path;
        for (const json& arrow : r["markers"]["arrows"]) marks += arrow["path"].get<std::string>() == path;
        EXPECT_EQ(marks, 1) << who << ": " << r["markers"].dump();
    }
    EXPECT_EQ(r["componentFaults"], 0);
}

TEST_F(ArmedRun, TheRusherFlanksAHeroInATallCover) {
    SetPrefs({{"CurrentLevel", 5}});
    tether::Session s(Settings("gunfight_cover.json"));
    // The two flags stay set once seen, whereas `last` is overwritten by each sample and ends as
    // the distance at 13 s.
    bool approached = false, heroInCover = false;
    float last = -1;
    json r;
    for (double t = 3.0; t <= 13.0; t += 0.25) {
        RunUntil(s, t);
        r = s.Report();
        const json rusher = Enemy(r, kRusher);
        if (rusher["state"] == "approach") approached = true;
        // A report without the field counts as not in cover.
        if (r["hero"].value("inCover", false)) heroInCover = true;
        last = Distance(rusher["position"], r["hero"]["position"]);
    }
    EXPECT_TRUE(heroInCover) << "standing still behind the tall cover takes it";
    EXPECT_TRUE(approached) << Enemy(r, kRusher)["states"].dump();
    // Accepts 2 to 4 m-units on the ground, and the state checked next shows that he is still
    // approaching, not finished with it.
    EXPECT_NEAR(last, 3.0f, 1.0f) << "the rusher stops at MinEnemy from the hero";
    EXPECT_EQ(Enemy(r, kRusher)["state"], "approach");
    EXPECT_EQ(r["componentFaults"], 0);
}

TEST_F(ArmedRun, AHeroWhoDoesNothingIsShotDead) {
    SetPrefs({{"CurrentLevel", 5}});
    tether::Session s(Settings("gunfight_idle.json"));
    // Negative means not seen yet. The loop ends at the first sample with the fail panel, or at 90
    // s if it never opens.
    double died = -1, failed = -1;
    for (double t = 3.0; t < 90.0 && failed < 0; t += 0.25) {
        RunUntil(s, t);
        if (died < 0 && !s.Report()["hero"].value("alive", true)) died = t;
        if (Shown(s, "UI/Fail")) failed = t;
    }
    ASSERT_GT(died, 0) << "the crew never brought the hero down";
    ASSERT_GT(failed, 0);
    // Both times lie on the 0.25 s grid, so the tolerance lets through differences of 2.75, 3.0
    // and 3.25 s and refuses 2.5 and 3.5 s.
    EXPECT_NEAR(failed - died, 3.0, 0.3) << "the fail panel follows the death by 3 s";
    EXPECT_EQ(s.Storage().Analytics().Count("LevelFailed5"), 1);
    EXPECT_EQ(Pref(s, "TotalCoins"), -999) << "no reward";
    EXPECT_EQ(s.Report()["componentFaults"], 0);
}

TEST_F(ArmedRun, TheHerosPistolShootsTheCrewDownForTheReward) {
    SetPrefs({{"CurrentLevel", 5}, {"OwnedGun1", 1}});
    tether::Session s(Settings("gunfight_flank.json"));
    RunUntil(s, 3.5);
    EXPECT_EQ(s.Report()["hero"]["weapon"], 1) << "the weapon switch hands him the pistol he owns";

    // The session already stands at 3.5 s, so the rounds up to that time tick nothing and play
    // goes on from there. The loop ends with the success panel or at 50 s.
    for (double t = 3.0; t < 50.0 && !Shown(s, "UI/Success"); t += 0.25) RunUntil(s, t);
    const json r = s.Report();
    for (const char* e : {kGunmen[0], kGunmen[1], kGunmen[2], kRusher}) {
        SCOPED_TRACE(e);
        EXPECT_FALSE(Enemy(r, e)["alive"].get<bool>());
        EXPECT_EQ(Enemy(r, e)["killedBy"], "Hero");
        // A dead enemy has left his last fighting state; one still in a state such as "approach"
        // would fail here.
        EXPECT_EQ(Enemy(r, e)["state"], "none");
    }
    ASSERT_TRUE(Shown(s, "UI/Success")) << r["armedEnemies"].dump();
    engine::Object* coins = s.World().FindIncludingInactive("UI/Success/Card/Coins");
    auto* text = coins ? coins->GetComponent<engine::Text>() : nullptr;
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->Value, "2100");
    // SetPrefs saved no coins, so the total equals the reward written on the panel.
    EXPECT_EQ(Pref(s, "TotalCoins"), 2100);
    EXPECT_EQ(Pref(s, "Unlocked"), 2);
    EXPECT_EQ(Pref(s, "LevelOpen"), 2);
    EXPECT_EQ(s.Storage().Analytics().Count("LevelComplete5"), 1);
    EXPECT_EQ(r["componentFaults"], 0);
}
