#pragma once
// Draws every canvas with Dear ImGui's draw lists and turns pointer input into button clicks,
// joystick drags and held action buttons. Headless, it still answers clicks by path or label.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "engine/core/world.h"
#include "engine/ui/ui_components.h"

namespace engine {

class UISystem final : public WorldSystem {
public:
    /// Size of the screen the interface is laid out on [px]; headless runs keep 1280 x 720.
    void SetScreenSize(float width, float height) {
        m_Width = width;
        m_Height = height;
    }
    float ScreenWidth() const { return m_Width; }
    float ScreenHeight() const { return m_Height; }

    /// Clicks the button at path, or the first shown button whose label is label; true when one fired.
    bool Click(World& world, const std::string& path, const std::string& label);
    /// Shown buttons, top-most first.
    std::vector<Button*> ShownButtons(World& world) const;
    /// Paths of the active objects directly below a canvas (the panels on screen).
    std::vector<std::string> ActivePanels(World& world) const;

    /// A finger touched, moved on or left the screen at x, y [px from the top-left]; finger tells
    /// fingers apart. Each finger holds what it first touched (the stick, an action button, a
    /// button it clicks when it lifts over it), so a thumb on the stick and one on PUNCH both count.
    void Touch(std::int64_t finger, float x, float y, bool down);
    /// Plays the fingers' changes on the controls (Draw does it each frame; headless callers may).
    void HandleTouches(World& world);
    /// Draws the interface and handles the pointer; call inside an ImGui frame.
    void Draw(World& world);
    /// True when the pointer is over an interface element this frame (the game should not aim).
    bool PointerOverInterface() const { return m_PointerOver; }
    /// True when a shown control (button, joystick, action button) was drawn at x, y in the last
    /// frame [px from the top-left]: a press there belongs to the interface, not to the game.
    bool ControlAt(float x, float y) const;

private:
    std::vector<Canvas*> SortedCanvases(World& world) const;
    float m_Width = 1280, m_Height = 720;
    Handle<Button> m_Pressed;
    Handle<Joystick> m_Dragged;
    Handle<TouchButton> m_Held;
    bool m_PointerOver = false;
    std::vector<ScreenRect> m_Controls;
    struct Finger {
        float X = 0, Y = 0;
        bool Down = true, New = true;
        Handle<Joystick> Stick;
        Handle<TouchButton> Held;
        Handle<Button> Pressed;
    };
    std::map<std::int64_t, Finger> m_Fingers;
};

}  // namespace engine
