#include "game/combat/melee_setup.h"

#include "engine/core/object.h"
#include "game/combat/hit_cap.h"
#include "game/combat/player_fighting_mech.h"
#include "game/combat/reaction_controller.h"
#include "kit/character/kit_hooks.h"

namespace game {

void InstallMelee() {
    auto& registry = engine::ComponentRegistry::Instance();
    registry.Register<PlayerFightingMech>();
    registry.Register<HitCap>();
    registry.Register<ReactionController>();

    kit::Hooks::MeleeStep = [](engine::Object& hero) {
        if (PlayerFightingMech* melee = hero.GetComponent<PlayerFightingMech>()) melee->Fight(melee->GetInputHit());
    };
}

}  // namespace game
