#pragma once
// The looks of the game's characters, given to the renderer by name for content's FigureRenderer.

#include "engine/render/figure_style.h"

namespace kit {

/// Registers "Hero", "Pedestrian", "StreetFighter", "PedestrianFighter", "ArmedEnemy" and "Police"
/// (once at start-up; repeating is harmless). Variation picks colours and build within a look.
void RegisterFigureStyles();

}  // namespace kit
