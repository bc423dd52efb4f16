// The game from its first scene, run as a player would from a fresh data folder: the loading bar,
// the main menu, the level selection with only 00 open, the first mission played to the success
// panel, back to the main menu, and 01 open. Each step is read from the report of the executable
// stopped at that moment of the same scripted run.

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <sys/wait.h>

#include "app/session.h"
#include "engine/core/test_support/temp_dir.h"
#include "engine/core/transform.h"

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

json At(double t, json e) {
    e["at"] = t;
    return e;
}

// Compares whole strings, so "Canvas/Main" does not match a longer path that begins with it.
bool Has(const json& list, const std::string& item) {
    for (const auto& e : list)
        if (e == item) return true;
    return false;
}

class FrontEnd : public ::testing::Test {
protected:
    /// Where the market square's checkpoint stands once the city level has started.
    engine::Vector3 Square() {
        // Starts scene 2 directly in its own data folder, with the same seed as the scripted runs.
        tether::SessionSettings s;
        s.contentDir = fs::path(TETHER_SOURCE_DIR) / "content";
        s.dataDir = dir / "probe";
        s.seed = 5;
        s.scene = "2";
        tether::Session probe(s);
        while (probe.Elapsed() < 0.2) probe.Tick(1.0f / 60.0f);
        engine::Object* o = probe.World().FindIncludingInactive("Checkpoints/Market Square");
        EXPECT_NE(o, nullptr);
        if (!o) return {};
        // The checkpoint may still be inactive at this point. It is woken and given one tick
        // before its position is read, as it is not yet in place until then.
        o->SetActive(true);
        probe.Tick(1.0f / 60.0f);
        return o->GetTransform().Position();
    }
    /// The report of the run stopped after `seconds` (the whole timeline when 0), each from fresh data.
    json RunTo(const std::string& timeline, double seconds) {
        // Static, so the number goes on rising from call to call. Each run gets a data folder and
        // a report name not used before, and so starts with nothing unlocked.
        static int run = 0;
        const fs::path data = dir / ("data" + std::to_string(++run));
        const fs::path report = dir / ("report" + std::to_string(run) + ".json");
        std::string cmd = std::string(TETHER_BINARY) + " --headless --seed 5 --input " + timeline + " --data-dir " +
                          data.string() + " --report " + report.string();
        // Without --seconds, the run lasts until the quit event of the timeline.
        if (seconds > 0) cmd += " --seconds " + std::to_string(seconds);
        FILE* p = popen((cmd + " 2>&1").c_str(), "r");
        std::string out;
        char buf[4096];
        while (std::fgets(buf, sizeof buf, p)) out += buf;
        // A wait status: an exit with 0 passes, while another exit code or a signal fails and
        // prints the collected output.
        const int status = pclose(p);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << out;
        std::ifstream in(report);
        // With no report to read, an empty object is returned, and parse is not called on a stream
        // that failed to open.
        if (!in) return json::object();
        return json::parse(in);
    }
    engine::test::TempDir temp;
    const fs::path& dir = temp.Path();
};

}  // namespace

TEST_F(FrontEnd, LoadingMenuLevelSelectionFirstMissionAndBackWithTheNextLevelOpen) {
    // The square is measured first because its coordinates are written into the timeline.
    const engine::Vector3 square = Square();
    const fs::path timeline = dir / "front_end.json";
    // One script serves all the runs below; RunTo replays it from the start and cuts it at a given
    // second. The clicks at 2.0, 2.5 and 3.0 s lead from the menu into level 00, Start follows at
    // 5.5 s, the three kills end at 7.4 s, and the click at 11.5 s leads back to the menu. Moving
    // an event means checking the stop times against it.
    std::ofstream(timeline) << json{
        {"events",
         {At(2.0, {{"type", "click"}, {"path", "Canvas/Main/Play"}}),
          At(2.5, {{"type", "click"}, {"path", "Levels/Level Selection/Card/Level 00"}}),
          At(3.0, {{"type", "click"}, {"path", "Levels/Level Selection/Card/Play"}}),
          At(5.5, {{"type", "click"}, {"path", "UI/Mission/Card/Start"}}),
          At(6.0, {{"type", "place"}, {"path", "Hero"}, {"position", {square.x, square.y + 0.05f, square.z}}}),
          At(7.0, {{"type", "message"}, {"path", "Enemies/Market Gang/Market 1"}, {"message", "KillIt"}}),
          At(7.2, {{"type", "message"}, {"path", "Enemies/Market Gang/Market 2"}, {"message", "KillIt"}}),
          At(7.4, {{"type", "message"}, {"path", "Enemies/Market Gang/Market 3"}, {"message", "KillIt"}}),
          At(11.5, {{"type", "click"}, {"path", "UI/Success/Card/Main Menu"}}),
          At(12.5, {{"type", "click"}, {"path", "Canvas/Main/Play"}}), At(13.0, {{"type", "quit"}})}}}
                                .dump(1);

    // Before any event, while the first scene is still loading.
    json r = RunTo(timeline.string(), 0.5);
    EXPECT_EQ(r["scene"]["index"], 0);
    EXPECT_TRUE(Has(r["panels"], "Canvas/Loading")) << r["panels"];
    EXPECT_NEAR(r["loading"]["fill"].get<double>(), 0.24, 0.02) << "half way to half after half a second";

    // 0.1 s before the click on Play, so the menu has been reached without input.
    r = RunTo(timeline.string(), 1.9);
    EXPECT_EQ(r["scene"]["name"], "Main Menu");
    EXPECT_TRUE(Has(r["panels"], "Canvas/Main")) << r["panels"];
    EXPECT_TRUE(r["loading"].is_null());

    // Level 00 was picked at 2.5 s and Play comes at 3.0 s: the selection is still open, and
    // CurrentLevel must already be saved.
    r = RunTo(timeline.string(), 2.8);
    EXPECT_TRUE(Has(r["panels"], "Levels/Level Selection")) << r["panels"];
    EXPECT_FALSE(Has(r["panels"], "Canvas/Main"));
    // Ends the test on a wrong count, before the loop reads entries 0 to 4.
    ASSERT_EQ(r["levelSelection"].size(), 5u) << r;
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(r["levelSelection"][i]["label"], "0" + std::to_string(i));
        EXPECT_EQ(r["levelSelection"][i]["open"], i == 0) << "level " << i;
    }
    EXPECT_EQ(r["prefs"]["CurrentLevel"], 0);

    // After the last kill at 7.4 s and before the click on Main Menu at 11.5 s, with the reward
    // already in the prefs.
    r = RunTo(timeline.string(), 11.0);
    EXPECT_EQ(r["scene"]["name"], "City");
    EXPECT_TRUE(Has(r["panels"], "UI/Success")) << r["panels"];
    EXPECT_EQ(r["prefs"]["TotalCoins"], 350);

    // 0 plays the whole script. Its second click on Play, at 12.5 s, opens the selection again, so
    // the report at the quit holds the list with the new level.
    r = RunTo(timeline.string(), 0);
    EXPECT_EQ(r["scene"]["name"], "Main Menu");
    // The menu must be back at normal speed after a level whose panels stop time.
    EXPECT_EQ(r["timeScale"], 1.0);
    ASSERT_EQ(r["levelSelection"].size(), 5u) << r;
    // Unlocked is the highest open index: with 1, levels 00 and 01 are open and 02 to 04 stay
    // closed.
    for (int i = 0; i < 5; ++i) EXPECT_EQ(r["levelSelection"][i]["open"], i <= 1) << "level " << i;
    EXPECT_EQ(r["prefs"]["Unlocked"], 1);
    EXPECT_EQ(r["componentFaults"], 0);
}

// Plays one session forward from the first scene. Pause on the main menu brings up the exit panel,
// and the next press closes it. The level selection, the shop and the settings are then each
// opened by a click and closed by one press, and a last press asks to quit again.
TEST_F(FrontEnd, EscapeClosesTheOpenPanelGoesBackAndOnTheMainMenuOnlyAsksToQuit) {
    const fs::path timeline = dir / "escape.json";
    auto escape = [](double t) { return At(t, {{"type", "press"}, {"button", "Pause"}}); };
    std::ofstream(timeline) << json{{"events",
                                     {escape(2.0), escape(2.5), At(3.0, {{"type", "click"}, {"path", "Canvas/Main/Play"}}),
                                      escape(3.5), At(4.0, {{"type", "click"}, {"path", "Canvas/Main/Shop"}}), escape(4.5),
                                      At(5.0, {{"type", "click"}, {"path", "Canvas/Main/Settings"}}), escape(5.5),
                                      escape(6.0)}}}
                                   .dump(1);
    tether::SessionSettings settings;
    settings.contentDir = fs::path(TETHER_SOURCE_DIR) / "content";
    settings.dataDir = dir / "data";
    settings.seed = 5;
    settings.inputFile = timeline.string();
    tether::Session s(settings);
    auto shown = [&s](const std::string& path) {
        engine::Object* o = s.World().FindIncludingInactive(path);
        return o && o->ActiveInHierarchy();
    };
    struct Check {
        double at;
        const char* shownPanel;
    };
    // Apart from the first, each check comes 0.2 s after an event: the press at 2.0 s is judged at
    // 2.2 s. The times must rise, since the one session cannot go back.
    const Check checks[] = {{1.9, "Canvas/Main"},  {2.2, "Canvas/Exit"},     {2.7, "Canvas/Main"},
                            {3.2, "Levels/Level Selection"}, {3.7, "Canvas/Main"}, {4.2, "Canvas/Shop"},
                            {4.7, "Canvas/Main"}, {5.2, "Canvas/Settings"}, {5.7, "Canvas/Main"},
                            {6.2, "Canvas/Exit"}};
    const char* panels[] = {"Canvas/Main", "Canvas/Exit", "Levels/Level Selection", "Canvas/Shop", "Canvas/Settings"};
    for (const Check& c : checks) {
        while (s.Elapsed() < c.at) s.Tick(1.0f / 60.0f);
        // All five panels are tested each time, so a panel left open under the expected one fails
        // too. The std::string makes this a comparison of text, not of pointers.
        for (const char* p : panels) EXPECT_EQ(shown(p), std::string(p) == c.shownPanel) << p << " at " << c.at;
        // Checked at each step, including those with the exit panel up: opening it must not itself
        // end the game.
        EXPECT_FALSE(s.QuitRequested()) << "at " << c.at;
    }
}

TEST_F(FrontEnd, ASessionEndingDuringALoadWaitsForTheWorkerThatReadsItsContent) {
    tether::SessionSettings settings;
    settings.contentDir = fs::path(TETHER_SOURCE_DIR) / "content";
    settings.dataDir = dir / "data";
    settings.scene = "1";
    // How far the worker has got when the session ends depends on thread timing, so the teardown
    // is tried three times.
    for (int i = 0; i < 3; ++i) {
        // Held by pointer so that the session can be destroyed at a chosen moment, in the middle
        // of the load.
        auto s = std::make_unique<tether::Session>(settings);
        s->World().SetWaitForLoads(false);  // as in the window
        // The handle is kept outside the session because its flag is read after the session is
        // gone.
        auto load = s->World().LoadSceneAsync(2);
        s->Tick(1.0f / 60.0f);
        s.reset();  // the city is still being read and checked on the worker
        // Proves that the load really was unfinished at the teardown; a completed load would leave
        // the case untested.
        EXPECT_FALSE(load->isDone);
    }
}
