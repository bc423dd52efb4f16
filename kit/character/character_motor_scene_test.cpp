// A small fight played out headless: a scripted kit character walks to a tall cover, takes it,
// slides to its corner, peeks out and shoots another character until it dies.

#include <gtest/gtest.h>

#include "engine/animation/animator.h"
#include "engine/physics/physics_components.h"
#include "kit/character/character_health.h"
#include "kit/character/character_motor.h"
#include "kit/character/cover.h"
#include "kit/character/gun.h"
#include "kit/character/test_support/kit_test_support.h"

namespace kit {
namespace {

using engine::Vector3;

// Drives a motor the way an AI would, one phase after another, and notes what it saw.
class CornerShooter : public engine::Component {
    TETHER_COMPONENT(CornerShooter)
public:
    enum class Phase { Approach, Slide, Shoot, Done };
    // Both pointers must be set before the first tick, since Update uses them unchecked.
    Cover* TargetCover = nullptr;
    engine::Object* Victim = nullptr;
    Phase Now = Phase::Approach;
    // -1 means not seen yet. Update runs before the motor's late step, so both note the change one
    // frame after the motor made it.
    int TookCoverFrame = -1, PeekFrame = -1;

    void Update() override {
        auto* motor = GetComponent<CharacterMotor>();
        const int frame = static_cast<int>(GetWorld().Time().frameCount);
        const Vector3 pos = GetTransform().Position();
        const Vector3 chest = Victim->GetTransform().Position() + Vector3(0, 1.2f, 0);
        const bool victimAlive = Victim->GetComponent<CharacterMotor>()->IsAlive();
        switch (Now) {
            case Phase::Approach: {
                // The script never sends InputTakeCover: the motor takes the cover by itself, from
                // moving into it or standing still behind it.
                if (motor->CurrentCover() == TargetCover) {
                    TookCoverFrame = frame;
                    Now = Phase::Slide;
                    break;
                }
                Vector3 to = TargetCover->EndPoint(1, 0, -0.6f) - pos;
                to.y = 0;
                // Runs until 1 m away, then walks. Within 5 cm it sends nothing, which the motor
                // reads as standing still, so TakeWhenStill can take the cover.
                if (to.Magnitude() > 0.05f) motor->InputMovement(to.Normalized(), to.Magnitude() > 1 ? 1.0f : 0.5f);
                break;
            }
            case Phase::Slide:
                // On this 3 m wall the corner begins at a lateral of 0.85: 1.5 less the trigger
                // distance 0.6 and its 0.05 allowance.
                if (motor->IsNearRightCorner()) {
                    Now = Phase::Shoot;
                    break;
                }
                motor->InputMovement(TargetCover->Right(), 0.5f);
                motor->InputMaintainCover();
                break;
            case Phase::Shoot:
                if (!victimAlive) {
                    Now = Phase::Done;
                    break;
                }
                // The motor forgets its inputs each frame, so the whole set is sent again; once
                // the aim stops, the motor starts stepping back.
                motor->InputMaintainCover();
                motor->InputStandRight();
                motor->InputAim();
                motor->InputForcedCornerPeek();
                motor->InputLookTarget(chest);
                motor->InputFireTarget(chest);
                // Firing waits for the step out, as the wall blocks the line from behind it.
                if (motor->IsPeeking()) {
                    if (PeekFrame < 0) PeekFrame = frame;
                    motor->InputFire();
                }
                break;
            case Phase::Done:
                // With no aim sent any more, the motor goes from Out to Returning and slides back
                // behind the wall.
                motor->InputMaintainCover();
                break;
        }
    }
};

TEST(CharacterMotorScene, WalksToATallCoverPeeksFromItsCornerAndShootsTheOtherCharacterDead) {
    engine::World world;
    world.AddSystem<engine::PhysicsSystem>();
    world.AddSystem<engine::AnimationSystem>(std::string(TETHER_SOURCE_DIR) + "/content/animators");
    testing::MakeGround(world);

    // A wall 3 m long and 2 m high facing +z; the victim stands in the open beyond its right end.
    engine::Object* wall = world.CreateObject("Wall");
    wall->GetTransform().SetPosition({0, 1, 0});
    // Centred 1 m up, the box spans heights 0 to 2, above the 1.5 m threshold, so the motor treats
    // it as tall.
    wall->AddComponent<engine::BoxCollider>()->Size = {3, 2, 0.6f};
    Cover* cover = wall->AddComponent<Cover>();

    auto character = [&](const std::string& name, const Vector3& at) {
        engine::Object* o = testing::MakeCharacterBody(world, name, at, 70);
        o->AddComponent<engine::Animator>()->SetController("armed_enemy");
        o->AddComponent<CharacterHealth>();
        // The motor goes on last because it looks up its body, capsule and animator once, in
        // Awake.
        return o->AddComponent<CharacterMotor>();
    };
    CharacterMotor* victim = character("Victim", {3.5f, 0, 6});
    victim->GetTransform().SetRotation(engine::Quaternion::Euler(0, 180, 0));
    CharacterMotor* shooter = character("Shooter", {-1, 0, -5});
    engine::Object* gunObject = world.CreateObject("Rifle");
    gunObject->GetTransform().SetParent(&shooter->GetTransform());
    gunObject->GetTransform().SetLocalPosition({0.25f, 1.4f, 0.3f});
    Gun* gun = gunObject->AddComponent<Gun>();
    shooter->Weapons.push_back(gun);
    // Slot 1 is Weapons[0]; 0 would leave the shooter bare-handed.
    shooter->StartWeapon = 1;
    auto* script = shooter->GetObject()->AddComponent<CornerShooter>();
    script->TargetCover = cover;
    script->Victim = victim->GetObject();

    auto* victimHealth = victim->GetComponent<CharacterHealth>();
    bool wallShieldedTheVictim = false;
    int deathFrame = -1;
    float healthAtPeek = -1;
    // At most 12 simulated seconds, cut short by the death.
    for (int frame = 0; frame < 60 * 12 && deathFrame < 0; ++frame) {
        world.Tick(1 / 60.f);
        if (script->Now == CornerShooter::Phase::Shoot && !shooter->IsPeeking() && script->PeekFrame < 0) {
            // From behind the wall, the gun's line to the victim ends in the wall.
            engine::RayHit hit;
            const Vector3 chest = victim->GetTransform().Position() + Vector3(0, 1.2f, 0);
            // Overwritten on each ray that hits, so the final value comes from the last such frame
            // before the peek.
            if (gun->AimRay(chest, hit)) wallShieldedTheVictim = hit.transform == &wall->GetTransform();
        }
        // Taken once, right after the tick in which the script first saw the peek.
        if (script->PeekFrame >= 0 && healthAtPeek < 0) healthAtPeek = victimHealth->Health();
        if (victimHealth->IsDead()) deathFrame = frame;
    }

    ASSERT_GE(script->TookCoverFrame, 0) << "never took the cover";
    EXPECT_GT(script->TookCoverFrame, 20) << "it had a few metres to walk";
    ASSERT_GE(script->PeekFrame, 0) << "never peeked";
    EXPECT_TRUE(wallShieldedTheVictim);
    EXPECT_FLOAT_EQ(healthAtPeek, victimHealth->MaxHealth) << "no shot landed before the peek";
    ASSERT_GE(deathFrame, 0) << "the victim survived";
    // Ten hits take about 1.25 s at that rate; the 180 frames leave room for misses and turning.
    EXPECT_LT(deathFrame - script->PeekFrame, 60 * 3) << "ten hits at eight shots a second";
    EXPECT_FALSE(victim->IsAlive());
    EXPECT_EQ(shooter->CurrentCover(), cover);

    // Once the victim is down the shooter steps back behind the wall.
    for (int i = 0; i < 60; ++i) world.Tick(1 / 60.f);
    // The step back runs from about 1.95 to 1.2 or less; at up to 4 m/s, slowing near the end,
    // that needs roughly 0.3 s of the second given.
    EXPECT_FALSE(shooter->IsPeeking());
    EXPECT_TRUE(shooter->IsInCover());
    EXPECT_TRUE(shooter->IsInTallCover());
    EXPECT_LT(shooter->GetTransform().Position().x, 1.5f);
    EXPECT_GT(gun->RoundsLeft(), 0);
    auto* animator = shooter->GetComponent<engine::Animator>();
    // Either state counts, since the animator may still be blending into it.
    EXPECT_TRUE(animator->GetCurrentAnimatorStateInfo(0).IsName("Cover") ||
                animator->GetNextAnimatorStateInfo(0).IsName("Cover"));
    EXPECT_EQ(animator->GetInteger("WeaponType"), 1);
    EXPECT_EQ(world.ComponentFaults(), 0);
}

}  // namespace
}  // namespace kit
