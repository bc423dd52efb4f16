/*
 * Drives a character with a motor and sounds through a physics world, first standing and then
 * walking, and compares the footstep count with the distance covered.
 */
#include "kit/character/character_sounds.h"

#include <gtest/gtest.h>

#include "engine/physics/physics_components.h"
#include "kit/character/character_motor.h"
#include "kit/character/test_support/kit_test_support.h"

namespace kit {
namespace {

TEST(CharacterSounds, FootstepsArePacedByTheDistanceWalked) {
    engine::World world;
    world.AddSystem<engine::PhysicsSystem>();
    testing::MakeGround(world);
    engine::Object* o = testing::MakeCharacterBody(world, "Hero", {0, 0, 0});
    auto* motor = o->AddComponent<CharacterMotor>();
    auto* sounds = o->AddComponent<CharacterSounds>();

    for (int i = 0; i < 60; ++i) world.Tick(1 / 60.f);
    EXPECT_EQ(sounds->Footsteps(), 0) << "standing makes no steps";

    const float startZ = o->GetTransform().Position().z;
    for (int i = 0; i < 120; ++i) {
        motor->InputMovement({0, 0, 1}, 1);
        world.Tick(1 / 60.f);
    }
    // Uses the distance really covered, not an assumed speed: 6 m at 1.4 m per step gives 1 + 4 =
    // 5, so 4 to 6 pass.
    const float walked = o->GetTransform().Position().z - startZ;
    // One step at once, then one per StepDistance.
    EXPECT_NEAR(sounds->Footsteps(), 1 + static_cast<int>(walked / sounds->StepDistance), 1);
    // A character that barely moved would pass the check above with 0 to 2 steps.
    EXPECT_GT(sounds->Footsteps(), 4);
    EXPECT_EQ(world.ComponentFaults(), 0);
}

}  // namespace
}  // namespace kit
