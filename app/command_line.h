#pragma once
// The tether command line.

#include <optional>
#include <string>
#include <vector>

namespace tether {

struct Options {
    bool help = false;
    bool headless = false;
    std::optional<double> seconds;
    std::optional<long long> frames;
    std::optional<std::string> scene;  // build index or name
    std::optional<std::string> input;
    std::optional<unsigned long long> seed;
    std::optional<std::string> dataDir;
    std::optional<std::string> contentDir;
    double frameTime = 1.0 / 60.0;
    std::optional<std::string> report;
    std::optional<std::string> log;
    std::optional<std::string> screenshot;
    std::optional<double> screenshotAt;
    bool verbose = false;
    bool validate = false;

    // `tether prefs list | get KEY | set KEY VALUE`
    bool prefs = false;
    std::vector<std::string> prefsArgs;
};

/// Thrown for a malformed command line; the message is shown with a hint to --help.
struct UsageError {
    std::string message;
};

Options ParseCommandLine(int argc, const char* const* argv);
const char* UsageText();

}  // namespace tether
