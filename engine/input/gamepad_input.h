#pragma once
// Gamepads as one source of the input system, driven by the window layer with SDL's game
// controller names ("a", "start", "leftshoulder", "dpup"...; axes "leftx", "lefty", "rightx",
// "righty", "lefttrigger", "righttrigger"). Every connected pad feeds the same names.

#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/input/input_bindings.h"
#include "engine/input/input_system.h"

namespace engine {

/// True for SDL's game controller button names (exact, lower case).
bool IsGamepadButtonName(std::string_view name);
/// True for SDL's game controller axis names (exact, lower case).
bool IsGamepadAxisName(std::string_view name);

class GamepadInput {
public:
    /// Adds a "gamepad" source to input and declares every bound name; input must outlive this.
    GamepadInput(InputSystem& input, std::vector<GamepadBinding> bindings);

    /// A pad button went down or up (SDL's name).
    void Button(std::string_view name, bool down);
    /// A pad axis moved [-1..1 for sticks, y positive downwards as SDL reports it; 0..1 for triggers].
    void Axis(std::string_view name, float value);
    /// Releases every button and centres every axis (a pad unplugged).
    void ReleaseAll();
    /// Pads now connected (kept by the window layer, for reports and hints).
    int Connected = 0;
    InputSourceId Source() const { return m_Source; }

private:
    void Refresh();

    InputSystem& m_Input;
    std::vector<GamepadBinding> m_Bindings;
    InputSourceId m_Source;
    std::unordered_map<std::string, float> m_State;  // by control name
};

}  // namespace engine
