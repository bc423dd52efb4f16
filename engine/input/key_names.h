#pragma once
// Key identity is the key's name as SDL spells it (SDL_GetKeyName: "A", "Left Shift", "Space",
// "Escape", "Keypad 4"), so the window layer passes names straight through. Mouse buttons are
// "Mouse0" (left), "Mouse1" (right), "Mouse2" (middle), "Mouse3", "Mouse4"; wheel steps are
// "Mouse Wheel Up" and "Mouse Wheel Down". Names match in any letter case.

#include <string>
#include <string_view>

namespace engine {

/// True for a name the window layer can send (SDL key names, mouse buttons and wheel steps).
bool IsKnownKeyName(std::string_view name);
/// The form names are matched in (ASCII lower case).
std::string NormalizeKeyName(std::string_view name);
/// Name of mouse button n [0 left, 1 right, 2 middle, 3..4 side].
std::string MouseButtonName(int button);

inline constexpr std::string_view kMouseWheelUp = "Mouse Wheel Up";
inline constexpr std::string_view kMouseWheelDown = "Mouse Wheel Down";

}  // namespace engine
