// The pedestrians' locomotion on a plain piece of ground: how a wanted velocity becomes forward and
// turn amounts, the low-ceiling switches, falling with extra gravity, a body held at its height as
// the agent holds it, and footsteps.

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/animation/animator.h"
#include "engine/physics/capsule_collider.h"
#include "engine/physics/rigidbody.h"
#include "game/npc/test_support/pedestrian_scene.h"
#include "game/npc/third_person_character.h"

using namespace engine;
using game::ThirdPersonCharacter;
using game::test::MoveDriver;
using game::test::PedestrianScene;

namespace {

// The pointers lead into the scene's world, so a Body is good only while its PedestrianScene
// lives.
struct Body {
    Object* object;
    ThirdPersonCharacter* locomotion;
    MoveDriver* driver;
    Animator* animator;
};

// Builds the body by hand instead of through AddPedestrian: without an agent or AI, gravity acts
// on it and MoveDriver supplies the Move call of each frame.
Body MakeBody(PedestrianScene& scene, const Vector3& at, bool useCapsule = false, bool preventStanding = false) {
    Object* o = scene.World.CreateObjectUnderConstruction("Body", nullptr);
    o->SetLayer(scene.Layer("Pedestrian"));
    o->GetTransform().SetPosition(at);
    game::test::AddCharacterBody(*o, 70, 0.3f);
    auto* animator = o->AddComponent<Animator>();
    animator->Controller = "pedestrian";
    o->AddComponent<AudioSource>();
    auto* locomotion = o->AddComponent<ThirdPersonCharacter>();
    locomotion->GroundLayer = 1u << scene.Layer("Ground");
    locomotion->HeadLayer = 1u << scene.Layer("Building");
    // This body stands on the ground itself, not on the raised walkable mesh, so it does without
    // the 0.4 m that AddPedestrian sets.
    locomotion->m_GroundCheckDistance = 0.3f;
    locomotion->UseScaleCapsuleForCrouch = useCapsule;
    locomotion->UsePreventStandingInLowHead = preventStanding;
    auto* driver = o->AddComponent<MoveDriver>();
    scene.World.FinishConstruction(o);
    return {o, locomotion, driver, animator};
}

float Yaw(const Object& o) { return o.GetTransform().Rotation().EulerAngles().y; }

}  // namespace

TEST(ThirdPersonCharacter, WantedVelocityBecomesForwardAndTurnAmounts) {
    PedestrianScene scene;
    Body b = MakeBody(scene, {-10, 0, -15});
    // Set away from 1 so that the moving cases can be told from standing still, where the speed
    // must be exactly 1.
    b.locomotion->m_AnimSpeedMultiplier = 1.25f;
    // Twelve frames for the body to settle, as the checks below need it grounded.
    scene.Run(0.2f);
    ASSERT_TRUE(b.locomotion->IsGrounded());
    EXPECT_TRUE(b.object->GetComponent<Rigidbody>()->FreezeRotationY) << "only the locomotion turns the body";

    struct Case {
        Vector3 move;
        float forward;
        float turn;
        float animSpeed;
    };
    const Case cases[] = {
        {{0, 0, 3}, 1.0f, 0.0f, 1.25f},    // longer than 1 counts as 1
        {{0, 0, 0.5f}, 0.5f, 0.0f, 1.25f},  // shorter is left alone
        {{0, 0, 0}, 0.0f, 0.0f, 1.0f},      // standing still
        {{0, 0, -0.5f}, -0.5f, std::numbers::pi_v<float>, 1.25f},
    };
    for (const Case& c : cases) {
        // Move turns the body and measures the wanted velocity against its facing, so each case
        // must start from the same rotation.
        b.object->GetTransform().SetRotation(Quaternion::Identity());
        // Called directly, with no frame ticked before the checks, so the driver's own Move cannot
        // overwrite the amounts.
        b.locomotion->Move(c.move, false, false);
        EXPECT_NEAR(b.locomotion->ForwardAmount(), c.forward, 1e-5f) << c.move.z;
        // Straight behind is half a turn either way, so the sign is left out of the comparison.
        EXPECT_NEAR(std::abs(b.locomotion->TurnAmount()), c.turn, 1e-5f) << c.move.z;
        EXPECT_FLOAT_EQ(b.animator->Speed, c.animSpeed) << c.move.z;
    }

    // A turn to the right on the spot: a quarter turn's amount at the standing turn rate.
    b.object->GetTransform().SetRotation(Quaternion::Identity());
    b.locomotion->Move({1, 0, 0}, false, false);
    EXPECT_NEAR(b.locomotion->TurnAmount(), std::numbers::pi_v<float> / 2, 1e-5f);
    // About 1.571 * 180 / 60 = 4.71 degrees for one 60 Hz frame; the wanted velocity points
    // sideways, so the forward amount is 0 and the standing rate applies alone.
    const float expected = std::numbers::pi_v<float> / 2 * 180.0f * scene.World.DeltaTime();
    EXPECT_NEAR(Yaw(*b.object), expected, 1e-3f);

    // Standing still, the forward blend dies away and no footsteps come.
    b.locomotion->footsSoundActive = true;
    b.locomotion->m_FootstepSounds = {{"footstep_1"}, {"footstep_2"}, {"footstep_3"}};
    b.driver->Velocity = {0, 0, 1};
    scene.Run(1.0f);
    EXPECT_GT(b.animator->GetFloat("Forward"), 0.9f);
    b.driver->Velocity = {};
    scene.Run(0.5f);
    // Counted only after half a second of standing, since a step may still come while the blend
    // dies away; the two seconds after it must add none.
    const int steps = b.locomotion->Footsteps();
    scene.Run(2.0f);
    EXPECT_LT(b.animator->GetFloat("Forward"), 0.01f);
    EXPECT_EQ(b.locomotion->Footsteps(), steps);
    EXPECT_FLOAT_EQ(b.animator->Speed, 1.0f);
    EXPECT_EQ(scene.World.ComponentFaults(), 0);
}

// The three flags before the last are the setup, and crouching is the expected result.
struct CeilingCase {
    const char* name;
    bool useCapsule;
    bool preventStanding;
    bool ceiling;
    bool crouching;
};

// GoogleTest finds this by argument lookup and prints the case's name in place of its raw bytes.
void PrintTo(const CeilingCase& c, std::ostream* os) { *os << c.name; }

class LowCeiling : public ::testing::TestWithParam<CeilingCase> {};

TEST_P(LowCeiling, CrouchesOnlyWhenASwitchAsksForTheHeadroomTest) {
    const CeilingCase& c = GetParam();
    PedestrianScene scene;
    // The underside at 1.2 m is well below the 1.8 m capsule, and the slab reaches 4 m to each
    // side of the start, so the slow walk below ends still under it.
    if (c.ceiling) scene.AddCeiling(-14, -6, -4, 4, 1.2f);
    Body b = MakeBody(scene, {-10, 0, 0}, c.useCapsule, c.preventStanding);
    // Crouch stays false on the driver, so a crouch seen here can come only from the headroom
    // test.
    b.driver->Velocity = {0, 0, 0.3f};
    scene.Run(1.0f);
    EXPECT_EQ(b.locomotion->IsCrouching(), c.crouching);
    EXPECT_EQ(b.animator->GetBool("Crouch"), c.crouching);
    // Asked for no crouch, the capsule keeps its standing size either way.
    EXPECT_FLOAT_EQ(b.object->GetComponent<CapsuleCollider>()->Height, 1.8f);
    EXPECT_EQ(scene.World.ComponentFaults(), 0);
}

// BothOff shows that a ceiling alone causes no crouch, and BothOnOpenSky that the switches alone
// cause none; the two cases between show that either switch is enough under a ceiling.
INSTANTIATE_TEST_SUITE_P(Switches, LowCeiling,
                         ::testing::Values(CeilingCase{"BothOff", false, false, true, false},
                                           CeilingCase{"HeadroomStep", false, true, true, true},
                                           CeilingCase{"CapsuleStep", true, false, true, true},
                                           CeilingCase{"BothOnOpenSky", true, true, false, false}),
                         [](const auto& p) { return std::string(p.param.name); });

TEST(ThirdPersonCharacter, FallsWithExtraGravityAndShortensTheRayOnlyWhileRising) {
    PedestrianScene scene;
    Body b = MakeBody(scene, {-10, 3, 0});
    const float orig = b.locomotion->m_GroundCheckDistance;
    // Negative means not landed yet; the loop gives up after 90 frames, 1.5 s, and the assertion
    // after it then fails.
    float landedAt = -1;
    for (int i = 0; i < 90 && landedAt < 0; ++i) {
        scene.Frame();
        const float vy = b.object->GetComponent<Rigidbody>()->velocity().y;
        if (!b.locomotion->IsGrounded()) {
            EXPECT_FALSE(b.animator->ApplyRootMotion) << "no root motion in the air";
            EXPECT_FLOAT_EQ(b.locomotion->GroundCheckDistance(), vy > 0 ? 0.01f : orig);
        } else {
            // Frame i has already been ticked, hence i + 1: landing in the pass with i = 32 counts
            // as 33 / 60 = 0.55 s.
            landedAt = static_cast<float>(i + 1) * PedestrianScene::kFrame;
        }
    }
    // Three metres take 0.78 s under plain gravity, 0.55 s under twice that.
    ASSERT_GT(landedAt, 0);
    // The limit lies between the two fall times. The ray reaches about 0.2 m below the feet, but
    // even a 2.8 m fall under plain gravity takes 0.76 s, so an early find cannot pass for extra
    // gravity.
    EXPECT_LT(landedAt, 0.68f);
    EXPECT_TRUE(b.animator->ApplyRootMotion);
    EXPECT_FLOAT_EQ(b.locomotion->GroundCheckDistance(), orig);
}

TEST(ThirdPersonCharacter, ABodyHeldAtItsHeightKeepsItsFullRayAndFindsTheGroundWhenLowered) {
    // As the agent holds a pedestrian: no gravity, height frozen, so it never moves up or down.
    PedestrianScene scene;
    Body b = MakeBody(scene, {-10, 1, 0});
    auto* body = b.object->GetComponent<Rigidbody>();
    // Set before the first frame, so the body has no chance to start falling.
    body->UseGravity = false;
    body->FreezePositionY = true;
    const float orig = b.locomotion->m_GroundCheckDistance;
    scene.Run(0.5f);
    EXPECT_FALSE(b.locomotion->IsGrounded());
    EXPECT_FLOAT_EQ(b.locomotion->GroundCheckDistance(), orig) << "only a rising body shortens its ray";

    // From 0.15 m the ray starts 0.25 m over the ground, within its 0.3 m; from 1 m it started 1.1
    // m up and fell short.
    b.object->GetTransform().SetPosition({-10, 0.15f, 0});  // the ray now reaches the ground
    scene.Run(0.1f);
    EXPECT_TRUE(b.locomotion->IsGrounded());
    EXPECT_TRUE(b.animator->ApplyRootMotion);
    EXPECT_EQ(scene.World.ComponentFaults(), 0);
}

TEST(ThirdPersonCharacter, FootstepsNeverRepeatAndKeepTheirPaceAtAnyFrameRate) {
    int counts[2] = {0, 0};
    const float frames[2] = {1.0f / 60.0f, 1.0f / 30.0f};
    for (int k = 0; k < 2; ++k) {
        // A fresh scene for each rate, so both counts start from zero and from the same place.
        PedestrianScene scene;
        Body b = MakeBody(scene, {-10, 0, -15});
        // A reference to the driver's growing list, so it shows the steps added by the ticks
        // below.
        const std::vector<std::string>& steps = b.driver->Footsteps;
        b.locomotion->footsSoundActive = true;
        b.locomotion->m_StepInterval = 0.4f;
        b.locomotion->m_FootstepSounds = {{"footstep_1"}, {"footstep_2"}, {"footstep_3"}};
        b.driver->Velocity = {0, 0, 1};
        // Six seconds either way: 360 ticks at 60 Hz, 180 at 30 Hz. The world is ticked directly
        // because Run uses kFrame.
        const int n = static_cast<int>(6.0f / frames[k] + 0.5f);
        for (int i = 0; i < n; ++i) scene.World.Tick(frames[k]);
        // Without enough steps the loop below would compare little or nothing and still pass.
        ASSERT_GE(steps.size(), 5u);
        // Only neighbours must differ; a clip may come back after another one has played.
        for (std::size_t i = 1; i < steps.size(); ++i) EXPECT_NE(steps[i], steps[i - 1]) << "step " << i;
        counts[k] = static_cast<int>(steps.size());
        EXPECT_EQ(scene.World.ComponentFaults(), 0);
    }
    // One step of slack, as the last step may fall just before or just after the six seconds end.
    EXPECT_NEAR(counts[0], counts[1], 1) << "the step cycle follows time, not frames";
}
