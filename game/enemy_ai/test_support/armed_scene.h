#pragma once
// A small gunfight built in code for the armed enemy's tests: the street yard (ground, physics,
// navigation from content) with the enemy AI installed, and helpers that add kit characters (a
// hero without AI, gunmen with a rifle, AIController and agent) and covers.

#include "game/enemy_ai/ai_controller.h"
#include "game/npc/test_support/street_yard.h"
#include "kit/character/character_motor.h"
#include "kit/character/cover.h"
#include "kit/character/gun.h"

namespace game::test {

struct ArmedScene : StreetYard {
    ArmedScene();

    /// The hero: motor and kit health, no AI, on "Player".
    kit::CharacterMotor* AddHero(const engine::Vector3& at, float yaw = 0);
    /// An armed enemy as the template makes it, facing yaw [deg]; its gun fires by direct calls.
    AIController* AddGunman(const engine::Vector3& at, float yaw = 0, const char* name = "Gunman");
    /// A cover box facing yaw [deg] (forward = threat side), standing on the ground.
    kit::Cover* AddCover(const engine::Vector3& center, const engine::Vector3& size, float yaw = 0);
    /// Brings registry lists and physics up to date with what was added.
    void Settle();
};

}  // namespace game::test
