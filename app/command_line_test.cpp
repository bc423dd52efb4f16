// The command line parser in process: the generated help covers it, values are checked, and a
// malformed line is one UsageError.

#include "app/command_line.h"

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

using tether::Options;
using tether::ParseCommandLine;
using tether::UsageError;

namespace {
// Splits the line at whitespace as a shell without quoting would, so no case here can hold an
// argument that is empty or contains a space. "tether" takes the place of argv[0], which makes an
// empty line a valid argc of 1.
Options Parse(const std::string& line) {
    std::vector<std::string> words{"tether"};
    std::istringstream in(line);
    for (std::string w; in >> w;) words.push_back(w);
    // Filled after `words` is complete: a later push_back could move the strings and leave these
    // pointers dangling.
    std::vector<const char*> argv;
    for (const auto& w : words) argv.push_back(w.c_str());
    return ParseCommandLine(static_cast<int>(argv.size()), argv.data());
}
}  // namespace

TEST(CommandLine, HelpOfEachCommandNamesEverythingItTakes) {
    std::vector<std::string> names = tether::KnownNames();
    // A few names are looked for by hand first, because the loop below would pass without checking
    // anything if the list were empty.
    for (const char* expected : {"--headless", "--frame-time", "--at", "--verbose", "prefs", "prefs set VALUE"})
        EXPECT_NE(std::find(names.begin(), names.end(), expected), names.end()) << expected;
    for (const std::string& name : names) {
        // "prefs set VALUE" is VALUE in the help of "prefs set".
        std::string command = name.rfind(' ') == std::string::npos ? "" : name.substr(0, name.rfind(' '));
        // For a top-level name such as "--headless", rfind gives npos, and npos + 1 wraps to 0, so
        // `last` is the whole name. "prefs set VALUE" gives "VALUE", looked up in the help of
        // "prefs set".
        std::string last = name.substr(name.rfind(' ') + 1);
        Options o = Parse(command + " --help");
        ASSERT_TRUE(o.help) << name;
        EXPECT_NE(o.helpText.find(last), std::string::npos) << name << " missing from the help of '" << command << "'";
    }
    EXPECT_EQ(Parse("--help").helpText, tether::UsageText());
    EXPECT_TRUE(Parse("-h").help);
}

TEST(CommandLine, ReadsEveryOption) {
    Options o = Parse(
        "--headless --seconds 2.5 --frames 010 --frame-time 0.02 --scene City --input t.json --seed 18446744073709551615 "
        "--data-dir d --content c --report r.json --log l.txt --screenshot s.png --at 1 --validate --verbose "
        "--remote-config http://127.0.0.1:8080/config");
    EXPECT_TRUE(o.headless && o.validate && o.verbose && !o.help && !o.prefs);
    // Comparing an optional with a plain value is false when it is empty, so these checks also
    // prove that the option was stored.
    EXPECT_EQ(o.seconds, 2.5);
    EXPECT_EQ(o.frames, 10) << "decimal, not octal";
    EXPECT_DOUBLE_EQ(o.frameTime, 0.02);
    EXPECT_EQ(o.scene, "City");
    EXPECT_EQ(o.input, "t.json");
    // 2^64 - 1, the largest 64-bit seed; going through a signed type or a double would not keep
    // it.
    EXPECT_EQ(o.seed, 18446744073709551615ULL);
    EXPECT_EQ(o.dataDir, "d");
    EXPECT_EQ(o.contentDir, "c");
    EXPECT_EQ(o.report, "r.json");
    EXPECT_EQ(o.log, "l.txt");
    EXPECT_EQ(o.screenshot, "s.png");
    EXPECT_EQ(o.screenshotAt, 1.0);
    EXPECT_EQ(o.remoteConfig, "http://127.0.0.1:8080/config");

    Options defaults = Parse("");
    EXPECT_FALSE(defaults.headless || defaults.seconds || defaults.frames || defaults.seed || defaults.prefs);
    EXPECT_DOUBLE_EQ(defaults.frameTime, 1.0 / 60.0);
}

TEST(CommandLine, PrefsSubcommands) {
    struct Case {
        const char* line;
        const char* command;
        const char* key;
        int value;
    };
    // The pairs cover --data-dir on either side of the subcommand, and both ends of the 32-bit
    // range. -2147483648 also shows that a leading dash is read as a value here, not as an option.
    // Where a command takes no key or value, the fields keep their defaults, "" and 0.
    for (const Case& c : std::vector<Case>{
             {"prefs list", "list", "", 0},
             {"prefs list --data-dir d", "list", "", 0},
             {"prefs get TotalCoins", "get", "TotalCoins", 0},
             {"prefs set TotalCoins 5 --data-dir d", "set", "TotalCoins", 5},
             {"--data-dir d prefs set TotalCoins -2147483648", "set", "TotalCoins", -2147483648},
             {"prefs set Level 2147483647", "set", "Level", 2147483647},
         }) {
        Options o = Parse(c.line);
        EXPECT_TRUE(o.prefs) << c.line;
        EXPECT_EQ(o.prefsCommand, c.command) << c.line;
        EXPECT_EQ(o.prefsKey, c.key) << c.line;
        EXPECT_EQ(o.prefsValue, c.value) << c.line;
    }
    EXPECT_NE(Parse("prefs --help").helpText.find("set"), std::string::npos);
}

TEST(CommandLine, MalformedLinesAreOneLineUsageErrors) {
    // Several lines sit just past a limit: 2147483648 is one more than a 32-bit int holds, and
    // 99999999999999999999 is beyond a 64-bit frame count. "--at 1" is refused for want of
    // --screenshot; with it, the same option is accepted in ReadsEveryOption.
    for (const char* line : {
             "--bogus", "stray", "--seconds", "--seconds -1", "--seconds five", "--seconds nan", "--frames 1.5",
             "--frames 99999999999999999999", "--seed -1", "--seed 0x10", "--frame-time 0", "--frame-time 2",
             "--at 1", "--screenshot s.png --at -1", "--headless=maybe", "--seconds 1 --seconds 2",
             "prefs", "prefs bogus", "prefs get", "prefs set K", "prefs set K five", "prefs set K 2147483648",
             "prefs list extra", "--remote-config ftp://host/x", "--remote-config 127.0.0.1:8080",
             "--remote-config http://host:0/",
         }) {
        // ADD_FAILURE does not throw, so an accepted line is reported and the remaining ones still
        // run. An exception of another type is not caught here and fails the test.
        try {
            Parse(line);
            ADD_FAILURE() << "accepted: " << line;
        } catch (const UsageError& e) {
            EXPECT_FALSE(e.message.empty()) << line;
            EXPECT_EQ(e.message.find('\n'), std::string::npos) << line << ": " << e.message;
        }
    }
}
