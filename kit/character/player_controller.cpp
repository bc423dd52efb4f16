#include "kit/character/player_controller.h"

#include "kit/character/kit_hooks.h"

namespace kit {

void PlayerController::Update() {
    // The melee step comes before any other control is read.
    if (Hooks::MeleeStep) Hooks::MeleeStep(*GetObject());
}

}  // namespace kit
