#pragma once
// The keyboard and mouse as one source of the input system, driven by the window layer:
// it passes SDL's key names (SDL_GetKeyName of the event's keycode), mouse buttons by number
// and relative mouse motion. Auto-repeated key downs are ignored (a held key is one press).

#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "engine/input/input_bindings.h"
#include "engine/input/input_system.h"

namespace engine {

class KeyboardMouseInput {
public:
    /// Adds a "keyboard" source to input and declares every bound name; input must outlive this.
    KeyboardMouseInput(InputSystem& input, InputBindings bindings);

    /// A key went down (SDL key name, any letter case); repeats of a held key are ignored.
    void KeyDown(std::string_view key);
    /// A key went up (SDL key name, any letter case).
    void KeyUp(std::string_view key);
    /// Mouse button n went down or up [0 left, 1 right, 2 middle, 3 and 4 the side buttons].
    void MouseButton(int button, bool down);
    /// Relative mouse motion [pixels; dy positive downwards, as SDL reports it].
    void MouseMove(float dx, float dy);
    /// Wheel motion [steps; positive away from the player]; each call also taps
    /// "Mouse Wheel Up" or "Mouse Wheel Down".
    void MouseWheel(float dy);
    /// Once per frame after the frame's events: key axes step their smoothing and the frame's
    /// mouse motion is posted, then cleared [s, unscaled].
    void Update(float unscaledDeltaTime);
    /// Releases every key and zeroes every axis (window focus lost).
    void ReleaseAll();

    /// True while the key (or "MouseN") is held.
    bool IsKeyDown(std::string_view key) const;
    /// The source this feeds into the input system.
    InputSourceId Source() const { return m_Source; }

private:
    bool AnyDown(const std::vector<std::string>& normalizedKeys) const;
    void RefreshButtons(const std::string& normalizedKey);

    InputSystem& m_Input;
    InputBindings m_Bindings;
    InputSourceId m_Source;
    // Key names in matching form, parallel to the bindings.
    std::vector<std::vector<std::string>> m_AxisNegative, m_AxisPositive, m_ButtonKeys;
    std::unordered_map<std::string, std::vector<std::size_t>> m_ButtonsByKey;
    std::unordered_set<std::string> m_Down;
    std::vector<float> m_AxisValues;
    float m_MouseX = 0, m_MouseY = 0, m_Wheel = 0;
};

}  // namespace engine
