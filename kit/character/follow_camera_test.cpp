#include "kit/character/follow_camera.h"

#include <gtest/gtest.h>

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
    wall->GetTransform().SetPosition({-0.5f, 1, 5});
    wall->AddComponent<engine::BoxCollider>()->Size = {0.2f, 6, 6};
    world.Tick(1 / 60.f);
    EXPECT_GT(camObject->GetTransform().Position().x, -0.4f);
    EXPECT_LT(camObject->GetTransform().Position().x, pivot.x);
}

}  // namespace
}  // namespace kit
