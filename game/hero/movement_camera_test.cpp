// The circling camera: 20 degrees a second round the point its target stood at when it was made.

#include <gtest/gtest.h>

#include "engine/core/world.h"
#include "engine/log/log.h"
#include "game/hero/movement_camera.h"

using namespace engine;

TEST(MovementCamera, CirclesTheTargetsFirstPlaceAndWithoutATargetStaysPut) {
    World world;
    Object* target = world.CreateObject("Statue");
    target->GetTransform().SetPosition({5, 0, 5});
    Object* cam = world.CreateObject("Camera");
    cam->GetTransform().SetPosition({5, 3, -5});
    auto* circle = cam->AddComponent<game::MovementCamera>();
    circle->target = target;
    circle->speedMove = 2;
    // Awake ran before the field was set: wake it again as content would, with its target.
    circle->Awake();
    target->GetTransform().SetPosition({50, 0, 50});  // read once, not followed
    for (int i = 0; i < 60; ++i) world.Tick(1.0f / 60.0f);
    const Vector3 from = Vector3{5, 3, -5} - Vector3{5, 3, 5};
    const Vector3 to = cam->GetTransform().Position() - Vector3{5, 3, 5};
    EXPECT_NEAR(Vector3::SignedAngle(from, to, Vector3::Up()), 40.0f, 0.1f);
    EXPECT_NEAR(to.Magnitude(), from.Magnitude(), 1e-3f);

    LogCapture log;
    Object* lone = world.CreateObject("Lone Camera");
    lone->GetTransform().SetPosition({1, 2, 3});
    lone->AddComponent<game::MovementCamera>();
    for (int i = 0; i < 30; ++i) world.Tick(1.0f / 60.0f);
    EXPECT_EQ(lone->GetTransform().Position(), Vector3(1, 2, 3));
    EXPECT_TRUE(log.Contains("MovementCamera on Lone Camera: no target; the camera stays where it is"));
    EXPECT_EQ(log.Lines().size(), 1u) << "said once";
}
