#include "game/npc/third_person_character_two.h"

#include <gtest/gtest.h>

#include <cmath>

#include "engine/animation/animator.h"
#include "engine/navigation/nav_mesh_agent.h"
#include "engine/physics/capsule_collider.h"
#include "engine/physics/rigidbody.h"
#include "game/npc/test_support/fighter_scene.h"

namespace game {
namespace {

using engine::Object;
using engine::Vector3;
using fighter_test::FighterScene;
using fighter_test::MoveDriver;

struct Body {
    Object* object;
    ThirdPersonCharacterTwo* character;
    MoveDriver* driver;
    engine::Animator* animator;
};

Body MakeBody(FighterScene& scene, const Vector3& at) {
    Object* o = scene.AddBody(at);
    return {o, o->GetComponent<ThirdPersonCharacterTwo>(), o->GetComponent<MoveDriver>(),
            o->GetComponent<engine::Animator>()};
}

float Heading(const Object& o) {
    const Vector3 f = o.GetTransform().Forward();
    return std::atan2(f.x, f.z) * engine::kRad2Deg;
}

TEST(ThirdPersonCharacterTwo, WantedVelocityIsClampedToUnitLengthAndTurnsTheBodyTowardsIt) {
    struct Case {
        Vector3 move;
        float forward;  // forward amount of the first step
        float turn;     // turn amount of the first step [rad]
    };
    const Case cases[] = {
        {{0, 0, 3}, 1.0f, 0.0f},
        {{0, 0, 0.5f}, 0.5f, 0.0f},
        {{2, 0, 0}, 0.0f, engine::kPi / 2},
        {{0, 0, -1}, -1.0f, engine::kPi},
        {{0, 0, 0}, 0.0f, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "move " << c.move.x << "," << c.move.y << "," << c.move.z);
        FighterScene scene;
        Body b = MakeBody(scene, {-5, 0, 0});
        b.driver->Velocity = c.move;
        scene.Frame();
        EXPECT_NEAR(b.character->ForwardAmount(), c.forward, 1e-3f);
        EXPECT_NEAR(b.character->TurnAmount(), c.turn, 1e-3f);
        EXPECT_TRUE(b.character->IsGrounded());
    }
}

TEST(ThirdPersonCharacterTwo, RootMotionCarriesTheBodyAndItTurnsWhereItIsSentWithFootsteps) {
    FighterScene scene;
    Body b = MakeBody(scene, {-10, 0, -10});
    b.driver->Velocity = {0, 0, 1};
    scene.Run(2.0f);
    const Vector3 p = b.object->GetTransform().Position();
    // The grounded state's root motion runs at 3.5 m/s at full "Forward".
    EXPECT_GT(p.z, -10 + 5.0f);
    EXPECT_NEAR(p.x, -10, 0.2f);
    EXPECT_NEAR(b.animator->GetFloat("Forward"), 1.0f, 0.01f);
    EXPECT_TRUE(b.animator->GetBool("OnGround"));
    EXPECT_TRUE(b.animator->ApplyRootMotion);
    EXPECT_GT(b.character->StepCycle(), 0.0f);

    // Footsteps follow the step cycle, and the same sound never plays twice running.
    const auto& steps = b.driver->Footsteps;
    ASSERT_GE(steps.size(), 5u);
    for (size_t i = 1; i < steps.size(); ++i) EXPECT_NE(steps[i], steps[i - 1]) << "step " << i;

    // Sent to its right: it turns right on the spot, faster as it starts to move forwards.
    b.driver->Velocity = {1, 0, 0};
    scene.Frame();
    EXPECT_GT(Heading(*b.object), 0.0f);
    scene.Run(1.0f);
    EXPECT_NEAR(Heading(*b.object), 90.0f, 3.0f);

    // Told to stand: "Forward" dies away, no more footsteps, normal animation speed.
    b.driver->Velocity = {};
    scene.Run(1.0f);
    const size_t heard = steps.size();
    const Vector3 stopped = b.object->GetTransform().Position();
    scene.Run(1.0f);
    EXPECT_NEAR(b.animator->GetFloat("Forward"), 0.0f, 0.01f);
    EXPECT_EQ(steps.size(), heard);
    EXPECT_LT((b.object->GetTransform().Position() - stopped).Magnitude(), 0.05f);
    EXPECT_FLOAT_EQ(b.animator->Speed, 1.0f);
}

TEST(ThirdPersonCharacterTwo, CrouchesWhenAskedAndUnderALowCeilingUntilTheHeadIsFree) {
    FighterScene scene;
    Body b = MakeBody(scene, {-10, 0, -10});
    auto* capsule = b.object->GetComponent<engine::CapsuleCollider>();
    scene.Frame();
    ASSERT_FLOAT_EQ(b.character->StandingCapsuleHeight(), 1.8f);

    // Asked: the capsule halves, height and centre.
    b.driver->Crouch = true;
    scene.Frame();
    EXPECT_TRUE(b.character->IsCrouching());
    EXPECT_FLOAT_EQ(capsule->Height, 0.9f);
    EXPECT_FLOAT_EQ(capsule->Center.y, 0.45f);
    EXPECT_TRUE(b.animator->GetBool("Crouch"));
    b.driver->Crouch = false;
    scene.Frame();
    EXPECT_FALSE(b.character->IsCrouching());
    EXPECT_FLOAT_EQ(capsule->Height, 1.8f);
    EXPECT_FLOAT_EQ(capsule->Center.y, 0.9f);

    // Not asked, walking under an overhang inside the head column (the capsule's height and a bit):
    // shown crouching (no footsteps) while under it, standing again beyond it.
    scene.AddBox({-10, 1.9f + 0.25f, -4}, {4, 0.5f, 3});  // underside at 1.9 m over z -5.5..-2.5
    b.driver->Velocity = {0, 0, 0.6f};
    bool crouchedUnder = false;
    size_t stepsUnder = 0;
    for (int i = 0; i < 1200 && b.object->GetTransform().Position().z < 1.0f; ++i) {
        scene.Frame();
        const float z = b.object->GetTransform().Position().z;
        if (z > -5.0f && z < -3.0f) {
            crouchedUnder = crouchedUnder || b.character->IsCrouching();
            EXPECT_TRUE(b.character->IsCrouching()) << "at z " << z;
            if (stepsUnder == 0) stepsUnder = b.driver->Footsteps.size();
            EXPECT_EQ(b.driver->Footsteps.size(), stepsUnder) << "no footsteps while crouched";
        }
    }
    EXPECT_TRUE(crouchedUnder);
    EXPECT_GT(b.object->GetTransform().Position().z, 0.0f) << "walked on under the overhang";
    EXPECT_FALSE(b.character->IsCrouching());
    EXPECT_FALSE(b.animator->GetBool("Crouch"));
}

// Far from the player (its agent far) a body asks about its headroom only on its ground-check frames
// and keeps the answer between: it ducks under an overhang a few frames late at most, and stands up
// beyond it as a near one does, which asks every frame.
TEST(ThirdPersonCharacterTwo, AFarBodyDucksUnderAnOverhangWithinItsCheckFramesANearOneAtOnce) {
    struct Case {
        const char* name;
        bool far;
        int lateFrames;  // frames in the head column still standing, at most
    };
    for (const Case c : {Case{"near", false, 0}, Case{"far", true, 3}}) {
        SCOPED_TRACE(c.name);
        FighterScene scene;
        Body b = MakeBody(scene, {-10, 0, -10});
        // An agent that only follows the body, as the AIs set theirs up.
        auto* agent = b.object->AddComponent<engine::NavMeshAgent>();
        agent->SetUpdatePosition(false);
        agent->SetUpdateRotation(false);
        agent->SetFar(c.far);
        scene.Frame();
        scene.AddBox({-10, 1.9f + 0.25f, -4}, {4, 0.5f, 3});  // underside at 1.9 m over z -5.5..-2.5
        b.driver->Velocity = {0, 0, 0.6f};
        int late = 0;
        bool under = false;
        for (int i = 0; i < 1200 && b.object->GetTransform().Position().z < 1.0f; ++i) {
            scene.Frame();
            const float z = b.object->GetTransform().Position().z;
            // Where the headroom test's sphere (half the 0.35 m capsule radius) meets the overhang,
            // less about a frame of travel.
            if (z > -5.5f - 0.175f + 0.05f && z < -2.5f + 0.175f - 0.05f) {
                under = true;
                late += !b.character->IsCrouching();
            }
        }
        EXPECT_TRUE(under);
        EXPECT_LE(late, c.lateFrames);
        EXPECT_GT(b.object->GetTransform().Position().z, 0.0f) << "walked on under the overhang";
        EXPECT_FALSE(b.character->IsCrouching()) << "standing again beyond it";
        EXPECT_EQ(scene.World.ComponentFaults(), 0);
    }
}

TEST(ThirdPersonCharacterTwo, AJumpLeavesTheGroundAtOnceAndLandsUnderTheMultipliedGravity) {
    struct Case {
        float multiplier;
    };
    for (const Case c : {Case{1.0f}, Case{2.0f}}) {
        SCOPED_TRACE(testing::Message() << "gravity x" << c.multiplier);
        FighterScene scene;
        Body b = MakeBody(scene, {-10, 0, -10});
        b.character->m_GravityMultiplier = c.multiplier;
        b.character->m_JumpPower = 6;
        scene.Run(0.3f);
        b.driver->Jump = true;
        scene.Frame();
        b.driver->Jump = false;
        EXPECT_FALSE(b.character->IsGrounded());
        EXPECT_FALSE(b.animator->ApplyRootMotion);
        float airborne = 0;
        float peak = 0;
        auto* rb = b.object->GetComponent<engine::Rigidbody>();
        bool regroundedRising = false;
        while (!b.character->IsGrounded() && airborne < 3.0f) {
            const bool rising = rb->velocity().y > 0.5f;
            scene.Frame();
            airborne += FighterScene::kFrame;
            peak = std::max(peak, b.object->GetTransform().Position().y);
            if (rising && b.character->IsGrounded()) regroundedRising = true;
        }
        EXPECT_FALSE(regroundedRising) << "the ground ray must not find the ground while rising";
        // Time of flight 2 v / (g m), within a few frames.
        const float expected = 2 * 6 / (9.81f * c.multiplier);
        EXPECT_NEAR(airborne, expected, 0.12f);
        EXPECT_NEAR(peak, 36 / (2 * 9.81f * c.multiplier), 0.15f);
        EXPECT_TRUE(b.animator->ApplyRootMotion);
    }
}

TEST(ThirdPersonCharacterTwo, ADisabledBodyNeitherMovesNorAnimates) {
    FighterScene scene;
    Body b = MakeBody(scene, {-10, 0, -10});
    scene.Run(0.2f);
    b.character->SetEnabled(false);
    b.driver->Velocity = {0, 0, 1};
    const Vector3 at = b.object->GetTransform().Position();
    scene.Run(1.0f);
    EXPECT_LT((b.object->GetTransform().Position() - at).Magnitude(), 0.05f);
    EXPECT_FLOAT_EQ(b.animator->GetFloat("Forward"), 0.0f);
}

TEST(ThirdPersonCharacterTwo, EngagedFollowsTheOwnersRangeCalls) {
    FighterScene scene;
    Body b = MakeBody(scene, {-10, 0, -10});
    scene.Frame();
    b.character->InRangeEnemy();
    EXPECT_TRUE(b.animator->GetBool("Engaged"));
    scene.Run(0.5f);
    EXPECT_TRUE(b.animator->GetCurrentAnimatorStateInfo(0).IsName("Fighting Stance"));
    b.character->OutOfEnemyRange();
    EXPECT_FALSE(b.animator->GetBool("Engaged"));
}

}  // namespace
}  // namespace game
