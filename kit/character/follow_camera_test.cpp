/*
 * Runs the camera in small worlds, ticking by hand and reading back the camera's transform. One
 * test checks placement and walls with physics but no input; the other checks the turn button with
 * input but no physics.
 */
#include "kit/character/follow_camera.h"

#include <gtest/gtest.h>

#include "engine/input/input_module.h"
#include "engine/physics/physics_components.h"
#include "kit/character/character_motor.h"

namespace kit {
namespace {

using engine::Quaternion;
using engine::Vector3;

TEST(FollowCamera, KeepsBehindTheShoulderAndComesInFrontOfWalls) {
    engine::World world;
    world.AddSystem<engine::PhysicsSystem>();
    engine::Object* hero = world.CreateObject("Hero");
    hero->GetTransform().SetPositionAndRotation({2, 0, 5}, Quaternion::Euler(0, 90, 0));
    auto* motor = hero->AddComponent<CharacterMotor>();  // no body: the pivot is 0.8 of 1.8 m up
    engine::Object* camObject = world.CreateObject("Camera");
    auto* cam = camObject->AddComponent<FollowCamera>();
    cam->Target = &hero->GetTransform();
    cam->Pitch = 0;
    // The first tick places the camera at full distance and shoulder offset with no easing, so
    // exact positions can be checked after one frame.
    world.Tick(1 / 60.f);

    // Facing +x: behind is -x, the right shoulder is -z.
    const Vector3 pivot = motor->Pivot();
    const Vector3 p = camObject->GetTransform().Position();
    EXPECT_NEAR(p.x, pivot.x - cam->Distance, 1e-3f);
    EXPECT_NEAR(p.y, pivot.y + cam->Height, 1e-3f);
    EXPECT_NEAR(p.z, pivot.z - cam->ShoulderOffset, 1e-3f);
    EXPECT_GT(Vector3::Dot(camObject->GetTransform().Forward(), {1, 0, 0}), 0.999f);

    // A wall between the hero and the camera pulls the camera in front of it.
    engine::Object* wall = world.CreateObject("Wall");
    // The wall's face towards the hero is at x = -0.5 + 0.1 = -0.4, and the unblocked camera would
    // sit at 2 - 3.5 = -1.5, so the camera must stop between -0.4 and the pivot.
    wall->GetTransform().SetPosition({-0.5f, 1, 5});
    wall->AddComponent<engine::BoxCollider>()->Size = {0.2f, 6, 6};
    world.Tick(1 / 60.f);
    EXPECT_GT(camObject->GetTransform().Position().x, -0.4f);
    EXPECT_LT(camObject->GetTransform().Position().x, pivot.x);
}

TEST(FollowCamera, ThePointerTurnsItOnlyWhileTheMiddleButtonIsHeld) {
    engine::World world;
    auto& input = world.AddSystem<engine::InputModule>(engine::InputBindings::Parse(R"({
        "axes": [{"name": "Mouse X", "mouse": "x"}, {"name": "Mouse Y", "mouse": "y"}],
        "buttons": [{"name": "CameraTurn", "keys": ["Mouse2"]}, {"name": "Fire1", "keys": ["Mouse0"]}]})", "bindings"));
    engine::Object* hero = world.CreateObject("Hero");
    engine::Object* camObject = world.CreateObject("Camera");
    auto* cam = camObject->AddComponent<FollowCamera>();
    cam->Target = &hero->GetTransform();
    // Pointer motion goes in before BeginFrame, and the world ticks last so that LateUpdate reads
    // this frame's axes.
    auto frame = [&](float dx, float dy) {
        input.Keyboard().MouseMove(dx, dy);
        input.BeginFrame(1 / 60.f, world.Time().unscaledTime);
        world.Tick(1 / 60.f);
        return camObject->GetTransform().Rotation();
    };
    // The first frame also fixes the starting view that later rotations are compared with.
    const Quaternion start = frame(0, 0);
    // Sweeping the pointer over the screen, with or without the left button (a click on START).
    for (int i = 0; i < 30; ++i) frame(40, i % 2 ? 30.0f : -25.0f);
    input.Keyboard().MouseButton(0, true);
    for (int i = 0; i < 10; ++i) frame(-30, 60);
    input.Keyboard().MouseButton(0, false);
    EXPECT_LT(Quaternion::Angle(start, frame(0, 0)), 0.01f) << "no turn without the middle button";

    input.Keyboard().MouseButton(2, true);
    frame(0, 0);
    frame(40, 0);
    // The hero's heading is 0, so the yaw is the turn alone: 40 * 0.1 * 2.5 = 10 degrees.
    EXPECT_NEAR(cam->Yaw(), 40 * 0.1f * cam->LookSensitivity, 0.01f) << "turns while it is held";
    input.Keyboard().MouseButton(2, false);
    frame(0, 0);
    // Read after the release has had a frame of its own, so the large move that follows is tested
    // with the button up.
    const float yaw = cam->Yaw();
    frame(200, 0);
    EXPECT_FLOAT_EQ(cam->Yaw(), yaw);
}

}  // namespace
}  // namespace kit
