/*
 * Opens an SDL window with a GL context, then presents frames and drains events for it. The
 * constructor settles the video driver first, then tries two context kinds in order of preference
 * and keeps the first that works. Swap paces frames itself when the display does not, measuring
 * from the previous presentation. The cached sizes are read again after creation, after a
 * fullscreen switch and on resize events, so the getters never query SDL.
 */
#include "engine/render/render_window.h"

#include <SDL.h>

#include <cstdlib>
#include <thread>

#include "engine/log/log.h"
#include "engine/render/gl_api.h"
#include "engine/render/render_error.h"

namespace engine {

namespace {

// A variable that is set but empty counts as no display.
bool HasDisplay() {
    const char* x = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    return (x && *x) || (wayland && *wayland);
}

struct ContextRequest {
    bool Es;
    int Major, Minor;
};

}  // namespace

RenderWindow::RenderWindow(const WindowOptions& options) : m_FrameCap(options.FrameCap) {
    const char* driverEnv = std::getenv("SDL_VIDEODRIVER");
    // Must come before SDL starts its video subsystem, which reads the variable then. Without a
    // display, a driver already named in the environment is kept; an explicit offscreen request
    // overwrites it.
    if (options.Offscreen || (!HasDisplay() && !(driverEnv && *driverEnv)))
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
        throw RenderError(std::string("RenderWindow: SDL video does not start: ") + SDL_GetError());
    // Asks SDL which driver it really chose, as the environment can select offscreen without the
    // option.
    const char* driver = SDL_GetCurrentVideoDriver();
    m_Offscreen = driver && std::string(driver) == "offscreen";

    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_ALLOW_HIGHDPI;
    if (options.Resizable) flags |= SDL_WINDOW_RESIZABLE;
    if (options.Fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;

    const ContextRequest desktop{false, 3, 3}, es{true, 3, 0};
    const ContextRequest order[2] = {options.PreferEs ? es : desktop, options.PreferEs ? desktop : es};
    std::string failures;
    for (const ContextRequest& request : order) {
        // SDL applies these attributes when it creates the window, so each attempt sets them
        // afresh and makes a new window instead of reusing the last.
        SDL_GL_ResetAttributes();
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK,
                            request.Es ? SDL_GL_CONTEXT_PROFILE_ES : SDL_GL_CONTEXT_PROFILE_CORE);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, request.Major);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, request.Minor);
        SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
        SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
        SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
        SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
        SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
        m_Window = SDL_CreateWindow(options.Title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                    options.Width, options.Height, flags);
        if (!m_Window) {
            failures += std::string(failures.empty() ? "" : "; ") + "window: " + SDL_GetError();
            continue;
        }
        m_Context = SDL_GL_CreateContext(m_Window);
        if (m_Context) {
            m_Es = request.Es;
            break;
        }
        // The error text is read before the window is destroyed, since later SDL calls may replace
        // it.
        failures += std::string(failures.empty() ? "" : "; ") + (request.Es ? "ES 3.0: " : "3.3 core: ") + SDL_GetError();
        SDL_DestroyWindow(m_Window);
        m_Window = nullptr;
    }
    if (!m_Context) {
        // A constructor that throws never reaches its destructor, so the subsystem is released
        // here.
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        throw RenderError("RenderWindow: no OpenGL 3.3 core or ES 3.0 context with video driver '" +
                          std::string(driver ? driver : "none") + "' (" + failures + ")");
    }
    SDL_GL_MakeCurrent(m_Window, m_Context);
    // Offscreen surfaces have nothing to wait for, so they never count as synchronised.
    m_VSync = options.VSync && !m_Offscreen && SDL_GL_SetSwapInterval(1) == 0;
    if (!options.VSync) SDL_GL_SetSwapInterval(0);
    m_Fullscreen = options.Fullscreen;
    RefreshSize();
    m_Description = std::string(reinterpret_cast<const char*>(glGetString(GL_VERSION))) + " / " +
                    reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    m_LastSwap = std::chrono::steady_clock::now();
    Log().info("Render window {}x{} ({}{}): {}", m_DrawableWidth, m_DrawableHeight, m_Offscreen ? "offscreen" : driver,
               m_VSync ? ", vsync" : "", m_Description);
}

RenderWindow::~RenderWindow() {
    // The context goes before the window it was made for.
    if (m_Context) SDL_GL_DeleteContext(static_cast<SDL_GLContext>(m_Context));
    if (m_Window) SDL_DestroyWindow(m_Window);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

void RenderWindow::RefreshSize() {
    SDL_GetWindowSize(m_Window, &m_Width, &m_Height);
    SDL_GL_GetDrawableSize(m_Window, &m_DrawableWidth, &m_DrawableHeight);
}

void RenderWindow::SetFullscreen(bool fullscreen) {
    // On failure the recorded state stays as it was, so the next toggle asks for the same mode
    // again.
    if (SDL_SetWindowFullscreen(m_Window, fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0) {
        Log().warn("Fullscreen switch failed: {}", SDL_GetError());
        return;
    }
    m_Fullscreen = fullscreen;
    RefreshSize();
}

void RenderWindow::Swap() {
    SDL_GL_SwapWindow(m_Window);
    auto now = std::chrono::steady_clock::now();
    if (!m_VSync && m_FrameCap > 0) {
        // A cap of 60 gives about 16.7 ms: after a swap at 100 ms the next is due at 116.7, so
        // arriving at 110 sleeps 6.7 ms. The check above keeps zero out of the division.
        auto frame = std::chrono::duration_cast<std::chrono::steady_clock::duration>(
            std::chrono::duration<double>(1.0 / m_FrameCap));
        auto due = m_LastSwap + frame;
        if (now < due) {
            std::this_thread::sleep_until(due);
            // Stores the due time, not the wake-up time, so oversleeping does not add up over
            // frames.
            m_LastSwap = due;
        } else {
            // Late: count afresh instead of rushing to catch up.
            m_LastSwap = now;
        }
    } else {
        m_LastSwap = now;
    }
}

int RenderWindow::PumpEvents(const std::function<void(const SDL_Event&)>& handler) {
    SDL_Event event;
    int count = 0;
    while (SDL_PollEvent(&event)) {
        ++count;
        // Quit and size are recorded before the handler runs, so it already sees the new values.
        if (event.type == SDL_QUIT) m_QuitRequested = true;
        if (event.type == SDL_WINDOWEVENT &&
            (event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED || event.window.event == SDL_WINDOWEVENT_RESIZED))
            RefreshSize();
        if (handler) handler(event);
    }
    return count;
}

}  // namespace engine
