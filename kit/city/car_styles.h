#pragma once
// The looks of the city's cars, given to the renderer by name for content's CarRenderer.

#include "engine/render/car_figure.h"

namespace kit {

/// Registers "Sedan", "Taxi", "Police" and "Van" (once at start-up; repeating is harmless).
/// Variation picks the paint of sedans and vans.
void RegisterCarStyles();

}  // namespace kit
