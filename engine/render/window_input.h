#pragma once
// The window's events for one frame: each goes to the interface first and, unless the
// interface wants it, to the game's keyboard and mouse input under SDL's key names. Keys the
// loop keeps for itself (F1 for the object browser, F11 for fullscreen) never reach the game.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace engine {

class GamepadInput;
class ImGuiLayer;
class KeyboardMouseInput;
class RenderWindow;

/// What one frame's events asked of the loop itself.
struct WindowFrame {
    bool Quit = false;                   ///< The window was closed
    std::vector<std::string> Reserved;   ///< Reserved keys that went down, in order (as reserved)
};

class WindowInput {
public:
    /// ui and gamepad may be null; all must outlive this. With a gamepad source, SDL's game
    /// controllers are opened as they are plugged in (and those present at start) and closed as
    /// they go, which releases what they held.
    WindowInput(RenderWindow& window, KeyboardMouseInput& keyboard, ImGuiLayer* ui = nullptr,
                GamepadInput* gamepad = nullptr);
    ~WindowInput();
    WindowInput(const WindowInput&) = delete;
    WindowInput& operator=(const WindowInput&) = delete;

    /// Keeps a key (SDL key name, any letter case) for the loop: its presses are reported, not played.
    void Reserve(std::string keyName);
    /// Asks whether a press at x, y [window px from the top-left] lands on an on-screen control;
    /// such presses stay with the interface (a drag of the joystick is not a shot).
    void SetPointerFilter(std::function<bool(float x, float y)> overControl) { m_OverControl = std::move(overControl); }
    /// Hands each finger's touch, move and lift to handler [window px from the top-left] instead
    /// of letting SDL turn the first finger into the mouse, so several fingers work at once.
    void SetTouchHandler(std::function<void(std::int64_t finger, float x, float y, bool down)> handler);
    /// Hands on every pending event; call once per frame before the session's tick.
    WindowFrame Pump();

private:
    RenderWindow& m_Window;
    KeyboardMouseInput& m_Keyboard;
    ImGuiLayer* m_Ui;
    GamepadInput* m_Gamepad;
    std::vector<void*> m_Pads;  // SDL_GameController handles
    std::vector<std::string> m_Reserved;  // normalized
    std::vector<std::string> m_ReservedNames;
    std::function<bool(float, float)> m_OverControl;
    std::function<void(std::int64_t, float, float, bool)> m_Touch;
};

}  // namespace engine
