/*
 * Finds the hero by asking the population controller: the follow camera's target comes first, and
 * a missing camera, follow component or target falls through to the controller's player.
 */
#include "game/npc/npc_types.h"

#include "engine/core/world.h"
#include "kit/character/follow_camera.h"
#include "kit/city/population_controller.h"

namespace game {

engine::Transform* FindHeroTarget(engine::World& world) {
    kit::PopulationController* population = kit::PopulationController::Instance(world);
    if (!population) return nullptr;
    if (engine::Object* camera = population->FollowCamera())
        if (auto* follow = camera->GetComponent<kit::FollowCamera>())
            if (engine::Transform* followed = follow->Target.Get()) return followed;
    return population->Player();
}

}  // namespace game
