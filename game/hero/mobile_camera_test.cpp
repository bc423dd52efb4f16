// The high hero camera: its fixed diagonal view, who counts as near, and the danger hold.

#include <cmath>

#include "game/hero/mobile_camera.h"
#include "game/hero/test_support/hero_web_scene.h"
#include "kit/character/character_registry.h"
#include "kit/character/character_side.h"
#include "kit/character/mobile_input_controller.h"

using namespace engine;

namespace {

// Adds the followed camera on demand, so a test can place the hero or other characters before it
// exists.
class MobileCameraTest : public game::testing::HeroWebTest {
public:
    game::MobileCamera* Follow() {
        // Reuses the component until a test sets follow back to null, which must go with
        // destroying it.
        if (!follow) {
            follow = camera->AddComponent<game::MobileCamera>();
            follow->Target = hero->GetComponent<kit::CharacterMotor>();
        }
        return follow;
    }
    Object* Character(Vector3 at) {
        Object* o = world.CreateObject("Someone");
        o->GetTransform().SetPosition(at);
        o->AddComponent<kit::CharacterSide>();
        // Told only after the side component is on the object, so the registry can take the
        // newcomer in.
        kit::CharacterRegistry::NotifyChanged(world);
        return o;
    }
    game::MobileCamera* follow = nullptr;
};

TEST_F(MobileCameraTest, SettlesHighOnTheDiagonalAndGivesTheStickItsForward) {
    Hero().SetPositionAndRotation({10, 0, 4}, Quaternion::Euler(0, 90, 0));
    Follow();
    // Ten seconds: each frame leaves 29/30 of the remaining gap, so after 600 next to nothing is
    // left.
    Frames(600);
    const Vector3 pivot = hero->GetComponent<kit::CharacterMotor>()->Pivot();
    EXPECT_NEAR(Vector3::Distance(camera->GetTransform().Position(), pivot + Vector3{-3, 9, -3}), 0.0f, 1e-3f);
    const Vector3 diagonal = Vector3{1, 0, 1}.Normalized();
    EXPECT_NEAR(Vector3::Distance(follow->Forward(), diagonal), 0.0f, 1e-4f);
    EXPECT_NEAR(Vector3::Distance(hero->GetComponent<kit::MobileInputController>()->ForwardDirection, diagonal), 0.0f, 1e-4f);
    // Facing +x the look point leans sqrt(2) along +x; the view looks down 59 degrees at it.
    EXPECT_NEAR(Vector3::Distance(follow->TargetOffset(), {1.4142f, 0, 0}), 0.0f, 1e-3f);
    const Vector3 f = camera->GetTransform().Forward();
    // From (-3, 9, -3) to (1.4142, 0, 0) the view drops 9 over a flat distance of about 5.34, and
    // atan(9 / 5.34) is 59.33 degrees.
    EXPECT_NEAR(std::atan2(-f.y, std::hypot(f.x, f.z)) * 57.2958f, 59.33f, 0.05f);
    EXPECT_NEAR(camera->GetComponent<Camera>()->GetFieldOfView(), 45.0f, 1e-3f);
    EXPECT_EQ(follow->FramesWithoutHero(), 0);
}

TEST_F(MobileCameraTest, OnlyAnotherCharacterStrictlyBetweenFiveAndTenIsNear) {
    struct Case {
        float distance;
        bool near;
    };
    for (Case c : {Case{4.9f, false}, Case{5.0f, false}, Case{7.0f, true}, Case{10.0f, false}, Case{12.0f, false}}) {
        SCOPED_TRACE(c.distance);
        Object* other = Character(Hero().Position() + Vector3{c.distance, 0, 0});
        // A new component starts with zoom 0, so a near result cannot carry over from the case
        // before.
        Follow();
        Frames(2);
        EXPECT_EQ(follow->Zoom(), c.near ? 1.0f : 0.0f);
        world.DestroyImmediate(other);
        world.Destroy(follow);
        follow = nullptr;
        kit::CharacterRegistry::NotifyChanged(world);
        Frames(1);
    }
}

TEST_F(MobileCameraTest, DangerHoldsForTheZoomDelayThenBlendsBack) {
    for (float delay : {0.5f, 0.0f}) {
        SCOPED_TRACE(delay);
        Follow()->ZoomDelay = delay;
        Object* other = Character(Hero().Position() + Vector3{7, 0, 0});
        Frames(60);
        // The scale gains 1/30 a frame at OffsetSpeed 2, so 30 of these 60 frames are enough.
        EXPECT_FLOAT_EQ(follow->OffsetScale(), 1.0f) << "full danger after 0.5 s";
        world.DestroyImmediate(other);
        kit::CharacterRegistry::NotifyChanged(world);
        if (delay > 0) {
            // Zoom also loses 1/30 a frame, so 29 frames leave about 1/30 and danger still holds.
            Frames(29);
            EXPECT_FLOAT_EQ(follow->OffsetScale(), 1.0f) << "held";
        }
        // One frame more than the 30 the ramp needs, which absorbs rounding at the end of the
        // hold.
        Frames(31);
        EXPECT_FLOAT_EQ(follow->OffsetScale(), 0.0f) << "back to calm 0.5 s after the hold";
        // Guards the zero delay, which must never be divided by.
        EXPECT_TRUE(std::isfinite(follow->Zoom()));
        world.Destroy(follow);
        follow = nullptr;
        Frames(1);
    }
}

}  // namespace
