#pragma once
// The game in a window, and screenshots offscreen: a render window whose renderer and interface
// layer are attached to the session's render system, with SDL's events fed to the input layer.

#include "app/command_line.h"
#include "app/session.h"

namespace tether {

/// The session settings the command line asks for.
SessionSettings SettingsFor(const Options& options, const char* argv0, bool headless);
/// Writes --report, when asked for.
void WriteReport(Session& session, const Options& options);
/// True when DISPLAY or WAYLAND_DISPLAY names a display.
bool HasDisplay();

/// Plays in a window until it is closed, the game quits, or --seconds / --frames run out.
/// F1 shows the object browser, F11 switches fullscreen. Returns the exit code.
int RunWindowed(const Options& options, const char* argv0);
/// Runs the session in fixed steps of --frame-time to --at seconds (default 2) of unscaled time,
/// renders that frame offscreen and writes the --screenshot PNG. Returns the exit code (2, with one
/// line on stderr, when no GL context can be made).
int RunScreenshot(const Options& options, const char* argv0);

}  // namespace tether
