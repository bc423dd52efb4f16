/*
 * Checks where the controller aims and how it steers, with a hero on flat ground and a camera
 * placed by hand. The fixture builds the hero, his gun and the controller; each test adds its own
 * scene, lets Aim run some frames and reads the aim point and the aimed character back. One test
 * looks down steeply so that foes are picked, the other looks level so that the view itself
 * decides.
 */
#include "kit/character/third_person_controller.h"

#include <gtest/gtest.h>

#include "engine/physics/physics_components.h"
#include "kit/character/character_motor.h"
#include "kit/character/gun.h"
#include "kit/character/test_support/kit_test_support.h"

namespace kit {
namespace {

using engine::Quaternion;
using engine::Vector3;

class ThirdPersonControllerTest : public testing::KitTest {
protected:
    void SetUp() override {
        KitTest::SetUp();
        world.AddSystem<engine::PhysicsSystem>();
        // FakeAI is what marks a character as a foe here; those made without it are on the hero's
        // side.
        Hooks::Of(world).FindAI = [](engine::Object& o) -> engine::Component* {
            return o.GetComponent<testing::FakeAI>();
        };
        testing::MakeGround(world, 80);
        hero = MakeCharacter("Hero", {0, 0, 0}, false);
        engine::Object* g = world.CreateObject("HeroGun");
        g->GetTransform().SetParent(&hero->GetTransform());
        g->GetTransform().SetLocalPosition({0.25f, 1.4f, 0.3f});
        hero->GetComponent<CharacterMotor>()->Weapons.push_back(g->AddComponent<Gun>());
        hero->GetComponent<CharacterMotor>()->StartWeapon = 1;
        controller = hero->AddComponent<ThirdPersonController>();
    }
    engine::Object* MakeCharacter(const std::string& name, const Vector3& position, bool ai) {
        engine::Object* o = testing::MakeCharacterBody(world, name, position);
        o->AddComponent<CharacterMotor>();
        if (ai) o->AddComponent<testing::FakeAI>();
        return o;
    }
    void Aim(int frames) {
        for (int i = 0; i < frames; ++i) {
            PlayerIntent intent;
            intent.Aim = true;
            // The intent goes in before the tick, so the motor has this frame's inputs when the
            // world updates.
            controller->Drive(intent);
            world.Tick(1 / 60.f);
        }
    }
    engine::Object* hero = nullptr;
    ThirdPersonController* controller = nullptr;
};

// Three characters stand nearer than Ahead, about 8.06 m away, and each must fail a different
// check: Friend by side, Hidden by sight, Aside by angle.
TEST_F(ThirdPersonControllerTest, UnderAHighCameraAimsAtTheNearestFoeAheadInSight) {
    engine::Object* ahead = MakeCharacter("Ahead", {-1, 0, 8}, true);
    MakeCharacter("Aside", {-6, 0, 2}, true);          // 70 degrees off the hero's facing
    MakeCharacter("Friend", {0, 0, 4}, false);         // no AI: the hero's side
    engine::Object* hidden = MakeCharacter("Hidden", {0.5f, 0, 5}, true);
    engine::Object* wall = world.CreateObject("Wall");
    wall->GetTransform().SetPosition({0.5f, 1, 4});
    // Spans x 0.2 to 0.8 at z = 4. The line from the hero's axis to Hidden crosses there at x =
    // 0.4 and is blocked; the one to Ahead passes at x = -0.5.
    wall->AddComponent<engine::BoxCollider>()->Size = {0.6f, 2, 0.2f};
    // A high camera behind and above, looking down at the hero.
    engine::Object* cam = world.CreateObject("Camera");
    // The view falls about 65 degrees, beyond the default HighCameraPitch of 50, so foe picking
    // applies.
    cam->GetTransform().SetPositionAndRotation({-3, 9, -3}, Quaternion::LookRotation(Vector3(3, -9, 3)));
    controller->Camera = &cam->GetTransform();

    Aim(20);
    EXPECT_EQ(controller->AimedCharacter(), ahead) << "the hidden one is nearer but behind a wall";
    const Vector3 t = controller->AimTarget();
    EXPECT_NEAR(t.x, -1, 0.01f);
    EXPECT_NEAR(t.z, 8, 0.01f);
    EXPECT_NEAR(t.y, 1.8f * 0.7f, 0.01f);
    EXPECT_TRUE(hero->GetComponent<CharacterMotor>()->IsAiming());

    // With the wall gone the foe aimed at is kept (no flicker between two), until he dies.
    world.Destroy(wall);
    // Were the hero still facing along z, Hidden would score about 5.7 and Ahead about 8.9, halved
    // to 4.5 for being the current target, so Ahead wins.
    Aim(2);
    EXPECT_EQ(controller->AimedCharacter(), ahead);
    ahead->GetComponent<CharacterMotor>()->Die();
    // One frame is enough: a dead motor is ruled out at once, whatever advantage the current
    // target had.
    Aim(1);
    EXPECT_EQ(controller->AimedCharacter(), hidden);
    // Letting go forgets the target.
    controller->Drive(PlayerIntent{});
    EXPECT_EQ(controller->AimedCharacter(), nullptr);
}

TEST_F(ThirdPersonControllerTest, OverTheShoulderAimsAtWhatTheViewMeetsAndMovesRelativeToIt) {
    engine::Object* wall = world.CreateObject("Wall");
    wall->GetTransform().SetPosition({0, 1, 10});
    wall->AddComponent<engine::BoxCollider>()->Size = {10, 4, 1};
    engine::Object* cam = world.CreateObject("Camera");
    // Behind the hero's shoulder, turned a quarter to the left of the world's forward... then back.
    cam->GetTransform().SetPositionAndRotation({0.5f, 1.7f, -3}, Quaternion::Identity());
    controller->Camera = &cam->GetTransform();
    Aim(5);
    EXPECT_EQ(controller->AimedCharacter(), nullptr);
    // The wall is 1 m deep around z = 10, so its near face is at 9.5. The level view runs along z
    // and keeps the camera's x.
    EXPECT_NEAR(controller->AimTarget().z, 9.5f, 0.01f) << "the wall's face, past the hero's own body";
    EXPECT_NEAR(controller->AimTarget().x, 0.5f, 0.01f);

    // The 20 degrees of pitch must not shorten or tilt the movement; only the quarter turn left
    // counts, making forward -x and right +z.
    cam->GetTransform().SetRotation(Quaternion::Euler(20, -90, 0));
    const Vector3 forward = controller->CameraRelative(0, 1);
    EXPECT_NEAR(forward.x, -1, 1e-4f);
    EXPECT_NEAR(forward.z, 0, 1e-4f);
    const Vector3 right = controller->CameraRelative(1, 0);
    EXPECT_NEAR(right.z, 1, 1e-4f);
    EXPECT_NEAR(controller->CameraRelative(1, 1).Magnitude(), 1, 1e-4f);
}

}  // namespace
}  // namespace kit
