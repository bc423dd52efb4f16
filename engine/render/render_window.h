#pragma once
// The game's window and its GL context: a real window when there is a display, or SDL's
// offscreen video driver (EGL, no display needed) for screenshots and headless checks.
// The context is OpenGL 3.3 core, or OpenGL ES 3.0 where only that is offered.

#include <chrono>
#include <functional>
#include <string>

union SDL_Event;
struct SDL_Window;

namespace engine {

struct WindowOptions {
    int Width = 1280;                  ///< [pixels]
    int Height = 720;                  ///< [pixels]
    std::string Title = "Tether";
    bool Offscreen = false;            ///< Use the offscreen driver even with a display
    bool Fullscreen = false;           ///< Start in desktop fullscreen
    bool Resizable = true;
    bool VSync = true;                 ///< Ask for vsync; the frame cap applies when it is not given
    int FrameCap = 60;                 ///< Highest frame rate without vsync [frames/s]; 0 = no cap
    bool PreferEs = false;             ///< Try OpenGL ES 3.0 before desktop 3.3 core
};

class RenderWindow {
public:
    /// Opens the window and makes its context current. Sets SDL_VIDEODRIVER=offscreen when asked
    /// for offscreen or when neither DISPLAY nor WAYLAND_DISPLAY is set. Throws RenderError (one
    /// line) when no GL 3.3 core or ES 3.0 context can be made.
    explicit RenderWindow(const WindowOptions& options = {});
    ~RenderWindow();
    RenderWindow(const RenderWindow&) = delete;
    RenderWindow& operator=(const RenderWindow&) = delete;

    /// Window size in screen coordinates (mouse positions use these).
    int Width() const { return m_Width; }
    int Height() const { return m_Height; }
    /// Back buffer size [pixels]; differs from Width/Height on high-density screens.
    int DrawableWidth() const { return m_DrawableWidth; }
    int DrawableHeight() const { return m_DrawableHeight; }

    bool IsOffscreen() const { return m_Offscreen; }
    /// True for an OpenGL ES context.
    bool IsEs() const { return m_Es; }
    /// "#version 300 es" or "#version 330 core", to start shaders (ImGui's included) with.
    const char* GlslVersionLine() const { return m_Es ? "#version 300 es" : "#version 330 core"; }
    /// GL_VERSION and GL_RENDERER of the context, for the log.
    const std::string& GlDescription() const { return m_Description; }

    /// Switches desktop fullscreen on or off.
    void SetFullscreen(bool fullscreen);
    void ToggleFullscreen() { SetFullscreen(!m_Fullscreen); }

    bool HasVSync() const { return m_VSync; }
    /// Highest frame rate when there is no vsync [frames/s]; 0 = no cap.
    void SetFrameCap(int framesPerSecond) { m_FrameCap = framesPerSecond; }

    /// Presents the back buffer; without vsync, waits out the rest of the capped frame.
    void Swap();

    /// Hands every pending SDL event to handler (which may be empty) after noting resizes and
    /// quit requests. Returns the number of events.
    int PumpEvents(const std::function<void(const SDL_Event&)>& handler);
    /// True once the user closed the window (or SDL_QUIT arrived).
    bool QuitRequested() const { return m_QuitRequested; }

    /// For the input and interface layers that talk to SDL directly.
    SDL_Window* NativeWindow() const { return m_Window; }
    void* NativeContext() const { return m_Context; }

private:
    void RefreshSize();

    SDL_Window* m_Window = nullptr;
    void* m_Context = nullptr;
    int m_Width = 0, m_Height = 0, m_DrawableWidth = 0, m_DrawableHeight = 0;
    bool m_Offscreen = false;
    bool m_Es = false;
    bool m_Fullscreen = false;
    bool m_VSync = false;
    bool m_QuitRequested = false;
    int m_FrameCap = 60;
    std::string m_Description;
    std::chrono::steady_clock::time_point m_LastSwap;
};

}  // namespace engine
