// The feel of a landed blow: both fighters' animations hold for a few frames while the time
// scale and scaled time run on, the spark grows with the blow and only heavy blows shake the camera.

#include "game/combat/hit_feedback.h"

#include <algorithm>

#include <gtest/gtest.h>

#include "engine/render/camera.h"
#include "engine/render/particle_effect.h"
#include "game/combat/hit_cap.h"
#include "game/combat/test_support/melee_test_scene.h"

using namespace engine;
using namespace game;
using namespace game::testing;

TEST(HitFeedback, HeavierBlowsHoldLongerSparkBiggerAndOnlyKicksShake) {
    struct Case {
        int damage;
        HitType kind;
        int hold;
        float spark;
        bool shakes;
    };
    // The rows cover both ends of the clamps. Damage 10 would give a spark of 0.5 and is raised to
    // 1; 25 gives 1.25 and 3 + 1 frames; 200 would give 13 frames and a spark of 10, and is cut to
    // 6 and 2.5.
    const Case cases[] = {{10, HitType::RightJab, 3, 1.0f, false},
                          {25, HitType::LeftJab, 4, 1.25f, false},
                          {40, HitType::RightKick, 5, 2.0f, true},
                          {200, HitType::LeftKick, 6, 2.5f, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.damage);
        const HitFeel f = FeelOf(c.damage, c.kind);
        EXPECT_EQ(f.HoldFrames, c.hold);
        EXPECT_FLOAT_EQ(f.SparkScale, c.spark);
        EXPECT_EQ(f.Shake > 0, c.shakes);
    }
}

class HitFeedbackScene : public MeleeTest {
protected:
    HitFeedbackScene() {
        hero = Body("Hero", {0, 0, 0});
        heroAnimator = Animate(hero);
        victim = Body("Thug", {0, 0, 1.0f});
        victimAnimator = Animate(victim);
        Object* cam = world.CreateObject("Camera");
        cam->GetTransform().SetPosition({0, 3, -6});
        camera = cam->AddComponent<Camera>();
    }
    // Lands one blow of the given damage and kind, and returns the capsule that struck. The spark
    // is attached before the first frame, so HitCap::Start can detach it.
    HitCap* Strike(int damage, HitType kind) {
        HitCap* cap = Capsule(hero, kind == HitType::RightKick ? "Right Foot" : "Right Hand", damage);
        Object* spark = world.CreateObject("Spark");
        spark->GetTransform().SetParent(&cap->GetTransform(), false);
        auto* effect = spark->AddComponent<ParticleEffect>();
        effect->PlayOnAwake = false;
        cap->HitEffect = effect;
        // Lets the capsule start before it is armed; OnTriggerEnter needs the collider that Start
        // looks up.
        Frames(1);
        cap->Reaction = kind;
        cap->GetComponent<engine::Collider>()->SetEnabled(true);
        // Stops as soon as the contact has disarmed the capsule, so the short hold is still
        // running when the caller looks. The loop can also end without a contact, which is why the
        // tests first assert that the collider is disabled.
        for (int i = 0; i < 5 && cap->GetComponent<engine::Collider>()->Enabled(); ++i) Frames(1);
        return cap;
    }
    Object* hero = nullptr;
    Object* victim = nullptr;
    Animator* heroAnimator = nullptr;
    Animator* victimAnimator = nullptr;
    Camera* camera = nullptr;
};

TEST_F(HitFeedbackScene, AJabHoldsBothFightersWithoutTouchingTheTimeScale) {
    HitCap* cap = Strike(25, HitType::RightJab);
    ASSERT_FALSE(cap->GetComponent<engine::Collider>()->Enabled()) << "the blow landed";
    EXPECT_GT(heroAnimator->HeldFrames(), 0);
    EXPECT_GT(victimAnimator->HeldFrames(), 0);
    EXPECT_FLOAT_EQ(world.TimeScale(), 1.0f);
    const float held = victimAnimator->GetCurrentAnimatorStateInfo(0).NormalizedTime;
    const double scaled = world.Time().time;
    // Damage 25 holds for 4 frames. Two frames later the pose must be unchanged, and after six
    // more the hold is over.
    Frames(2);
    EXPECT_FLOAT_EQ(victimAnimator->GetCurrentAnimatorStateInfo(0).NormalizedTime, held) << "the pose holds";
    EXPECT_GT(world.Time().time, scaled) << "scaled time runs on";
    Frames(6);
    EXPECT_EQ(victimAnimator->HeldFrames(), 0);
    EXPECT_NE(victimAnimator->GetCurrentAnimatorStateInfo(0).NormalizedTime, held) << "and then moves again";
    EXPECT_FLOAT_EQ(cap->HitEffect->Scale, 1.25f);
    // FeelOf leaves Shake at 0 for a jab, and PlayHitFeedback then does not call the camera.
    EXPECT_EQ(camera->ShakeOffset().Magnitude(), 0.0f) << "a jab does not shake the camera";
}

TEST_F(HitFeedbackScene, AKickShakesTheCameraBrieflyAndSparksBigger) {
    HitCap* cap = Strike(40, HitType::RightKick);
    ASSERT_FALSE(cap->GetComponent<engine::Collider>()->Enabled());
    EXPECT_FLOAT_EQ(cap->HitEffect->Scale, 2.0f);
    // The offset in a single frame may be close to zero, so the largest of several is judged.
    float largest = 0;
    for (int i = 0; i < 6; ++i) {
        largest = std::max(largest, camera->ShakeOffset().Magnitude());
        Frames(1);
    }
    EXPECT_GT(largest, 0.005f);
    // FeelOf asks for 0.04 + 40 * 0.0015 = 0.10 here, so the bound leaves room above it.
    EXPECT_LT(largest, 0.2f) << "a small shake";
    EXPECT_EQ(camera->GetTransform().Position(), Vector3(0, 3, -6)) << "the object itself stays put";
    // A kick's shake lasts 0.18 seconds, and these frames have to outlast it.
    Frames(30);
    EXPECT_EQ(camera->ShakeOffset().Magnitude(), 0.0f);
}
