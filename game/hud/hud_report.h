#pragma once
// The level HUD as the report shows it: the objective line and where the checkpoint marker is.

#include <nlohmann/json_fwd.hpp>

namespace engine {
class World;
}

namespace game {

/// {"objective": line, "marker": "pin" | "arrow" | "none", "anchor": [x, y] (0..1 from the
/// bottom-left), "distance": text, "checkpoint": [x, y, z]}; null without a HUD.
nlohmann::json HudReport(engine::World& world);

}  // namespace game
