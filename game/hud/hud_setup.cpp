/*
 * Adds the HUD's component types to the shared component registry; a new HUD component needs its
 * own Register call here to join them.
 */
#include "game/hud/hud_setup.h"

#include "engine/core/world.h"
#include "game/hud/checkpoint_marker.h"
#include "game/hud/cover_hint.h"
#include "game/hud/health_readout.h"
#include "game/hud/objective_display.h"
#include "game/hud/touch_controls_setting.h"

namespace game {

void InstallHud() {
    auto& r = engine::ComponentRegistry::Instance();
    r.Register<ObjectiveDisplay>();
    r.Register<CheckpointMarker>();
    r.Register<CoverHint>();
    r.Register<HealthReadout>();
    r.Register<TouchControlsSetting>();
}

}  // namespace game
