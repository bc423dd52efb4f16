// Bad input from outside, as a careless level designer or a hostile user gives it: every case ends
// with exit 2 (1 where the fault is not the input's) and one line naming the file or the option,
// never a crash and never a run that does not end. Each run is under a generous `timeout`, so a
// hang fails the case instead of the suite.

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>
#include <sys/wait.h>

#include "app/test_support/run_tether.h"
#include "engine/core/test_support/temp_dir.h"

namespace fs = std::filesystem;

namespace {

using Result = tether::test::TetherRun;

// A hang fails the test instead of the whole run.
Result RunTether(const std::string& args) { return tether::test::RunTether(args, "timeout -s KILL 60"); }

int Lines(const std::string& s) { return static_cast<int>(std::count(s.begin(), s.end(), '\n')); }

class BadInput : public ::testing::Test {
protected:
    // A fresh copy of the game's content to break.
    fs::path FreshContent() {
        fs::path content = dir / ("content" + std::to_string(++copies));
        fs::copy(fs::path(TETHER_SOURCE_DIR) / "content", content, fs::copy_options::recursive);
        return content;
    }
    std::string D() const { return dir.string(); }
    engine::test::TempDir temp;
    const fs::path& dir = temp.Path();
    int copies = 0;
};

}  // namespace

TEST_F(BadInput, CommandLineValuesAreCheckedForWhatTheyMean) {
    const struct {
        const char* line;
        const char* says;
    } cases[] = {
        {"--headless --seconds inf", "--seconds"},
        {"--headless --seconds 1e400", "--seconds"},
        {"--headless --seconds nan", "--seconds"},
        {"--headless --seconds -1", "--seconds"},
        {"--headless --seconds 0", "--seconds"},
        {"--headless --frames -1", "--frames"},
        {"--headless --frames 99999999999999999999", "--frames"},
        {"--headless --seconds 1 --frame-time 1e-9", "--frame-time"},
        {"--headless --seconds 1 --frame-time inf", "--frame-time"},
        {"--headless --scene 99999999999999999999", "--scene"},
        {"--screenshot s.png --at inf", "--at"},
        {"prefs set TotalCoins ' 5'", "VALUE"},
        {"prefs set '' 5", "KEY"},
        {"prefs set ' TotalCoins' 5", "KEY"},
        {"prefs get ''", "KEY"},
        {"--headless --input t.json --loop", "--loop needs --seconds or --frames"},
    };
    for (const auto& c : cases) {
        Result r = RunTether(std::string(c.line) + " --data-dir " + D());
        EXPECT_EQ(r.exit, 2) << c.line << ": " << r.out;
        EXPECT_EQ(Lines(r.out), 1) << c.line << ": " << r.out;
        EXPECT_NE(r.out.find(c.says), std::string::npos) << c.line << ": " << r.out;
    }
}

// Each broken file is refused the same way by --validate and by a run, before its first frame.
TEST_F(BadInput, FileFaultsStopValidateAndRunWithTheFileNamed) {
    const std::string deep = "[" + std::string(60000, '[') + std::string(60001, ']');
    const struct {
        const char* name;
        const char* file;  // under the content folder; empty: a folder there instead
        std::string text;
        const char* says;
    } cases[] = {
        {"value nested 60000 deep", "templates/car.json",
         R"({"name": "Car", "components": [{"type": "BoxCollider", "IsTrigger": )" + deep + "}]}",
         "templates/car.json: nested deeper than 64 levels"},
        {"animator controller", "animators/pedestrian.json", R"({"parameters": [], "layers": 3})", "pedestrian.json"},
        {"input bindings", "input/bindings.json", R"({"axes": [{"name": "Horizontal", "gravity": 0}]})", "bindings.json"},
        {"physics layers", "physics/layers.json", R"({"layers": 7})", "layers.json"},
        {"physics layers as a folder", "physics/layers.json", "", "layers.json: is a folder, not a file"},
        {"navigation settings", "navigation/settings.json", R"({"Build": )", "settings.json: not valid JSON"},
        {"number past a double in a scene", "scenes/loading.json", R"({"objects": [{"name": "A", "position": [1e999, 0, 0]}]})",
         "scenes/loading.json: not valid JSON"},
        {"name that is not text", "scenes/loading.json", R"({"objects": [{"name": ["A"]}]})",
         "scenes/loading.json: field 'name': expected a non-empty text"},
        {"missing template", "scenes/loading.json", R"({"objects": [{"name": "A", "template": ""}]})",
         "scenes/loading.json: object 'A', field 'template'"},
    };
    for (const auto& c : cases) {
        fs::path content = FreshContent();
        fs::remove(content / c.file);
        if (c.text.empty()) fs::create_directory(content / c.file);
        else std::ofstream(content / c.file) << c.text;
        for (const char* mode : {"--validate", "--headless --frames 1"}) {
            Result r = RunTether(std::string(mode) + " --content " + content.string() + " --data-dir " + D());
            EXPECT_EQ(r.exit, 2) << c.name << ", " << mode << ": " << r.out;
            EXPECT_EQ(Lines(r.out), 1) << c.name << ", " << mode << ": " << r.out;
            EXPECT_NE(r.out.find(c.says), std::string::npos) << c.name << ", " << mode << ": " << r.out;
            EXPECT_LT(r.out.size(), 400u) << c.name << ": a bad value is quoted short";
        }
    }
}

TEST_F(BadInput, TimelinesAndOutputsThatWouldNeverEndOrFailUnseen) {
    std::ofstream(dir / "far.json") << R"({"events": [{"at": 1e308, "type": "quit"}]})";
    const struct {
        std::string args;
        int exit;
        const char* says;
        int lines = 1;  // a run that got to its end prints its summary first
    } cases[] = {
        {"--headless --input /dev/zero", 2, "/dev/zero: larger than 16 MiB"},
        {"--headless --input " + D() + "/far.json", 2, "far.json: object 'quit', field 'events[0].at': must be in 0..86400"},
        {"--validate --input " + D() + "/far.json", 2, "far.json"},
        {"--headless --input " + D(), 2, "is a folder, not a file"},
        {"--headless --frames 1 --report /dev/full", 1, "cannot write the report /dev/full"},
        {"--headless --frames 1 --log " + D() + "/no/such/folder/t.log", 1, "no folder"},
        {"--headless --frames 1 --log /dev/full", 1, "tether: cannot write the log /dev/full", 2},
    };
    for (const auto& c : cases) {
        Result r = RunTether(c.args + " --data-dir " + D());
        EXPECT_EQ(r.exit, c.exit) << c.args << ": " << r.out;
        EXPECT_EQ(Lines(r.out), c.lines) << c.args << ": " << r.out;
        EXPECT_NE(r.out.find(c.says), std::string::npos) << c.args << ": " << r.out;
    }
    EXPECT_FALSE(fs::exists(dir / "no")) << "the log's folder is not made";
    // The smallest frame time still advances the clock, so a one-second run ends.
    Result tiny = RunTether("--headless --seconds 0.01 --frame-time 0.00001 --data-dir " + D());
    EXPECT_EQ(tiny.exit, 0) << tiny.out;
    EXPECT_NE(tiny.out.find("1000 frames"), std::string::npos) << tiny.out;
}
