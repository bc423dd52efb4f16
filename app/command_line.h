#pragma once
// The tether command line. The parser is built with CLI11 in command_line.cpp, and the help text is
// generated from it, so an option is declared once.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tether {

struct Options {
    bool help = false;
    std::string helpText;  // the generated help of the command that asked for it
    bool headless = false;
    std::optional<double> seconds;
    std::optional<long long> frames;
    std::optional<std::string> scene;  // build index or name
    std::optional<std::string> input;
    std::optional<unsigned long long> seed;
    std::optional<std::string> dataDir;
    std::optional<std::string> contentDir;
    std::optional<std::string> remoteConfig;  // http(s) address of the remote configuration service
    double frameTime = 1.0 / 60.0;
    std::optional<std::string> report;
    std::optional<std::string> log;
    std::optional<std::string> screenshot;
    std::optional<double> screenshotAt;
    bool verbose = false;
    bool validate = false;
    bool loop = false;  // replay --input whenever it ends

    // `tether prefs list | get KEY | set KEY VALUE`
    bool prefs = false;
    std::string prefsCommand;  // "list", "get" or "set"
    std::string prefsKey;
    std::int32_t prefsValue = 0;
};

/// Thrown for a malformed command line; the message is one line, shown with a hint to --help.
struct UsageError {
    std::string message;
};

/// Parses argv; "--help" anywhere fills `help` and `helpText` instead of failing.
Options ParseCommandLine(int argc, const char* const* argv);
/// The generated help of the whole program.
std::string UsageText();
/// Every name the parser knows: long options of each command, and the subcommand names
/// ("prefs", "prefs list"...), so tests can hold the help to them.
std::vector<std::string> KnownNames();

}  // namespace tether
