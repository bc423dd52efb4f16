/*
 * Makes the canvas on this object follow a saved player setting, checked each frame in LateUpdate.
 */
#include "game/hud/touch_controls_setting.h"

#include "engine/core/world.h"
#include "engine/input/input_module.h"
#include "engine/storage/storage_system.h"
#include "engine/ui/ui_components.h"

namespace game {

bool TouchControlsSetting::Shown(engine::World& world) {
    auto* storage = world.GetSystem<engine::StorageSystem>();
    // Without a storage system, or with no saved value, the controls are shown.
    return !storage || storage->Settings().Get(kKey, 1) != 0;
}

void TouchControlsSetting::LateUpdate() {
    auto* canvas = GetComponent<engine::Canvas>();
    if (!canvas) return;
    const bool shown = Shown(GetWorld());
    // Past this point the visibility has changed, so touch input is released once on hiding, not
    // every hidden frame.
    if (canvas->Visible == shown) return;
    canvas->Visible = shown;
    // What the hidden controls held must not stay held.
    if (!shown)
        if (auto* input = GetWorld().GetSystem<engine::InputModule>()) input->Input().ReleaseSource(input->TouchSource());
}

}  // namespace game
