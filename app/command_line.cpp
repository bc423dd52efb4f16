#include "app/command_line.h"

#include <charconv>
#include <cstdlib>
#include <string_view>

namespace tether {

const char* UsageText() {
    return R"(usage:
  tether [options]                        play in a window
  tether --headless --seconds 30          run without window or sound, print a summary
  tether prefs list | get KEY | set KEY VALUE [--data-dir DIR]
                                          read and write saved progress

options:
  --headless          no window and no sound
  --seconds S         stop after S seconds of real (unscaled) game time
  --frames N          stop after N frames
  --frame-time S      headless frame time in seconds (default 1/60)
  --scene N|NAME      start in this scene (build index or name)
  --input FILE        scripted input timeline (JSON)
  --seed N            fixed random seed
  --data-dir DIR      saved progress, analytics and logs
  --content DIR       load content from this folder
  --report FILE       write a JSON report at exit
  --log FILE          copy of the engine log
  --screenshot FILE   render offscreen (no display needed) and save a PNG
  --at S              when to take the screenshot (seconds of unscaled time)
  --validate          load every scene and template, report the first fault, and exit
  --verbose           print debug lines of the log
  --help              this text
)";
}

namespace {
double ParseDouble(std::string_view opt, const std::string& v) {
    char* end = nullptr;
    double d = std::strtod(v.c_str(), &end);
    if (v.empty() || *end != '\0' || !(d >= 0)) throw UsageError{std::string(opt) + " needs a non-negative number, got '" + v + "'"};
    return d;
}
template <class T>
T ParseInt(std::string_view opt, const std::string& v) {
    T value{};
    auto [p, ec] = std::from_chars(v.data(), v.data() + v.size(), value);
    if (ec != std::errc() || p != v.data() + v.size())
        throw UsageError{std::string(opt) + " needs a whole number, got '" + v + "'"};
    return value;
}
}  // namespace

Options ParseCommandLine(int argc, const char* const* argv) {
    Options o;
    int i = 1;
    if (argc > 1 && std::string_view(argv[1]) == "prefs") {
        o.prefs = true;
        i = 2;
    }
    auto value = [&](std::string_view opt) -> std::string {
        if (i + 1 >= argc) throw UsageError{std::string(opt) + " needs a value"};
        return argv[++i];
    };
    for (; i < argc; ++i) {
        std::string_view a = argv[i];
        if (a == "--help" || a == "-h") o.help = true;
        else if (a == "--headless") o.headless = true;
        else if (a == "--verbose") o.verbose = true;
        else if (a == "--validate") o.validate = true;
        else if (a == "--seconds") o.seconds = ParseDouble(a, value(a));
        else if (a == "--frames") o.frames = ParseInt<long long>(a, value(a));
        else if (a == "--frame-time") {
            o.frameTime = ParseDouble(a, value(a));
            if (o.frameTime <= 0 || o.frameTime > 1) throw UsageError{"--frame-time must be in (0, 1] seconds"};
        } else if (a == "--scene") o.scene = value(a);
        else if (a == "--input") o.input = value(a);
        else if (a == "--seed") o.seed = ParseInt<unsigned long long>(a, value(a));
        else if (a == "--data-dir") o.dataDir = value(a);
        else if (a == "--content") o.contentDir = value(a);
        else if (a == "--report") o.report = value(a);
        else if (a == "--log") o.log = value(a);
        else if (a == "--screenshot") o.screenshot = value(a);
        else if (a == "--at") o.screenshotAt = ParseDouble(a, value(a));
        else if (o.prefs && !a.starts_with("--")) o.prefsArgs.emplace_back(a);
        else throw UsageError{"unknown option '" + std::string(a) + "'"};
    }
    if (o.screenshotAt && !o.screenshot) throw UsageError{"--at needs --screenshot"};
    if (o.prefs && !o.help) {
        const auto& p = o.prefsArgs;
        bool ok = (p.size() == 1 && p[0] == "list") || (p.size() == 2 && p[0] == "get") ||
                  (p.size() == 3 && p[0] == "set");
        if (!ok) throw UsageError{"prefs takes: list | get KEY | set KEY VALUE"};
    }
    return o;
}

}  // namespace tether
