/*
 * Runs the game either in an interactive window or just long enough to save one picture. Both
 * paths build a Session, attach a renderer and an interface layer to its render system for a
 * limited scope, and advance it with Tick, which does the drawing while they are attached. The
 * windowed path feeds in pumped input and real elapsed time, the screenshot path a constant step.
 * Both then write the optional report and print a closing summary. The window is created before
 * the renderer and interface layer that use it, and outlives them.
 */
#include "app/window_loop.h"

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/render/object_browser.h"
#include "engine/ui/ui_components.h"
#include "engine/ui/ui_system.h"
#include "engine/render/imgui_layer.h"
#include "engine/render/render_error.h"
#include "engine/render/render_system.h"
#include "engine/render/render_window.h"
#include "engine/render/renderer.h"
#include "engine/render/screenshot.h"
#include "engine/render/window_input.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

namespace tether {

namespace {

// Mesa's software GL keeps allocations from its JIT code for the life of the process, with no
// symbols to suppress them by: under the leak checker a GL run would end with exit 1 for the
// driver's memory. Headless runs and the tests keep the leak check.
void IgnoreGlDriverLeaks() {
#if defined(__SANITIZE_ADDRESS__)
    // Nothing turns the check back on, so later allocations on this thread go unreported, the
    // game's own included. Both run functions therefore call this first, before a window exists.
    __lsan_disable();
#endif
}

constexpr double kDefaultScreenshotAt = 2.0;  // [s]

// Keeps the render system pointing at the renderer only while both exist.
class Attachment {
public:
    Attachment(engine::RenderSystem& system, engine::Renderer& renderer, engine::ImGuiLayer* ui) : m_System(system) {
        m_System.Attach(&renderer, ui);
    }
    ~Attachment() {
        m_System.Detach();
        // The overlay callback can capture locals of the run function by reference, so it must not
        // stay in a system that outlives them.
        m_System.Overlay = nullptr;
    }
    Attachment(const Attachment&) = delete;
    Attachment& operator=(const Attachment&) = delete;

private:
    // Not owned: the system belongs to the session's world, so the Session must be declared before
    // the Attachment.
    engine::RenderSystem& m_System;
};

engine::RenderSystem& RenderSystemOf(Session& session) {
    return session.World().GetOrAddSystem<engine::RenderSystem>();
}

// Offscreen first (no display needed, same pixels); a real window on the display otherwise.
std::unique_ptr<engine::RenderWindow> OpenScreenshotWindow() {
    engine::WindowOptions options;
    options.Offscreen = true;
    options.Resizable = false;
    options.VSync = false;
    options.FrameCap = 0;
    const char* driver = std::getenv("SDL_VIDEODRIVER");
    // Copied at once, because the pointer from getenv need not survive a later change to the
    // environment.
    const std::optional<std::string> savedDriver = driver ? std::optional<std::string>(driver) : std::nullopt;
    std::string offscreenError;
    try {
        return std::make_unique<engine::RenderWindow>(options);
    } catch (const engine::RenderError& e) {
        // Kept instead of printed, so that a failure of both attempts still gives a single line.
        offscreenError = e.what();
    }
    std::string displayError;
    if (HasDisplay()) {
        // Puts the caller's driver back for the second attempt. A saved "x11" is set again, while
        // "offscreen" or no value clears the variable and leaves the choice to SDL; keeping
        // "offscreen" would repeat the attempt that just failed.
        if (savedDriver && *savedDriver != "offscreen") setenv("SDL_VIDEODRIVER", savedDriver->c_str(), 1);
        else unsetenv("SDL_VIDEODRIVER");
        options.Offscreen = false;
        try {
            return std::make_unique<engine::RenderWindow>(options);
        } catch (const engine::RenderError& e) {
            displayError = e.what();
        }
    }
    std::cerr << "tether: cannot take a screenshot: no GL context offscreen (" << offscreenError << ")"
              << (displayError.empty() ? " and no display to try" : " nor on the display (" + displayError + ")")
              << "\n";
    return nullptr;
}

}  // namespace

SessionSettings SettingsFor(const Options& o, const char* argv0, bool headless) {
    SessionSettings s;
    s.contentDir = FindContentDir(o.contentDir, argv0);
    s.dataDir = FindDataDir(o.dataDir);
    s.seed = o.seed;
    s.scene = o.scene;
    s.inputFile = o.input;
    s.remoteConfig = o.remoteConfig;
    s.headless = headless;
    return s;
}

void WriteReport(Session& session, const Options& o) {
    if (!o.report) return;
    std::ofstream out(*o.report);
    // The exception is not caught in the run functions, so a failed report also skips their
    // closing summary.
    if (!out) throw std::runtime_error("cannot write the report " + *o.report);
    out << session.Report().dump(2) << "\n";
    // A full disk shows only when the buffer goes out.
    out.flush();
    if (!out) throw std::runtime_error("cannot write the report " + *o.report + " (the write failed)");
}

bool HasDisplay() {
    const char* x = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    // A variable that is set but empty counts as absent.
    return (x && *x) || (wayland && *wayland);
}

int RunWindowed(const Options& o, const char* argv0) {
    IgnoreGlDriverLeaks();
    // Checked before the Session is built, so a refusal loads nothing.
    if (!HasDisplay()) {
        std::cerr << "tether: no display to open a window on (DISPLAY and WAYLAND_DISPLAY are unset); "
                     "use --headless, or --screenshot FILE\n";
        return 2;
    }
    Session session(SettingsFor(o, argv0, false));
    std::unique_ptr<engine::RenderWindow> window;
    try {
        window = std::make_unique<engine::RenderWindow>(engine::WindowOptions{});
    } catch (const engine::RenderError& e) {
        std::cerr << "tether: cannot open the game window: " << e.what() << "\n";
        return 2;
    }
    engine::Renderer renderer(*window);
    engine::ImGuiOptions uiOptions;
    engine::ImGuiLayer ui(*window, uiOptions);
    engine::RenderSystem& render = RenderSystemOf(session);
    Attachment attached(render, renderer, &ui);
    engine::ObjectBrowser browser;
    render.Overlay = [&browser](engine::World& world) { browser.Draw(world); };
    engine::WindowInput input(*window, session.Input().Keyboard(), &ui, &session.Input().Gamepad());
    // Reserved keys come back in frame.Reserved, where the loop below acts on them; a new shortcut
    // needs both places.
    input.Reserve("F1");
    input.Reserve("F11");
    input.SetTouchHandler([&session](std::int64_t finger, float x, float y, bool down) {
        // The interface system is looked up per event, and a world without one simply drops the
        // touch.
        if (auto* interface = session.World().GetSystem<engine::UISystem>()) interface->Touch(finger, x, y, down);
    });
    input.SetPointerFilter([&session](float x, float y) {
        const auto* interface = session.World().GetSystem<engine::UISystem>();
        return interface && interface->ControlAt(x, y);
    });

    // One tick per shown frame, of the real time since the last one; the window's vsync or frame
    // cap sets the pace and the world caps a long stall.
    auto last = std::chrono::steady_clock::now();
    while (!session.QuitRequested()) {
        if (o.frames && session.Frames() >= *o.frames) break;
        // The tolerance absorbs rounding in the summed time: with a limit of 1 s, 0.9999999999
        // already stops instead of running one more frame.
        if (o.seconds && session.Elapsed() + 1e-9 >= *o.seconds) break;
        engine::WindowFrame frame = input.Pump();
        if (frame.Quit) break;
        for (const std::string& key : frame.Reserved) {
            if (key == "F1") browser.Open = !browser.Open;
            else if (key == "F11") window->ToggleFullscreen();
        }
        // Refreshed before each tick, so a resize or the fullscreen switch above applies to the
        // frame about to be drawn.
        render.SetViewportSize(window->DrawableWidth(), window->DrawableHeight());
        const auto now = std::chrono::steady_clock::now();
        const float dt = std::chrono::duration<float>(now - last).count();
        last = now;
        session.Tick(dt);
        // Comes after Tick, which has drawn the frame through the attached renderer.
        window->Swap();
    }
    WriteReport(session, o);
    std::cout << session.Summary() << std::endl;
    return 0;
}

// Callers must have set o.screenshot, since it is dereferenced below. A quit request during the
// skipped steps ends them early, but one frame is still drawn and saved.
int RunScreenshot(const Options& o, const char* argv0) {
    IgnoreGlDriverLeaks();
    std::unique_ptr<engine::RenderWindow> window = OpenScreenshotWindow();
    if (!window) return 2;
    Session session(SettingsFor(o, argv0, true));
    engine::RenderSystem& render = RenderSystemOf(session);
    render.SetViewportSize(window->DrawableWidth(), window->DrawableHeight());
    const float dt = static_cast<float>(o.frameTime);
    // With at = 0.5 and dt = 0.125 the loop below stops at 0.375, and the drawn tick lands on 0.5.
    // At least one tick runs, even when at is smaller than dt.
    const double at = o.screenshotAt.value_or(kDefaultScreenshotAt);
    // Frames before the picture need no drawing; the last one is drawn and kept.
    while (!session.QuitRequested() && session.Elapsed() + dt < at - 1e-9) session.Tick(dt);

    engine::Renderer renderer(*window);
    engine::ImGuiOptions uiOptions;
    // Gives the interface layer the same step as the session, independent of real time.
    uiOptions.FixedDeltaTime = dt;
    engine::ImGuiLayer ui(*window, uiOptions);
    engine::PixelImage image;
    {
        Attachment attached(render, renderer, &ui);
        session.Tick(dt);
        // Read straight after the tick and without a swap, since a swap may leave the back buffer
        // undefined.
        image = engine::ReadFramebuffer(window->DrawableWidth(), window->DrawableHeight());
    }
    engine::WritePng(*o.screenshot, image);
    WriteReport(session, o);
    std::cout << "tether: screenshot " << *o.screenshot << " (" << image.Width << "x" << image.Height << ") at "
              << session.Elapsed() << " s, scene " << session.World().ActiveSceneBuildIndex() << " '"
              << session.World().ActiveSceneName() << "'" << std::endl;
    return 0;
}

}  // namespace tether
