/*
 * Adds the shared fighter body and the two AIs that drive it to the engine's single component
 * registry; run InstallFighters before loading content that names them.
 */
#include "game/npc/fighter_setup.h"

#include "engine/core/component.h"
#include "game/npc/ai_character_control_non_ped_fighter.h"
#include "game/npc/ai_character_control_ped_fighter.h"
#include "game/npc/third_person_character_two.h"

namespace game {

void InstallFighters() {
    auto& registry = engine::ComponentRegistry::Instance();
    registry.Register<ThirdPersonCharacterTwo>();
    registry.Register<AICharacterControl_PedFighter>();
    registry.Register<AICharacterControl_NonPedFighter>();
}

}  // namespace game
