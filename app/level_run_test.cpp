// The real city level from a fresh data folder, played by scripted input timelines: the mission
// statement, a checkpoint reached, counted kills, the success panel and its reward, the next
// level; and the hero's death ending in the fail panel.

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
#include "engine/ui/ui_components.h"
#include "game/combat/health_manager.h"

namespace fs = std::filesystem;
using engine::Vector3;

namespace {

// Sessions are played from timelines written into a temporary folder. The saved progress of each
// one lives in a subfolder named by the caller, which keeps several sessions in one test apart.
class LevelRun : public ::testing::Test {
protected:
    // Seed and scene are the same for every session, so a position measured in one holds in
    // another. Without a timeline the session gets no scripted input.
    tether::SessionSettings Settings(const std::string& subdir, const std::optional<std::string>& timeline = {}) {
        tether::SessionSettings s;
        s.contentDir = fs::path(TETHER_SOURCE_DIR) / "content";
        s.dataDir = dir / subdir;
        s.seed = 11;
        s.scene = "2";
        s.inputFile = timeline;
        return s;
    }
    // Wraps the list as {"events": [...]} and returns the file's path for Settings. The temporary
    // stream is closed before the return, so the file is complete when a session opens it.
    std::string WriteTimeline(const std::string& name, const nlohmann::json& events) {
        fs::path file = dir / name;
        std::ofstream(file) << nlohmann::json{{"events", events}}.dump(1);
        return file.string();
    }
    /// Where a scene object stands once the level has started (anchors come from the generated city).
    Vector3 PositionOf(const std::string& path) {
        // A throwaway session with its own "probe" data folder, so that looking up a position
        // can't touch the progress of the session under test.
        tether::Session probe(Settings("probe"));
        RunUntil(probe, 0.2);
        engine::Object* o = probe.World().FindIncludingInactive(path);
        // EXPECT records the failure but doesn't leave the function, so a missing object needs the
        // separate return below.
        EXPECT_NE(o, nullptr) << path;
        if (!o) return {};
        // Objects switched on later are placed at their anchor when they first wake.
        o->SetActive(true);
        // Waking happens during a frame, so the position is only right after this tick.
        probe.Tick(1.0f / 60.0f);
        return o->GetTransform().Position();
    }
    // Goes by the session's own elapsed time and not the world's scaled time, which stands still
    // while a panel holds the time scale at 0. A wait on scaled time would never end there.
    static void RunUntil(tether::Session& s, double unscaled) {
        while (s.Elapsed() < unscaled - 1e-6) s.Tick(1.0f / 60.0f);
    }
    static bool Shown(tether::Session& s, const std::string& path) {
        engine::Object* o = s.World().FindIncludingInactive(path);
        return o && o->ActiveInHierarchy();
    }
    // -999 means the key was never written, which a stored 0 could not tell apart.
    static int Pref(tether::Session& s, const std::string& key) {
        for (const auto& e : s.Storage().Prefs().Entries())
            if (e.Key == key) return e.Value;
        return -999;
    }
    static std::string TextOf(tether::Session& s, const std::string& path) {
        engine::Object* o = s.World().FindIncludingInactive(path);
        auto* t = o ? o->GetComponent<engine::Text>() : nullptr;
        return t ? t->Value : "<none>";
    }
    engine::test::TempDir temp;
    // A reference into temp, so temp must be declared before it.
    const fs::path& dir = temp.Path();
};

// Takes the event by value and adds the time, so the lists of events can be written with the time
// first.
nlohmann::json At(double t, nlohmann::json e) {
    e["at"] = t;
    return e;
}

}  // namespace

TEST_F(LevelRun, FirstMissionWonByCheckpointAndKillsThenNextLevel) {
    Vector3 square = PositionOf("Checkpoints/Market Square");
    // The last kill is at 4.4 and success follows 3 s later, at about 7.4. The click on Next at
    // 9.0 therefore finds the panel open. Moving any of these times means moving the checks below
    // with them.
    std::string timeline = WriteTimeline(
        "win.json",
        {At(2.5, {{"type", "click"}, {"path", "UI/Mission/Card/Start"}}),
         At(3.0, {{"type", "place"}, {"path", "Hero"}, {"position", {square.x, square.y + 0.05f, square.z}}}),
         At(4.0, {{"type", "message"}, {"path", "Enemies/Market Gang/Market 1"}, {"message", "KillIt"}}),
         At(4.2, {{"type", "message"}, {"path", "Enemies/Market Gang/Market 2"}, {"message", "KillIt"}}),
         At(4.4, {{"type", "message"}, {"path", "Enemies/Market Gang/Market 3"}, {"message", "KillIt"}}),
         At(9.0, {{"type", "click"}, {"path", "UI/Success/Card/Next"}})});
    tether::Session s(Settings("data", timeline));

    // The statement opens at 1.5 s, so it is looked for just before, at 1.4, and after, at 2.0.
    RunUntil(s, 1.4);
    EXPECT_FALSE(Shown(s, "UI/Mission")) << "the statement waits 1.5 s";
    EXPECT_EQ(s.World().TimeScale(), 1.0f);
    RunUntil(s, 2.0);
    ASSERT_TRUE(Shown(s, "UI/Mission"));
    // Play is frozen while the statement is up; the Start click in the timeline sets it going
    // again.
    EXPECT_EQ(s.World().TimeScale(), 0.0f);
    EXPECT_NE(TextOf(s, "UI/Mission/Card/Statement").find("market square"), std::string::npos);
    // The fighters stay switched off until the objective that needs them begins.
    EXPECT_FALSE(Shown(s, "Enemies/Market Gang"));

    RunUntil(s, 2.6);
    EXPECT_FALSE(Shown(s, "UI/Mission"));
    EXPECT_TRUE(Shown(s, "UI/InGame"));
    EXPECT_EQ(s.World().TimeScale(), 1.0f);
    EXPECT_TRUE(Shown(s, "Checkpoints/Market Square"));

    RunUntil(s, 3.5);
    EXPECT_FALSE(Shown(s, "Checkpoints/Market Square")) << "entering the checkpoint finishes the objective";
    EXPECT_TRUE(Shown(s, "Enemies/Market Gang")) << "the kill objective switches its fighters on";

    // 7.0 is still before 7.4 and 8.5 is well after it, so the two checks enclose the delay.
    RunUntil(s, 7.0);
    EXPECT_FALSE(Shown(s, "UI/Success")) << "success follows 3 s after the last kill";
    RunUntil(s, 8.5);
    ASSERT_TRUE(Shown(s, "UI/Success"));
    EXPECT_EQ(TextOf(s, "UI/Success/Card/Coins"), "350");
    EXPECT_EQ(s.World().TimeScale(), 0.0f);
    EXPECT_FALSE(Shown(s, "UI/InGame"));
    // The data folder was empty, so the saved total equals the reward shown on the card.
    EXPECT_EQ(Pref(s, "TotalCoins"), 350);
    EXPECT_EQ(Pref(s, "LevelOpen"), 2);
    EXPECT_EQ(Pref(s, "Unlocked"), 1);
    // Levels are counted from 0 here: this first one reports LevelComplete0, and CurrentLevel
    // becomes 1 after Next.
    EXPECT_EQ(s.Storage().Analytics().Count("LevelComplete0"), 1);

    RunUntil(s, 9.2);
    EXPECT_EQ(Pref(s, "CurrentLevel"), 1);
    EXPECT_EQ(s.World().TimeScale(), 1.0f);
    // Both missions play in scene 2. Only the saved CurrentLevel tells them apart, so the scene is
    // loaded again instead of another one.
    EXPECT_EQ(s.World().ActiveSceneBuildIndex(), 2);
    EXPECT_FALSE(Shown(s, "UI/Success")) << "the scene was loaded again";
    // The click on Next at 9.0 plus the 1.5 s wait brings the second statement at about 10.5, so
    // it is up by 11.0.
    RunUntil(s, 11.0);
    ASSERT_TRUE(Shown(s, "UI/Mission"));
    EXPECT_NE(TextOf(s, "UI/Mission/Card/Statement").find("rooftop"), std::string::npos) << "the second mission";
}

TEST_F(LevelRun, HeroDeathGivesTheFailPanelReportedFromOutside) {
    // The hero dies at 3.0 and the fail panel comes 3 s later, at 6.0. The quit at 6.5 must stay
    // after that, or the program would end and report before the panel had opened.
    std::string timeline = WriteTimeline(
        "die.json", {At(2.5, {{"type", "click"}, {"label", "START"}}),
                     At(3.0, {{"type", "message"}, {"path", "Hero"}, {"message", "Kill"}}), At(6.5, {{"type", "quit"}})});
    fs::path data = dir / "data";
    fs::path report = dir / "report.json";
    std::string cmd = std::string(TETHER_BINARY) + " --headless --scene 2 --seed 3 --input " + timeline +
                      " --data-dir " + data.string() + " --report " + report.string() + " 2>&1";
    // Runs the real executable, so the outcome is judged only by its exit code and its report. Its
    // output is read to the end before pclose, which keeps it from blocking on a full pipe.
    FILE* p = popen(cmd.c_str(), "r");
    std::string out;
    char buf[4096];
    while (std::fgets(buf, sizeof buf, p)) out += buf;
    int status = pclose(p);
    // The exit code means something only if the process ended by itself, so WIFEXITED is tested
    // first.
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << out;

    nlohmann::json r = nlohmann::json::parse(std::ifstream(report));
    std::vector<std::string> panels = r["panels"];
    EXPECT_NE(std::find(panels.begin(), panels.end(), "UI/Fail"), panels.end()) << r["panels"].dump();
    EXPECT_EQ(std::find(panels.begin(), panels.end(), "UI/Success"), panels.end());
    EXPECT_EQ(r["timeScale"], 0.0);
    std::vector<std::string> events = r["analytics"];
    EXPECT_NE(std::find(events.begin(), events.end(), "LevelFailed0"), events.end()) << r["analytics"].dump();
    // A lost level must not even create the coins key.
    EXPECT_FALSE(r["prefs"].contains("TotalCoins"));
}

namespace {

// Punches and kicks, one every 0.35 s from `from` to `to` [s of the timeline].
void Strikes(nlohmann::json& events, double from, double to) {
    // The strikes go Punch, Punch, kick and round again. From 4.0 that gives punches at 4.0 and
    // 4.35, a kick at 4.7 and a punch at 5.05. No strike falls on `to` itself.
    int i = 0;
    for (double t = from; t < to; t += 0.35, ++i)
        events.push_back(At(t, {{"type", "press"}, {"button", i % 3 == 2 ? "kick" : "Punch"}}));
}

}  // namespace

TEST_F(LevelRun, FirstMissionWonByFightingTheGang) {
    Vector3 square = PositionOf("Checkpoints/Market Square");
    // Both axes at 0.354 make a stick length of about 0.5 (0.354 times the square root of 2),
    // which is the half speed meant below. They are held from 3.5 to 4.2.
    nlohmann::json events = {
        At(2.5, {{"type", "click"}, {"path", "UI/Mission/Card/Start"}}),
        // Into the square, facing the gang's corner of the market.
        At(3.0, {{"type", "place"}, {"path", "Hero"}, {"position", {square.x, square.y + 0.05f, square.z}}, {"yaw", 0}}),
        // Walk up to them: north at half speed, which under the high camera's diagonal stick frame is
        // half forward and half left.
        At(3.5, {{"type", "axis"}, {"axis", "Vertical"}, {"value", 0.354}, {"until", 4.2}}),
        At(3.5, {{"type", "axis"}, {"axis", "Horizontal"}, {"value", -0.354}, {"until", 4.2}})};
    // Strikes begin while he is still walking and go on to the end of the longest wait below, so
    // he never runs out of blows.
    Strikes(events, 4.0, 40.0);
    tether::Session s(Settings("data", WriteTimeline("fight.json", events)));

    // Counts the fighters that have health and aren't dead. A fighter or component that can't be
    // found isn't counted, so 0 alone wouldn't prove a win; the success panel is checked first.
    auto fightersLeft = [&] {
        int n = 0;
        for (int i = 1; i <= 3; ++i) {
            engine::Object* f = s.World().FindIncludingInactive("Enemies/Market Gang/Market " + std::to_string(i));
            auto* h = f ? f->GetComponentByTypeName("HealthManager") : nullptr;
            n += h && !static_cast<game::HealthManager*>(h)->CallDead();
        }
        return n;
    };
    double won = -1;
    // Looks every half second and ends early on either panel. On a defeat won stays -1, and the
    // assertion after the loop reports it.
    for (double t = 3.0; t < 40.0 && won < 0; t += 0.5) {
        RunUntil(s, t);
        if (Shown(s, "UI/Success")) won = t;
        if (Shown(s, "UI/Fail")) break;
    }
    ASSERT_GT(won, 0) << "the gang was not beaten";
    EXPECT_EQ(fightersLeft(), 0);
    EXPECT_EQ(TextOf(s, "UI/Success/Card/Coins"), "350");
    EXPECT_EQ(Pref(s, "TotalCoins"), 350);
    EXPECT_FALSE(Shown(s, "UI/Fail"));
}

TEST_F(LevelRun, TheGangBeatsAHeroWhoDoesNotFightBack) {
    Vector3 square = PositionOf("Checkpoints/Market Square");
    nlohmann::json events = {
        At(2.5, {{"type", "click"}, {"path", "UI/Mission/Card/Start"}}),
        At(3.0, {{"type", "place"}, {"path", "Hero"}, {"position", {square.x, square.y + 0.05f, square.z}}, {"yaw", 0}})};
    tether::Session s(Settings("data", WriteTimeline("beaten.json", events)));
    double failed = -1, died = -1;
    for (double t = 3.0; t < 60.0 && failed < 0; t += 0.25) {
        RunUntil(s, t);
        // Keeps only the first time he is seen dead. If the report has no "alive" field he counts
        // as alive.
        if (died < 0 && !s.Report()["hero"].value("alive", true)) died = t;
        if (Shown(s, "UI/Fail")) failed = t;
    }
    ASSERT_GT(died, 0) << "the fighters never brought the hero down";
    ASSERT_GT(failed, 0);
    // Both times are read in steps of 0.25 s, so each can be up to 0.25 s late and their
    // difference off by nearly as much. The tolerance of 0.3 covers that.
    EXPECT_NEAR(failed - died, 3.0, 0.3) << "the fail panel follows the death by 3 s";
    EXPECT_FALSE(Shown(s, "UI/Success"));
    EXPECT_EQ(s.World().TimeScale(), 0.0f);
    EXPECT_EQ(s.Storage().Analytics().Count("LevelFailed0"), 1);
    // The key is missing altogether, which Pref gives as -999.
    EXPECT_EQ(Pref(s, "TotalCoins"), -999) << "no reward";
}

// Hooks, registries, singletons and counters live in their world: two worlds stepped side by side
// in one process play exactly as one alone (a process-wide list would mix their characters, and a
// shared hook would send one world's hero death to the other's level).
TEST_F(LevelRun, TwoWorldsSideBySidePlayAsEachAlone) {
    Vector3 square = PositionOf("Checkpoints/Market Square");
    nlohmann::json events = {
        At(2.5, {{"type", "click"}, {"path", "UI/Mission/Card/Start"}}),
        At(3.0, {{"type", "place"}, {"path", "Hero"}, {"position", {square.x, square.y + 0.05f, square.z}}, {"yaw", 0}}),
        At(3.5, {{"type", "axis"}, {"axis", "Vertical"}, {"value", 0.354}, {"until", 4.2}}),
        At(3.5, {{"type", "axis"}, {"axis", "Horizontal"}, {"value", -0.354}, {"until", 4.2}})};
    Strikes(events, 4.0, 14.0);
    const std::string timeline = WriteTimeline("side_by_side.json", events);
    // 840 frames of 1/60 s make 14 s, the time at which the strikes end too.
    constexpr int kFrames = 60 * 14;
    nlohmann::json alone;
    {
        // The block ends this session before the pair is made, so the reference run really is
        // alone in the process.
        tether::Session s(Settings("alone", timeline));
        for (int i = 0; i < kFrames; ++i) s.Tick(1.0f / 60.0f);
        alone = s.Report();
    }
    // Unless the hero has lost health there was no fight, and equal reports would prove little. A
    // missing health value reads as 500 and fails here too.
    ASSERT_LT(alone["hero"].value("health", 500.0), 500.0) << "the fight did not happen: nothing to compare";

    // The same timeline but separate data folders, so neither session can read the other's
    // progress.
    tether::Session a(Settings("a", timeline));
    tether::Session b(Settings("b", timeline));
    // The two take turns frame by frame. Run one after the other, they could share state without
    // it showing.
    for (int i = 0; i < kFrames; ++i) {
        a.Tick(1.0f / 60.0f);
        b.Tick(1.0f / 60.0f);
    }
    // The whole reports are compared as text, so a difference in any reported value shows up.
    EXPECT_EQ(a.Report().dump(1), alone.dump(1));
    EXPECT_EQ(b.Report().dump(1), alone.dump(1));
    EXPECT_EQ(a.World().ComponentFaults(), 0);
    EXPECT_EQ(b.World().ComponentFaults(), 0);
}
