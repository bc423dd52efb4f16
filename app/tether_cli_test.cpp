// The executable from outside: exit codes, the report and the prefs command.

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <sys/wait.h>

#include "app/test_support/run_tether.h"
#include "engine/core/test_support/temp_dir.h"

namespace fs = std::filesystem;

namespace {
using Result = tether::test::TetherRun;
using tether::test::RunTether;

// Every test builds a fresh fixture with its own temporary directory, so saved prefs cannot leak
// between tests. Within a test, handing the same directory to several processes is what carries
// state from one to the next.
class Cli : public ::testing::Test {
protected:
    // The text goes unquoted into a shell command line, so the directory's path must hold no
    // spaces or shell characters.
    std::string D() const { return dir.string(); }
    engine::test::TempDir temp;
    // Must stay declared after temp: members are initialised in declaration order, and this
    // reference is taken from temp.
    const fs::path& dir = temp.Path();
};
}  // namespace

TEST_F(Cli, HeadlessRunWritesReport) {
    Result r = RunTether("--headless --seconds 2 --seed 7 --data-dir " + D() + " --report " + D() + "/r.json");
    ASSERT_EQ(r.exit, 0) << r.out;
    // 2 s giving 120 frames pins the default headless step at 1/60 s.
    EXPECT_NE(r.out.find("120 frames"), std::string::npos) << r.out;
    // The report can be read at once because RunTether returns only after pclose has waited for
    // the process to end.
    std::ifstream in(dir / "r.json");
    nlohmann::json report = nlohmann::json::parse(in);
    // A bare run starts at the loading screen and is in the main menu by 2 s.
    EXPECT_EQ(report["scene"]["index"], 1);
    EXPECT_EQ(report["scene"]["name"], "Main Menu");
    EXPECT_EQ(report["timeScale"], 1.0);
    EXPECT_EQ(report["seed"], 7);
    EXPECT_TRUE(report["prefs"].is_object());
}

// Each call is a separate process, so a value can reach the next one only through the files under
// the data directory.
TEST_F(Cli, PrefsSetThenGetInAnotherProcess) {
    EXPECT_EQ(RunTether("prefs set TotalCoins 5 --data-dir " + D()).exit, 0);
    Result get = RunTether("prefs get TotalCoins --data-dir " + D());
    EXPECT_EQ(get.exit, 0);
    // Standard error is merged into the output, so exact equality also proves that nothing else
    // was printed.
    EXPECT_EQ(get.out, "5\n");
    // The lowest 32-bit value must be accepted. The highest is 2147483647, so the 2147483648 tried
    // below is one too many.
    EXPECT_EQ(RunTether("prefs set TotalCoins -2147483648 --data-dir " + D()).exit, 0);
    EXPECT_EQ(RunTether("prefs get TotalCoins --data-dir " + D()).out, "-2147483648\n");
    EXPECT_EQ(RunTether("prefs set TotalCoins 2147483648 --data-dir " + D()).exit, 2) << "out of 32-bit range";
    EXPECT_EQ(RunTether("prefs set TotalCoins five --data-dir " + D()).exit, 2);
    // A key that is not there exits with 1, which lets a script tell it from the 2 of a malformed
    // command.
    EXPECT_EQ(RunTether("prefs get Missing --data-dir " + D()).exit, 1);
    Result list = RunTether("prefs list --data-dir " + D());
    // The one line left shows that the two refused sets did not touch the stored value and that
    // asking for "Missing" did not create it.
    EXPECT_EQ(list.out, "TotalCoins -2147483648\n");
    // The headless report sees saved progress.
    ASSERT_EQ(RunTether("--headless --frames 1 --data-dir " + D() + " --report " + D() + "/r.json").exit, 0);
    std::ifstream in(dir / "r.json");
    // The suffix makes the literal 64 bits wide before the minus is applied, as 2147483648 does
    // not fit a 32-bit int.
    EXPECT_EQ(nlohmann::json::parse(in)["prefs"]["TotalCoins"], -2147483648LL);
}

TEST_F(Cli, FaultsExitTwoWithOneLine) {
    // A copy of the content with one broken scene.
    fs::path content = dir / "content";
    fs::copy(fs::path(TETHER_SOURCE_DIR) / "content", content, fs::copy_options::recursive);
    // The temporary stream closes at the end of the statement, so the broken scene is on disk
    // before the process starts.
    std::ofstream(content / "scenes" / "loading.json") << R"({"objects": [{"name": "A", "components": [{"type": "NoSuchThing"}]}]})";
    Result r = RunTether("--headless --frames 1 --content " + content.string() + " --data-dir " + D());
    EXPECT_EQ(r.exit, 2);
    EXPECT_NE(r.out.find("scenes/loading.json: object 'A', component 'NoSuchThing'"), std::string::npos) << r.out;
    EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 1) << r.out;

    // A settings file is content too: same exit code, same one-line format.
    fs::copy_file(fs::path(TETHER_SOURCE_DIR) / "content" / "scenes" / "loading.json", content / "scenes" / "loading.json",
                  fs::copy_options::overwrite_existing);
    // The good loading scene is back by now, which leaves this as the copy's only fault. Zero lies
    // just below the accepted range.
    std::ofstream(content / "navigation" / "settings.json") << R"({"Crowd": {"MaxAgents": 0}})";
    Result nav = RunTether("--headless --frames 1 --content " + content.string() + " --data-dir " + D());
    EXPECT_EQ(nav.exit, 2) << nav.out;
    EXPECT_NE(nav.out.find("settings.json: field 'Crowd.MaxAgents': must be in 1..65535, not 0"), std::string::npos) << nav.out;
    EXPECT_EQ(std::count(nav.out.begin(), nav.out.end(), '\n'), 1) << nav.out;

    EXPECT_EQ(RunTether("--bogus").exit, 2);
    EXPECT_EQ(RunTether("--headless --scene 99 --data-dir " + D()).exit, 2);
    Result help = RunTether("--help");
    EXPECT_EQ(help.exit, 0);
    for (const char* opt : {"--headless", "--seconds", "--scene", "--input", "--seed", "--data-dir", "--frames",
                            "--frame-time", "--report", "--log", "--screenshot", "--at", "--content", "prefs"})
        EXPECT_NE(help.out.find(opt), std::string::npos) << opt;
}

TEST_F(Cli, MalformedCommandLinesExitTwoWithOneLine) {
    for (const char* line : {"--bogus", "--seconds", "--frames ten", "--frame-time 0", "--at 2", "prefs",
                             "prefs set TotalCoins 2147483648", "prefs get"}) {
        // The data directory comes last, so a bare "--seconds" is followed by "--data-dir" and not
        // by the end of the line; it must be refused all the same.
        Result r = RunTether(std::string(line) + " --data-dir " + D());
        EXPECT_EQ(r.exit, 2) << line << ": " << r.out;
        EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 1) << line << ": " << r.out;
        // rfind with position 0 can match only at the very start, so this is a "begins with"
        // check.
        EXPECT_EQ(r.out.rfind("tether: ", 0), 0u) << line << ": " << r.out;
    }
}

TEST_F(Cli, ATimelineNamingAnUnknownButtonOrAxisExitsTwoNamingFileAndName) {
    // Names are exact: the kick button is "kick".
    const std::pair<const char*, const char*> cases[] = {
        {R"({"events": [{"at": 0.5, "type": "press", "button": "Kick"}]})", "'Kick'"},
        {R"({"events": [{"at": 0.5, "type": "axis", "axis": "horizontal", "value": 1, "until": 1}]})", "'horizontal'"},
    };
    // The expected names include their quotes, so the message has to quote the name exactly as the
    // timeline spelled it.
    for (const auto& [timeline, name] : cases) {
        std::ofstream(dir / "bad.json") << timeline;
        Result r = RunTether("--headless --data-dir " + D() + " --input " + (dir / "bad.json").string());
        EXPECT_EQ(r.exit, 2) << r.out;
        EXPECT_NE(r.out.find("bad.json"), std::string::npos) << r.out;
        EXPECT_NE(r.out.find(name), std::string::npos) << r.out;
        EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 1) << r.out;
    }
    Result help = RunTether("--help");
    for (const char* control : {"Controls", "hold Left Shift", "middle mouse", "left stick", "Start"})
        EXPECT_NE(help.out.find(control), std::string::npos) << control;
}
