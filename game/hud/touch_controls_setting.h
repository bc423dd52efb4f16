#pragma once
// The player's choice to hide the on-screen stick and buttons (keyboard and gamepad players): the
// player setting "ShowControls" (1 shown, the default; 0 hidden) in the settings table, which the settings panel
// writes, read every frame onto this object's canvas. The level's own rules for the controls
// (enabled in play, disabled on panels and in cut-scenes) are left as they are.

#include "engine/core/object.h"

namespace game {

class TouchControlsSetting : public engine::Component {
    TETHER_COMPONENT(TouchControlsSetting)
public:
    /// The saved setting's key.
    static constexpr const char* kKey = "ShowControls";
    void LateUpdate() override;
    /// Whether the saved setting shows the on-screen controls.
    static bool Shown(engine::World& world);
};

}  // namespace game
