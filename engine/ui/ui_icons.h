#pragma once
// Drawn icons for interface images: the checkpoint pin, the coin and the action buttons' pictures.
// Each is built from Dear ImGui's primitives inside the image's rectangle.

#include <string>

#include <imgui.h>

#include "engine/ui/ui_components.h"

namespace engine {

/// Draws the icon named shape; false when shape is not one of the icons.
bool DrawIcon(ImDrawList* dl, const std::string& shape, const ScreenRect& r, ImU32 col, float scale);
/// The icon names DrawIcon knows.
const char* const* IconNames(int* count);

}  // namespace engine
