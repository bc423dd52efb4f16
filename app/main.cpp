// tether: the game's executable.

#include <cstdio>
#include <fstream>
#include <iostream>

#include "app/command_line.h"
#include "app/content_check.h"
#include "app/session.h"
#include "game/setup.h"
#include "app/window_loop.h"
#include "engine/input/input_error.h"
#include "engine/log/log.h"
#include "engine/storage/database.h"
#include "engine/storage/prefs_store.h"

namespace {

// Serves the prefs command without starting a session. Returns 0 when the command is done and 1
// for a "get" of an unset key; storage failures leave as exceptions for main to turn into a
// status.
int RunPrefs(const tether::Options& o) {
    engine::Database db(tether::FindDataDir(o.dataDir));
    // Beside a running game the command may wait a few seconds for the file.
    db.SetBusyWait(5000);
    engine::PrefsStore prefs(db);
    if (o.prefsCommand == "list") {
        for (const auto& e : prefs.Entries()) std::cout << e.Key << " " << e.Value << "\n";
        return 0;
    }
    if (o.prefsCommand == "get") {
        // Asked before reading, so a missing key gives a message on stderr and never a number on
        // stdout.
        if (!prefs.HasKey(o.prefsKey)) {
            std::cerr << "tether: " << o.prefsKey << " is not set\n";
            return 1;
        }
        std::cout << prefs.GetInt(o.prefsKey) << "\n";
        return 0;
    }
    // Any command other than "list" and "get" ends up here and writes.
    prefs.SetInt(o.prefsKey, o.prefsValue);
    // A false Flush must not pass as success: the throw reaches main's StorageError handler and
    // the process exits with 2.
    if (!prefs.Flush(5000)) throw engine::StorageError("Data file " + db.FilePath().string() + " is held by another writer; " + o.prefsKey + " was not written");
    return 0;
}

int RunHeadless(const tether::Options& o, const char* argv0) {
    tether::Session session(tether::SettingsFor(o, argv0, true));
    // The same step goes into each Tick whatever the wall clock says, so the loop runs as fast as
    // the machine allows.
    const float dt = static_cast<float>(o.frameTime);
    // Without --seconds or --frames a headless run stops when its timeline ends, or after 30 s.
    double limit = o.seconds ? *o.seconds : (o.frames ? 1e18 : 30.0);
    // A timeline ending at 8.0 s gives a limit of 8.5 s; an explicit --seconds or --frames keeps
    // its own limit.
    if (!o.seconds && !o.frames && session.Input().Timeline())
        limit = session.Input().Timeline()->Timeline().EndTime() + 0.5;
    while (!session.QuitRequested()) {
        // Tested before the tick, so a count of 0 runs no frame. With --seconds also given,
        // whichever is reached first ends the run.
        if (o.frames && session.Frames() >= *o.frames) break;
        // The margin absorbs rounding in the summed time: 0.9999999999 against a limit of 1.0
        // stops here instead of running one frame more.
        if (session.Elapsed() + 1e-9 >= limit) break;
        // A restart leaves limit as computed before the loop.
        if (o.loop && session.Input().Timeline() && session.Input().Timeline()->Finished()) session.RestartTimeline();
        session.Tick(dt);
    }
    tether::WriteReport(session, o);
    std::cout << session.Summary() << std::endl;
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    tether::Options o;
    try {
        o = tether::ParseCommandLine(argc, argv);
    } catch (const tether::UsageError& e) {
        std::cerr << "tether: " << e.message << " (see tether --help)\n";
        return 2;
    }
    if (o.help) {
        std::cout << o.helpText;
        return 0;
    }
    engine::SetConsoleLogLevel(o.verbose ? spdlog::level::debug : spdlog::level::warn);
    try {
        if (o.log) engine::AddLogFile(*o.log);
        // Placed before the content check, so prefs can be read and written even when the content
        // would be refused.
        if (o.prefs) return RunPrefs(o);
        // A run reads the same files as --validate and refuses the same faults before its first
        // frame: nothing is half-loaded, and a scene reached later cannot fail mid-play.
        tether::CheckContent(tether::FindContentDir(o.contentDir, argv[0]), o.input);
        if (o.validate) {
            std::cout << "tether: content is valid\n";
            return 0;
        }
        int code = 0;
        if (o.screenshot) code = tether::RunScreenshot(o, argv[0]);
        else if (!o.headless) code = tether::RunWindowed(o, argv[0]);
        else code = RunHeadless(o, argv[0]);
        // A log fault turns a result of 0 into 1, while a non-zero code from the run is kept.
        if (std::string fault = engine::LogFileFault(); !fault.empty()) {
            std::cerr << "tether: " << fault << "\n";
            return code ? code : 1;
        }
        return code;
    } catch (const engine::InputError& e) {
        std::cerr << "tether: input error: " << e.what() << "\n";
        return 2;
    } catch (const engine::LoadError& e) {
        // Scenes, templates and the settings files alike.
        std::cerr << "tether: content error: " << e.what() << "\n";
        return 2;
    } catch (const engine::StorageError& e) {
        std::cerr << "tether: storage error: " << e.what() << "\n";
        // Handlers are tried in order, so the general one below stays last; earlier, it would turn
        // the 2 of any type derived from it into 1.
        return 2;
    } catch (const std::exception& e) {
        std::cerr << "tether: " << e.what() << "\n";
        return 1;
    }
}
