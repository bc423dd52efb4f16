#pragma once
// Dear ImGui on the game's window: context, SDL and OpenGL backends with the shader version
// the context needs, per-frame wrappers, and scripted clicks for tests and screenshots.

#include <string>

#include "engine/math/vector.h"

union SDL_Event;

namespace engine {

class RenderWindow;

struct ImGuiOptions {
    float FixedDeltaTime = 0.0f;  ///< Frame time ImGui sees [s]; 0 = the real one. Fix it for repeatable screenshots
    std::string FontFile;         ///< TrueType font; empty = ImGui's built-in font
    float FontSize = 18.0f;       ///< [pixels], for FontFile
    /// The game interface's TrueType face, added after the font above (which the inspector keeps);
    /// empty or unreadable = the interface draws with that font too.
    std::string InterfaceFontFile;
    float InterfaceFontSize = 64.0f;  ///< [pixels] it is rasterised at; texts scale it down
};

/// A bold TrueType face of the system's fonts for the game interface; "" when none is installed.
std::string FindInterfaceFont();

/// Only one may exist at a time (ImGui's backends are global).
class ImGuiLayer {
public:
    /// Creates the context and backends on the window's (current) GL context. No ini file is written.
    explicit ImGuiLayer(RenderWindow& window, const ImGuiOptions& options = {});
    ~ImGuiLayer();
    ImGuiLayer(const ImGuiLayer&) = delete;
    ImGuiLayer& operator=(const ImGuiLayer&) = delete;

    /// Feeds one SDL event; true when ImGui wants the mouse or keyboard it carries.
    bool ProcessEvent(const SDL_Event& event);
    /// Starts an interface frame: backends, the fixed frame time, a pending scripted click.
    void NewFrame();
    /// Ends the frame and draws it over whatever is in the framebuffer.
    void Render();

    /// Frame time ImGui sees [s]; 0 = the real one.
    void SetFixedDeltaTime(float seconds) { m_FixedDeltaTime = seconds; }
    /// Clicks the left button at a point in window coordinates [pixels from the top-left] over the
    /// next frames: hover, press, release, then the mouse leaves the window.
    void InjectClick(const Vector2& point);
    /// True while a scripted click is still being played.
    bool IsClickPending() const { return m_ClickStage != 0; }
    /// True when the interface is using the mouse (game input should ignore it).
    bool WantsMouse() const;
    bool WantsKeyboard() const;

private:
    float m_FixedDeltaTime = 0.0f;
    int m_ClickStage = 0;
    Vector2 m_ClickPoint;
};

}  // namespace engine
