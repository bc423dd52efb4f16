#pragma once
// Keyboard and mouse bindings, loaded from content (content/input/bindings.json).
//
// Format — one object with two lists; any object may also carry a "comment" string:
//   {
//     "axes": [
//       { "name": "Horizontal", "negative": ["A", "Left"], "positive": ["D", "Right"],
//         "gravity": 3, "sensitivity": 3, "snap": true, "invert": false },
//       { "name": "Mouse X", "mouse": "x", "sensitivity": 0.1 }
//     ],
//     "buttons": [
//       { "name": "Punch", "keys": ["J"] },
//       { "name": "Fire1", "keys": ["Mouse0", "Left Ctrl"] }
//     ]
//   }
// Key axes: "negative" / "positive" list key names (at least one key in all); the axis moves
// towards -1 / +1 at "sensitivity" [units/s] while only keys of one side are held, and back to
// 0 at "gravity" [units/s] when neither or both are held (both rates > 0, default 3). With
// "snap" (default true) pressing the opposite side first jumps the value to 0. "invert" swaps the
// sides. The raw value is -1, 0 or 1.
// Mouse axes: "mouse" is "x" (right positive), "y" (up positive) or "wheel" (away from the
// player positive); the value each frame is that frame's motion [pixels or wheel steps] ×
// "sensitivity" (default 0.1; "invert" negates), not clamped.
// Buttons: held while any of "keys" is held.
// Gamepad: an optional third list, "gamepad": [{ "name": "Punch", "button": "x" },
// { "name": "Vertical", "axis": "lefty", "invert": true }]; names may repeat (several pad controls
// feeding one name); an unknown pad button or axis name is an error naming the file and the name.
// Key names are SDL's (see key_names.h), in any letter case; an unknown key name, a duplicate
// name within axes or within buttons, a missing or ill-typed field, and an unknown field are
// errors naming the file, the entry and the field.

#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace engine {

struct KeyAxisBinding {
    std::string Name;
    std::vector<std::string> Negative;  ///< key names, as written in the file
    std::vector<std::string> Positive;
    float Gravity = 3;      ///< return speed towards 0 [units/s]
    float Sensitivity = 3;  ///< speed towards the pressed side [units/s]
    bool Snap = true;
    bool Invert = false;
};

enum class MouseAxis { X, Y, Wheel };

struct MouseAxisBinding {
    std::string Name;
    MouseAxis Source = MouseAxis::X;
    float Sensitivity = 0.1f;  ///< axis units per pixel (or per wheel step)
    bool Invert = false;
};

struct ButtonBinding {
    std::string Name;
    std::vector<std::string> Keys;
};

/// A gamepad control feeding a name: a "button" (SDL's game controller names, or a trigger
/// "lefttrigger" / "righttrigger", held past half way) or an "axis" ("leftx", "lefty", "rightx",
/// "righty"; y is positive downwards unless "invert"), with a "deadZone" [0..0.9].
struct GamepadBinding {
    std::string Name;
    std::string Button;
    std::string Axis;
    bool Invert = false;
    float DeadZone = 0.2f;
};

struct InputBindings {
    std::vector<KeyAxisBinding> KeyAxes;
    std::vector<MouseAxisBinding> MouseAxes;
    std::vector<ButtonBinding> Buttons;
    std::vector<GamepadBinding> Gamepad;

    /// Loads a bindings file; throws InputError naming the file, entry and field.
    static InputBindings Load(const std::string& path);
    /// Reads bindings from JSON text; sourceName stands for the file in errors.
    static InputBindings Parse(std::string_view text, const std::string& sourceName);
    static InputBindings FromJson(const nlohmann::json& root, const std::string& sourceName);
};

}  // namespace engine
