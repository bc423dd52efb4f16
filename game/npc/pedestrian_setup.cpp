/*
 * Adds the pedestrian's locomotion and AI classes to the shared component registry, ready for
 * content that names them.
 */
#include "game/npc/pedestrian_setup.h"

#include "engine/core/component.h"
#include "game/npc/ai_character_control.h"
#include "game/npc/third_person_character.h"

namespace game {

void InstallPedestrians() {
    auto& registry = engine::ComponentRegistry::Instance();
    registry.Register<ThirdPersonCharacter>();
    registry.Register<AICharacterControl>();
}

}  // namespace game
