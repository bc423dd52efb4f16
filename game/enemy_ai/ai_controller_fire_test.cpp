// Aiming and firing: the peek's aim and fire windows, the aim height, the first sample, the aim
// error and the weapon asked for.

#include <gtest/gtest.h>

#include "game/enemy_ai/test_support/armed_scene.h"

namespace game {
namespace {

using engine::Vector3;

// The hero 12 m in front of a gunman whose own frames are left out: the test drives its steps.
struct Gunfight {
    Gunfight() {
        hero = yard.AddHero({0, 0, 12}, 180);
        me = yard.AddGunman({0, 0, 0});
        motor = me->GetComponent<kit::CharacterMotor>();
        yard.Settle();
        me->SetEnabled(false);
        me->SetEnemyForTest(hero->GetObject());
        me->SetAwareForTest(true);
    }
    AIController::FireInputs Step(bool wasAware = true) {
        yard.Frame();
        return me->aimAndFire(*hero->GetObject(), hero, *motor, wasAware);
    }
    test::ArmedScene yard;
    kit::CharacterMotor* hero = nullptr;
    AIController* me = nullptr;
    kit::CharacterMotor* motor = nullptr;
};

class Fire : public ::testing::Test, public Gunfight {
protected:
    void TearDown() override { EXPECT_EQ(yard.World.ComponentFaults(), 0); }
};

TEST_F(Fire, PeekAimsFromItsStartAndFiresInsideTheWindowAndTheWalkingCycle) {
    // A peek of 0.5 + 0.9 + 0.5 s under a walking cycle of 1 s on and 0.25 s off.
    me->setState(AIState::fireInCover, AISituation{});
    const float dt = test::StreetYard::kFrame;
    struct Window {
        float from, to;
        bool aim, fire;
    };
    const Window windows[] = {{0.02f, 0.48f, true, false}, {0.52f, 0.98f, true, true}, {1.02f, 1.23f, false, false},
                              {1.27f, 1.38f, true, true},  {1.42f, 1.88f, true, false}};
    for (int n = 0; n * dt < 1.9f; ++n) {
        const float t = static_cast<float>(n) * dt;
        me->SetStateForTest(AIState::fireInCover, t);
        const AIController::FireInputs given = Step();
        for (const Window& w : windows) {
            if (t < w.from || t > w.to) continue;
            EXPECT_EQ(given.Aim, w.aim) << "at " << t << " s";
            EXPECT_EQ(given.Fire, w.fire) << "at " << t << " s";
        }
    }
}

TEST_F(Fire, HidingWithAGoodCoverNeitherAimsNorFires) {
    AISituation good;
    good.IsTargetCoverGood = true;
    me->setState(AIState::hideInCover, good);
    Step();
    const AIController::FireInputs given = Step();
    EXPECT_FALSE(given.Aim);
    EXPECT_FALSE(given.Fire);
    me->setState(AIState::approach, AISituation{});
    EXPECT_TRUE(Step().Fire) << "no burst limit on the way";
}

TEST_F(Fire, AimHeightAndTheFirstSample) {
    struct Case {
        const char* what;
        bool crouch;
        float fraction;  // of the hero's standing capsule height
    };
    for (const Case& c : {Case{"standing in the open", false, 0.64f}, Case{"crouching in the open", true, 0.24f}}) {
        SCOPED_TRACE(c.what);
        Gunfight f;
        for (int i = 0; i < 5; ++i) {
            if (c.crouch) f.hero->InputCrouch();
            f.yard.Frame();
        }
        if (c.crouch) f.hero->InputCrouch();
        f.Step(false);
        const float h = f.hero->DefaultCapsuleHeight();
        EXPECT_NEAR(f.me->AimTarget().y, c.fraction * h, 1e-4f);
        // The first sample of a life sets both points: no glide in from the world origin.
        EXPECT_NEAR(Vector3::Distance(f.me->SmoothedAimTarget(), f.me->AimTarget()), 0, 1e-4f);
        EXPECT_NEAR(Vector3::Distance(f.me->FireTarget(), f.me->AimTarget()), 0, 1e-4f) << "AimSpread 0: exact";
    }
}

TEST_F(Fire, SamplesLagByTheReactionTimeAndAimErrorGrowsWithDistance) {
    Step(false);
    const Vector3 first = me->AimTarget();
    hero->GetTransform().SetPosition({3, 0, 12});
    Step();
    EXPECT_EQ(me->AimTarget(), first) << "the sample waits for the reaction time";
    for (int i = 0; i < 24; ++i) Step();
    EXPECT_NEAR(me->AimTarget().x, 3, 1e-4f);
    EXPECT_LT(me->SmoothedAimTarget().x, 3) << "the smoothed point glides after the sample";

    // Default radius 0..1 over 3..20 m: at 20 m and beyond the error per axis stays within AimSpread.
    me->AimSpread = 0.5f;
    hero->GetTransform().SetPosition({0, 0, 25});
    for (int i = 0; i < 40; ++i) {
        Step();
        const Vector3 d = me->FireTarget() - me->SmoothedAimTarget();
        EXPECT_LE(std::abs(d.x), 0.5f);
        EXPECT_LE(std::abs(d.y), 0.5f);
        EXPECT_LE(std::abs(d.z), 0.5f);
    }
    hero->GetTransform().SetPosition({0, 0, 2.5f});
    Step();
    EXPECT_NEAR(Vector3::Distance(me->FireTarget(), me->SmoothedAimTarget()), 0, 1e-5f) << "no error within 3 m";
}

TEST_F(Fire, WeaponAskedIsClampedToTheMotorsSlots) {
    struct Case {
        int use, slot;
    };
    for (const Case& c : {Case{2, 1}, Case{1, 1}, Case{0, 0}}) {
        me->Fighting.WeaponToUse = c.use;
        Step();
        EXPECT_EQ(motor->CurrentWeapon(), c.slot) << "WeaponToUse " << c.use;
    }
}

}  // namespace
}  // namespace game
