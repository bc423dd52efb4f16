// A strike turns the hero to the nearest living foe within reach, and only then.

#include "game/combat/melee_setup.h"

#include <gtest/gtest.h>

#include "engine/core/world.h"
#include "game/combat/health_manager.h"
#include "kit/character/character_health.h"

using namespace engine;

TEST(FaceNearestFoe, TurnsToTheNearestLivingFoeWithinReach) {
    World world;
    Object* hero = world.CreateObject("Hero");
    // The flag picks which of the two health components the foe carries, so the search is tried on
    // both kinds.
    auto foe = [&](const char* name, Vector3 at, bool fighter) {
        Object* o = world.CreateObject(name);
        o->GetTransform().SetPosition(at);
        if (fighter) o->AddComponent<game::HealthManager>();
        else o->AddComponent<kit::CharacterHealth>()->IsAI = true;
        return o;
    };
    // At 3 m this foe is out of reach. It stands behind the hero, so a wrong turn would flip
    // Forward().z from 1 to -1.
    foe("Far", {0, 0, -3}, true);
    world.Tick(1.0f / 60.0f);
    game::FaceNearestFoe(*hero);
    EXPECT_NEAR(hero->GetTransform().Forward().z, 1.0f, 1e-4f) << "nobody within 2.5 m: no turn";

    foe("Right", {2, 0, 0}, true);
    // Both foes are in reach; 1.5 m beats 2 m, so Forward().x becomes -1.
    Object* left = foe("Left", {-1.5f, 0, 0}, false);
    world.Tick(1.0f / 60.0f);
    game::FaceNearestFoe(*hero);
    EXPECT_NEAR(hero->GetTransform().Forward().x, -1.0f, 1e-4f) << "the armed character on the left is nearest";

    // The body stays where it is, so only its death can hand the choice to the foe at 2 m.
    left->GetComponent<kit::CharacterHealth>()->Kill();
    game::FaceNearestFoe(*hero);
    EXPECT_NEAR(hero->GetTransform().Forward().x, 1.0f, 1e-4f) << "the dead are passed over";
}
