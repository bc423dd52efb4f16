/*
 * Turns the program's arguments into an Options value, or throws a UsageError holding one line of
 * text. One builder declares the options, their limits and the help, and binds them to the fields
 * of an Options object, which must outlive the parser. ParseCommandLine runs that parser, turns
 * help and version requests into text for the caller, and then applies the rules that span several
 * options. The help text and the list of known names come from the same builder over an Options
 * that is thrown away, so they follow the declarations by themselves.
 */
#include "app/command_line.h"

#include <charconv>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <memory>

#include <CLI/CLI.hpp>

#include "kit/services/service_address.h"

namespace tether {

namespace {

// Value rules as CLI11 validators, so an option's limits are stated where it is declared and a new
// rule is one more `->check(...)`.

/// A decimal whole number that fits T. It also rewrites the text as plain decimal, because CLI11's own
/// conversion reads "010" as octal and lets out-of-range or negative text through for unsigned types.
template <class T>
CLI::Validator WholeNumber() {
    // Use it with `->transform(...)`: CLI11 gives a validator added by `->check(...)` only a copy
    // of the text, and the rewritten number would be lost.
    return CLI::Validator(
        [](std::string& text) -> std::string {
            T value{};
            // from_chars takes no leading space and no plus sign, and stops at the first character
            // that does not fit. Comparing `end` with the end of the text therefore refuses "5x"
            // as well as " 5".
            auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
            if (text.empty() || ec != std::errc() || end != text.data() + text.size())
                return "needs a whole number that fits, got '" + text + "'";
            text = std::to_string(value);
            return {};
        },
        "");
}

/// A number (as strtod reads it) for which `rule` holds; `needs` completes "needs ...".
CLI::Validator Number(std::string needs, std::function<bool(double)> rule) {
    // Both arguments are moved into the validator because it is called during parsing, long after
    // this function has returned.
    return CLI::Validator(
        [needs = std::move(needs), rule = std::move(rule)](std::string& text) -> std::string {
            char* end = nullptr;
            double value = std::strtod(text.c_str(), &end);
            // strtod also reads "inf" and "nan" and turns "1e400" into infinity, so `rule` has to
            // refuse those itself. The test of `*end` catches trailing text, as in "5s".
            if (text.empty() || *end != '\0' || !rule(value)) return "needs " + needs + ", got '" + text + "'";
            return {};
        },
        "");
}

/// An address the remote configuration client can open.
CLI::Validator ServiceUrl() {
    return CLI::Validator(
        [](std::string& text) -> std::string {
            std::string why;
            // The parser of the address supplies the reason, and the text as given is added to it.
            if (!kit::ParseServiceAddress(text, &why)) return why + ", got '" + text + "'";
            return {};
        },
        "");
}

const auto kNonNegative = [](double d) { return d >= 0 && std::isfinite(d); };  // false for NaN too
// A run of at most a year: anything longer is a typo, and infinity never ends.
constexpr double kLongestRun = 365.0 * 24 * 3600;
// Needs no separate test for finite values: infinity is above the limit of 31,536,000 s, and NaN
// fails the first comparison.
const auto kDuration = [](double d) { return d > 0 && d <= kLongestRun; };

/// A whole number that fits T and is at least `lowest`.
template <class T>
CLI::Validator WholeNumberFrom(T lowest) {
    // As with WholeNumber, the rewritten text needs `->transform(...)`. With a signed T and
    // `lowest` 0, "-1" is read without error and then refused by the comparison, so the message
    // can name the lower limit.
    return CLI::Validator(
        [lowest](std::string& text) -> std::string {
            T value{};
            auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
            if (text.empty() || ec != std::errc() || end != text.data() + text.size() || value < lowest)
                return "needs a whole number from " + std::to_string(lowest) + " that fits, got '" + text + "'";
            text = std::to_string(value);
            return {};
        },
        "");
}

/// Text that saved progress can use as a key: not empty, no leading or trailing spaces.
CLI::Validator KeyText() {
    return CLI::Validator(
        [](std::string& text) -> std::string {
            if (text.empty()) return "needs a key that is not empty";
            // isspace is undefined for negative values, which a plain char outside ASCII may have,
            // hence the casts. front() and back() need the test for empty text before them. Spaces
            // inside a key are accepted.
            if (std::isspace(static_cast<unsigned char>(text.front())) || std::isspace(static_cast<unsigned char>(text.back())))
                return "needs a key without leading or trailing spaces, got '" + text + "'";
            return {};
        },
        "");
}

/// The whole parser, bound to `o`.
std::unique_ptr<CLI::App> MakeParser(Options& o) {
    // The options hold references to fields of `o`, filled while parsing. `o` must stay alive and
    // in place for as long as the parser is used.
    auto app = std::make_unique<CLI::App>("Tether: a superhero in a city of pedestrians, traffic and police.", "tether");
    // Options of the program stay usable after a subcommand: `tether prefs list --data-dir DIR`.
    app->fallthrough();
    app->add_flag("--headless", o.headless, "no window and no sound");
    app->add_option("--seconds", o.seconds, "stop after S seconds of real (unscaled) game time")
        ->type_name("S")
        ->check(Number("a number of seconds above 0 and at most a year", kDuration));
    // Zero frames is accepted here, while --seconds has to be above 0.
    app->add_option("--frames", o.frames, "stop after N frames")->type_name("N")->transform(WholeNumberFrom<long long>(0));
    // Below 1e-5 s a frame no longer moves a float clock that has run for hours.
    app->add_option("--frame-time", o.frameTime, "headless frame time in seconds, in [0.00001, 1] (default 1/60)")
        ->type_name("S")
        ->check(Number("a number in [0.00001, 1] seconds", [](double d) { return d >= 1e-5 && d <= 1; }));
    app->add_option("--scene", o.scene, "start in this scene (build index or name)")
        ->type_name("N|NAME")
        ->check(CLI::Validator(
            [](std::string& text) -> std::string {
                if (text.empty()) return "needs a build index or a scene name";
                // Text with anything but digits in it is taken as a scene name, so "2b" and "-1"
                // pass here. Digits alone are a build index and must fit an int: "2" passes,
                // twenty nines do not.
                if (text.find_first_not_of("0123456789") != std::string::npos) return {};
                int index = 0;
                auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), index);
                if (ec != std::errc() || end != text.data() + text.size())
                    return "needs a build index that fits, got '" + text + "'";
                return {};
            },
            ""));
    // The pointer is kept so that --loop can name this option as the one it depends on.
    CLI::Option* input = app->add_option("--input", o.input, "scripted input timeline (JSON)")->type_name("FILE");
    app->add_flag("--loop", o.loop, "play the --input timeline again whenever it ends (needs --seconds or --frames)")
        ->needs(input);
    app->add_option("--seed", o.seed, "fixed random seed")->type_name("N")->transform(WholeNumber<unsigned long long>());
    app->add_option("--data-dir", o.dataDir, "saved progress, analytics and logs")->type_name("DIR");
    app->add_option("--content", o.contentDir, "load content from this folder")->type_name("DIR");
    app->add_option("--remote-config", o.remoteConfig,
                    "remote configuration service address (http:// or https://; default $TETHER_REMOTE_CONFIG)")
        ->type_name("URL")
        ->check(ServiceUrl());
    app->add_option("--report", o.report, "write a JSON report at exit")->type_name("FILE");
    app->add_option("--log", o.log, "copy of the engine log")->type_name("FILE");
    CLI::Option* screenshot =
        app->add_option("--screenshot", o.screenshot, "render offscreen (no display needed) and save a PNG")
            ->type_name("FILE");
    // Zero is allowed, unlike for --seconds, so the rule is kNonNegative plus the upper limit
    // instead of kDuration.
    app->add_option("--at", o.screenshotAt, "when to take the screenshot (seconds of unscaled time)")
        ->type_name("S")
        ->check(Number("a number of seconds from 0 to a year", [](double d) { return kNonNegative(d) && d <= kLongestRun; }))
        ->needs(screenshot);
    app->add_flag("--validate", o.validate, "load every scene and template, report the first fault, and exit");
    app->add_flag("--verbose", o.verbose, "print debug lines of the log");
    app->set_version_flag("--version", std::string("tether ") + TETHER_VERSION, "print the version and exit");

    // `get` and `set` store their key in the same field, so the caller reads `prefsKey` whichever
    // of them was given. No subcommand is marked as required here; ParseCommandLine checks for a
    // bare `tether prefs`.
    CLI::App* prefs = app->add_subcommand("prefs", "read and write the saved progress of --data-dir (see tether prefs --help)");
    prefs->add_subcommand("list", "print every saved key and its value");
    CLI::App* get = prefs->add_subcommand("get", "print one saved value");
    get->add_option("KEY", o.prefsKey, "the saved key")->required()->check(KeyText());
    CLI::App* set = prefs->add_subcommand("set", "save a value");
    set->add_option("KEY", o.prefsKey, "the saved key")->required()->check(KeyText());
    set->add_option("VALUE", o.prefsValue, "a 32-bit whole number")->required()->transform(WholeNumber<std::int32_t>());
    // Set last: subcommands copy their parent's footer when they are added.
    app->footer(
        "Examples:\n"
        "  tether                               play in a window\n"
        "  tether --headless --seconds 30       run without window or sound, print a summary\n"
        "  tether --screenshot shot.png --at 2  render offscreen and save a PNG\n"
        "  tether prefs set TotalCoins 5        change saved progress\n"
        "\n"
        "Controls (keyboard and mouse / gamepad; the on-screen stick and buttons take mouse drags and touch):\n"
        "  move          W A S D or arrows / left stick      walk   hold Left Shift (half stick)\n"
        "  punch, kick   J, K / X, Y                         jump   Space / A\n"
        "  web throw     T / right shoulder                  swing  G / left shoulder\n"
        "  pull          F / B                               drop   X / d-pad down\n"
        "  cover         Q, or move away to leave it         crouch C\n"
        "  fire, aim     left, right mouse / right, left trigger   reload R / right stick press\n"
        "  weapon        E, Z or the wheel / d-pad right, left\n"
        "  camera        hold the middle mouse button and move the mouse\n"
        "  pause         Esc or P / Start                    next line  Return\n"
        "  window        F1 object browser, F11 fullscreen");
    return app;
}

std::string OneLine(std::string s) {
    // Parser messages may span lines, and a usage error is reported as one; each line break
    // becomes a space.
    for (char& c : s)
        if (c == '\n') c = ' ';
    return s;
}

}  // namespace

Options ParseCommandLine(int argc, const char* const* argv) {
    Options o;
    std::unique_ptr<CLI::App> app = MakeParser(o);
    try {
        // CLI11 reports help and version requests as exceptions derived from ParseError. Their
        // handlers have to come before the general one, or `--help` would end as a usage error.
        app->parse(argc, argv);
    } catch (const CLI::CallForHelp&) {
        o.help = true;
        o.helpText = app->help();  // the help of the subcommand that was asked, if one was
        return o;
    } catch (const CLI::CallForVersion& e) {
        o.help = true;
        // The exception's text is the version string itself, without a line break.
        o.helpText = std::string(e.what()) + "\n";
        return o;
    } catch (const CLI::ParseError& e) {
        throw UsageError{OneLine(e.what())};
    }
    // `needs` can demand one given option but not either of two, so this rule waits until parsing
    // is done. Help and version requests have returned by now and are not held to it.
    if (o.loop && !o.seconds && !o.frames) throw UsageError{"--loop needs --seconds or --frames, or it would never end"};
    // The lookup finds the declared subcommand whether or not it was used; parsed() tells which.
    CLI::App* prefs = app->get_subcommand("prefs");
    o.prefs = prefs->parsed();
    if (o.prefs) {
        for (const char* command : {"list", "get", "set"})
            if (prefs->get_subcommand(command)->parsed()) o.prefsCommand = command;
        // Reached by `tether prefs` alone, which the parser itself accepts.
        if (o.prefsCommand.empty()) throw UsageError{"prefs takes: list | get KEY | set KEY VALUE"};
    }
    return o;
}

std::string UsageText() {
    Options o;
    return MakeParser(o)->help();
}

std::vector<std::string> KnownNames() {
    Options o;
    std::unique_ptr<CLI::App> app = MakeParser(o);
    std::vector<std::string> names;
    // A std::function, because the lambda has to call itself for nested commands. `path` collects
    // the commands on the way down, so the key of `get` is listed as "prefs get KEY", after
    // "prefs" and "prefs get".
    std::function<void(const CLI::App&, const std::string&)> walk = [&](const CLI::App& command,
                                                                         const std::string& path) {
        for (const CLI::Option* option : command.get_options()) names.push_back(path + option->get_name());
        // The filter that accepts everything is needed: without one CLI11 returns just the
        // subcommands that were parsed, and here nothing has been parsed.
        for (const CLI::App* sub : command.get_subcommands([](const CLI::App*) { return true; })) {
            names.push_back(path + sub->get_name());
            walk(*sub, path + sub->get_name() + " ");
        }
    };
    walk(*app, "");
    return names;
}

}  // namespace tether
