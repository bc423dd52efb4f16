/*
 * Translates one frame of input into a PlayerIntent and hands it to the ThirdPersonController on
 * the same object, keeping no state of its own between frames. The controller is checked only
 * after the melee hook has run, so a hook that disables it stops the steering in that same frame.
 */
#include "kit/character/player_controller.h"

#include "engine/core/world.h"
#include "engine/input/input_module.h"
#include "kit/character/character_motor.h"
#include "kit/character/kit_hooks.h"
#include "kit/character/mobile_input_controller.h"
#include "kit/character/third_person_controller.h"

namespace kit {

void PlayerController::Update() {
    // The melee step comes before any other control is read.
    if (auto& melee = Hooks::Of(GetWorld()).MeleeStep) melee(*GetObject());

    auto* input = GetWorld().GetSystem<engine::InputModule>();
    auto* controller = GetComponent<ThirdPersonController>();
    // Without its third-person controller (switched off by a web action) the hero is not steered.
    if (!input || !controller || !controller->IsActiveAndEnabled()) return;

    const float h = input->GetAxis(HorizontalAxis);
    const float v = input->GetAxis(VerticalAxis);
    PlayerIntent intent;
    auto* stick = GetComponent<MobileInputController>();
    // A disabled stick component counts as none, and the movement is then camera-relative.
    intent.Move = stick && stick->IsActiveAndEnabled() ? stick->WorldMovement(h, v) : controller->CameraRelative(h, v);
    if (!WalkButton.empty() && input->GetButton(WalkButton)) intent.Move *= 0.5f;
    intent.Aim = input->GetButton(AimButton);
    intent.Fire = input->GetButton(FireButton);
    // From here on the press is read, not the hold, so a held button does not flip a toggle every
    // frame.
    intent.Reload = input->GetButtonDown(ReloadButton);
    intent.ToggleCrouch = input->GetButtonDown(CrouchButton);
    intent.ToggleCover = input->GetButtonDown(CoverButton);
    intent.Jump = input->GetButtonDown(JumpButton);
    controller->Drive(intent);
}

}  // namespace kit
