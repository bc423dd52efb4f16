// The level scene's cut-scenes from a data folder set up with `tether prefs set`, played by
// scripted timelines: the Crossing intro with its conversation and three shots before the
// statement, the Crossing ending's line before the success panel (also with a double press),
// and the Boss ending without dialogue.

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
#include "engine/ui/ui_components.h"
#include "kit/character/player_controller.h"

namespace fs = std::filesystem;
using engine::Vector3;
using nlohmann::json;

namespace {

// Takes the event by value and returns it with its time added, so events can be written inline in
// a timeline.
json At(double t, json e) {
    e["at"] = t;
    return e;
}
json NextClick(double t) { return At(t, {{"type", "click"}, {"path", "UI/Dialogue/Next"}}); }

class CutsceneRun : public ::testing::Test {
protected:
    /// Runs the executable; its output, failing the test on a non-zero exit.
    static std::string Tether(const std::string& args) {
        // Standard error is folded into the pipe so that the program's own message appears in the
        // failure text.
        std::string cmd = std::string(TETHER_BINARY) + " " + args + " 2>&1";
        FILE* p = popen(cmd.c_str(), "r");
        std::string out;
        char buf[4096];
        while (std::fgets(buf, sizeof buf, p)) out += buf;
        // pclose returns a wait status, not an exit code: the macros tell a normal exit with 0
        // from a non-zero exit or death by a signal.
        int status = pclose(p);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << cmd << "\n" << out;
        return out;
    }
    // Makes a data folder whose saved CurrentLevel selects the mission, by running the executable
    // before a session opens the folder. Each caller passes its own name, since coins and unlocked
    // levels left by an earlier run would change the totals checked later.
    fs::path Data(const std::string& name, int level) {
        fs::path d = dir / name;
        Tether("prefs set CurrentLevel " + std::to_string(level) + " --data-dir " + d.string());
        return d;
    }
    std::string Timeline(const std::string& name, const json& events) {
        fs::path file = dir / name;
        // The stream is a temporary, closed at the end of this statement, so the file is complete
        // before its path is handed to a session or a process.
        std::ofstream(file) << json{{"events", events}}.dump(1);
        return file.string();
    }
    tether::SessionSettings Settings(const fs::path& data, const std::string& timeline) {
        tether::SessionSettings s;
        s.contentDir = fs::path(TETHER_SOURCE_DIR) / "content";
        s.dataDir = data;
        s.seed = 11;
        s.scene = "2";
        s.inputFile = timeline;
        return s;
    }
    // Measures where an object stands in a throwaway session with an empty timeline and its own
    // data folder, so nothing done here reaches the session under test. The object is looked up
    // even while inactive, then woken, because its position is not final until it has been active
    // for a tick.
    Vector3 PositionOf(const std::string& path) {
        tether::Session probe(Settings(dir / "probe", Timeline("probe.json", json::array())));
        RunUntil(probe, 0.2);
        engine::Object* o = probe.World().FindIncludingInactive(path);
        EXPECT_NE(o, nullptr) << path;
        if (!o) return {};
        o->SetActive(true);  // placed at its anchor when it first wakes
        probe.Tick(1.0f / 60.0f);
        return o->GetTransform().Position();
    }
    // Steps in whole frames of 1/60 s. The 1e-6 margin absorbs the rounding that builds up in the
    // sum, which could otherwise cost one extra frame. Elapsed time goes on while the world's time
    // scale is 0, so the loop also ends when the mission statement has stopped the game.
    static void RunUntil(tether::Session& s, double unscaled) {
        while (s.Elapsed() < unscaled - 1e-6) s.Tick(1.0f / 60.0f);
    }
    // True when the object and its parents are active; a path that finds nothing counts as not
    // shown.
    static bool Shown(tether::Session& s, const std::string& path) {
        engine::Object* o = s.World().FindIncludingInactive(path);
        return o && o->ActiveInHierarchy();
    }
    static std::string TextOf(tether::Session& s, const std::string& path) {
        engine::Object* o = s.World().FindIncludingInactive(path);
        auto* t = o ? o->GetComponent<engine::Text>() : nullptr;
        return t ? t->Value : "<none>";
    }
    static bool Has(const json& list, const std::string& item) {
        for (const auto& e : list)
            if (e == item) return true;
        return false;
    }
    /// The Crossing intro clicked through at 3, 4, 5 and 6 s.
    static json IntroClicks() { return json::array({NextClick(3), NextClick(4), NextClick(5), NextClick(6)}); }
    engine::test::TempDir temp;
    // Refers to the folder owned by `temp`, so `temp` has to stay declared before it. googletest
    // builds a new fixture for each test, which gives each one a fresh folder.
    const fs::path& dir = temp.Path();
};

}  // namespace

TEST_F(CutsceneRun, CrossingIntroPlaysItsConversationAndShotsThenTheStatement) {
    tether::Session s(Settings(Data("data", 2), Timeline("intro.json", IntroClicks())));
    // Just before the intro, whose first line is expected at 1.5 s.
    RunUntil(s, 1.4);
    EXPECT_FALSE(Shown(s, "Cutscenes/Crossing Intro"));
    RunUntil(s, 2.0);
    ASSERT_TRUE(Shown(s, "Cutscenes/Crossing Intro")) << "the intro starts instead of the statement";
    EXPECT_FALSE(Shown(s, "UI/Mission"));
    // The cut-scene runs at normal speed, while the statement that follows it stops time; the
    // scale tells the two states apart.
    EXPECT_EQ(s.World().TimeScale(), 1.0f);
    json r = s.Report();
    EXPECT_EQ(r["camera"]["path"], "Cutscenes/Crossing Intro/Camera");
    // `running`, like `cam` and `marker` below, refers into `r`. The loop further down assigns a
    // new report to `r`, so none of them may be used after that point.
    const json& running = r["intro"]["running"];
    EXPECT_EQ(running["path"], "Cutscenes/Crossing Intro");
    EXPECT_EQ(running["shot"], 0);
    const json &cam = r["camera"]["position"], &marker = running["marker"];
    // Distance on the ground plane: elements 0 and 2 are x and z, so the camera's height above the
    // marker does not count.
    EXPECT_NEAR(std::hypot(cam[0].get<double>() - marker[0].get<double>(), cam[2].get<double>() - marker[2].get<double>()),
                10.0, 0.01);
    EXPECT_TRUE(Shown(s, "UI/Dialogue"));
    EXPECT_EQ(r["dialogue"]["index"], 0);
    EXPECT_EQ(TextOf(s, "UI/Dialogue/Sender"), "DISPATCH");
    EXPECT_NE(TextOf(s, "UI/Dialogue/Message").find("crossing"), std::string::npos);
    EXPECT_FALSE(Has(r["panels"], "Controls/Joystick")) << "no on-screen controls during a cut-scene";
    // The pointer is kept and read again after the intro, to show that the same component that was
    // switched off is switched back on.
    auto* steering = s.World().FindIncludingInactive("Hero")->GetComponent<kit::PlayerController>();
    EXPECT_FALSE(steering->Enabled()) << "the hero is not steered during a cut-scene";

    // Lines 1 and 2 switch the shot; line 3 only moves on.
    for (auto [t, line, shot] : {std::tuple{3.5, 1, 1}, std::tuple{4.5, 2, 2}, std::tuple{5.5, 3, 2}}) {
        RunUntil(s, t);
        r = s.Report();
        EXPECT_EQ(r["dialogue"]["index"], line) << t;
        EXPECT_EQ(r["intro"]["running"]["shot"], shot) << t;
        EXPECT_TRUE(Shown(s, "Cutscenes/Crossing Intro/Shot " + std::to_string(shot)));
    }
    // The fourth click, at 6 s, finds no further line and ends the intro; its shots, camera and
    // dialogue must all be gone and the statement up.
    RunUntil(s, 6.5);
    for (int i = 0; i < 3; ++i) EXPECT_FALSE(Shown(s, "Cutscenes/Crossing Intro/Shot " + std::to_string(i)));
    EXPECT_FALSE(Shown(s, "Cutscenes/Crossing Intro/Camera"));
    EXPECT_FALSE(Shown(s, "UI/Dialogue"));
    ASSERT_TRUE(Shown(s, "UI/Mission"));
    EXPECT_EQ(s.World().TimeScale(), 0.0f);
    EXPECT_NE(TextOf(s, "UI/Mission/Card/Statement").find("crossing"), std::string::npos);
    EXPECT_TRUE(steering->Enabled());
    r = s.Report();
    EXPECT_EQ(r["camera"]["path"], "Main Camera");
    const json& shown = r["dialogue"]["shown"];
    // Stops the test here on a wrong count, because the loop below indexes a const array, where
    // nlohmann does not check the range.
    ASSERT_EQ(shown.size(), 4u) << shown.dump(1);
    // The first line comes by itself at 1.5 s, and the others at the clicks of 3, 4 and 5 s. The
    // allowed 0.05 s is three frames.
    const double times[] = {1.5, 3.0, 4.0, 5.0};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(shown[i]["index"], i);
        EXPECT_NEAR(shown[i]["unscaledTime"].get<double>(), times[i], 0.05) << i;
    }
    ASSERT_EQ(r["intro"]["ended"].size(), 1u);
    EXPECT_NEAR(r["intro"]["ended"][0]["unscaledTime"].get<double>(), 6.0, 0.05);
    EXPECT_EQ(r["componentFaults"], 0);
}

// The ending's line, then the success panel 3 s after its Next: paid once, even when more
// presses land in the same frame.
TEST_F(CutsceneRun, CrossingEndingLineThenTheSuccessPanelPaidOnce) {
    // Measured once, before either pass, since the timelines place the hero at these coordinates.
    Vector3 crossing = PositionOf("Checkpoints/Crossing");
    for (bool twice : {false, true}) {
        SCOPED_TRACE(twice ? "two clicks and the key in one frame" : "one click");
        json events = IntroClicks();
        // Half a second after the last intro click, when the statement and its Start button are
        // up.
        events.push_back(At(6.5, {{"type", "click"}, {"path", "UI/Mission/Card/Start"}}));
        events.push_back(At(7.0, {{"type", "place"}, {"path", "Hero"}, {"position", {crossing.x, crossing.y + 0.05f, crossing.z}}}));
        // The four kills fall at 7.8, 8.0, 8.2 and 8.4 s, after the hero is placed at the
        // checkpoint at 7.0 s.
        for (int i = 1; i <= 4; ++i)
            events.push_back(At(7.6 + 0.2 * i, {{"type", "message"}, {"path", "Enemies/Crossing Gang/Crossing " + std::to_string(i)},
                                                {"message", "KillIt"}}));
        events.push_back(NextClick(10.0));
        // Three presses of Next share one time stamp, two by click and one by button, so they
        // compete to end the same line.
        if (twice) {
            events.push_back(NextClick(10.0));
            events.push_back(At(10.0, {{"type", "press"}, {"button", "Next"}}));
        }
        // Each pass has its own data folder, so 1050 coins cannot be the sum of both. The timeline
        // file is shared and rewritten; the first session is gone by then.
        tether::Session s(Settings(Data(twice ? "twice" : "once", 2), Timeline("ending.json", events)));
        // Between the last kill at 8.4 s and the Next at 10 s: the ending is running and waits on
        // its line.
        RunUntil(s, 9.5);
        EXPECT_TRUE(Shown(s, "Cutscenes/Crossing Ending"));
        EXPECT_TRUE(Shown(s, "UI/Dialogue")) << "the ending's line shows";
        EXPECT_NE(TextOf(s, "UI/Dialogue/Message").find("last of them"), std::string::npos);
        EXPECT_EQ(s.Report()["camera"]["path"], "Cutscenes/Crossing Ending/Camera");
        // Next at 10 s plus 3 s puts the panel at 13 s, so 12.8 and 13.3 s bracket its arrival.
        RunUntil(s, 12.8);
        EXPECT_FALSE(Shown(s, "UI/Success")) << "3 s after the line's Next";
        EXPECT_FALSE(Shown(s, "UI/Dialogue"));
        RunUntil(s, 13.3);
        ASSERT_TRUE(Shown(s, "UI/Success"));
        // Running on after the panel gives a second payout time to show in the coins and in the
        // analytics count.
        RunUntil(s, 16.0);
        json r = s.Report();
        EXPECT_EQ(TextOf(s, "UI/Success/Card/Coins"), "1050");
        EXPECT_EQ(r["prefs"]["TotalCoins"], 1050);
        EXPECT_EQ(r["prefs"]["Unlocked"], 2);
        EXPECT_EQ(r["prefs"]["LevelOpen"], 2);
        EXPECT_EQ(s.Storage().Analytics().Count("LevelComplete2"), 1);
        // The list holds the intro first and the ending second, hence index 1 below.
        ASSERT_EQ(r["intro"]["ended"].size(), 2u);
        EXPECT_EQ(r["intro"]["ended"][1]["path"], "Cutscenes/Crossing Ending");
        EXPECT_EQ(r["dialogue"]["shown"].back()["type"], "Single");
        EXPECT_EQ(r["componentFaults"], 0);
    }
}

// From the command line: the Boss ending has no dialogue and lasts 3 s, so the success panel comes
// 6 s after the last kill.
TEST_F(CutsceneRun, BossEndingWithoutDialogueFromTheCommandLine) {
    json events = {At(2.5, {{"type", "click"}, {"path", "UI/Mission/Card/Start"}})};
    // Kills at 3.0, 3.2, 3.4, 3.6 and 3.8 s; `lastKill` below is the time of the fifth and has to
    // follow any change to this formula.
    for (int i = 1; i <= 5; ++i)
        events.push_back(At(2.8 + 0.2 * i, {{"type", "message"}, {"path", "Enemies/Boss Crew/Boss " + std::to_string(i)},
                                            {"message", "KillIt"}}));
    const double lastKill = 3.8;
    // The executable is stopped at 9.6 s and at 10.1 s, on either side of the panel due at 3.8 + 6
    // = 9.8 s. Both are full runs from the start, as a report shows just the moment of quitting.
    for (double quit : {lastKill + 5.8, lastKill + 6.3}) {
        SCOPED_TRACE(quit);
        json withQuit = events;
        withQuit.push_back(At(quit, {{"type", "quit"}}));
        // The quit time in tenths goes into the folder name, which keeps the runs apart: the coins
        // of one must not be found by the other.
        fs::path data = Data("boss" + std::to_string(static_cast<int>(quit * 10)), 4);
        fs::path report = dir / "boss.json";
        Tether("--headless --scene 2 --seed 5 --data-dir " + data.string() + " --input " + Timeline("boss_t.json", withQuit) +
               " --report " + report.string());
        json r = json::parse(std::ifstream(report));
        // One entry means that this level played its ending and no intro before it.
        ASSERT_EQ(r["intro"]["ended"].size(), 1u) << r["intro"].dump();
        EXPECT_EQ(r["intro"]["ended"][0]["path"], "Cutscenes/Boss Ending");
        EXPECT_NEAR(r["intro"]["ended"][0]["unscaledTime"].get<double>(), lastKill + 3.0, 0.05);
        EXPECT_TRUE(r["dialogue"]["shown"].empty()) << "no line is shown";
        const bool success = quit > lastKill + 6.0;
        EXPECT_EQ(Has(r["panels"], "UI/Success"), success) << r["panels"].dump();
        if (success) {
            EXPECT_EQ(r["prefs"]["TotalCoins"], 1750);
            EXPECT_EQ(r["timeScale"], 0.0);
        } else {
            // The key is absent, not 0: the folder was set up with CurrentLevel alone, and coins
            // are not written before the panel pays them.
            EXPECT_FALSE(r["prefs"].contains("TotalCoins"));
        }
        EXPECT_EQ(r["componentFaults"], 0);
    }
}
