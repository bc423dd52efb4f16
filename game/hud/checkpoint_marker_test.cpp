// The checkpoint marker: a pin over a checkpoint on screen, an arrow on the screen's edge
// pointing towards one off screen or behind, from known camera poses.

#include "game/hud/checkpoint_marker.h"

#include <gtest/gtest.h>

#include "engine/core/world.h"
#include "engine/render/camera.h"
#include "engine/ui/ui_system.h"
#include "game/level/check_point.h"
#include "game/level/objectives_handler.h"

using namespace engine;
using namespace game;

namespace {

// One point to place and the placement expected for it; name only labels a failure, and rotation
// is ignored for rows that expect a pin.
struct Case {
    const char* name;
    Vector3 point;
    bool onScreen;
    Vector2 anchor;   // expected [0..1 from the bottom-left]
    float rotation;   // expected arrow turn [deg], off screen only
};

}  // namespace

TEST(CheckpointMarker, PinOnScreenArrowOnTheEdgeOffScreenOrBehind) {
    // A camera at the origin looking along +z, 60 degrees high, on a 1280 x 720 screen.
    World world;
    Object* cam = world.CreateObject("Camera");
    Camera* camera = cam->AddComponent<Camera>();
    camera->FieldOfView = 60;
    const float margin = 0.1f;  // 72 px
    // The margin is the same 72 px on both axes, though 0.1 is a share of the height. ex is 568 /
    // 1280 = 0.444 and ey is 288 / 720 = 0.4, so arrows stand at about 0.944 or 0.056 across, and
    // 0.9 or 0.1 up.
    const float ex = (640.0f - 72.0f) / 1280.0f, ey = (360.0f - 72.0f) / 720.0f;  // edge offsets from the centre
    // At depth 20 the view reaches 20 * tan(30) = 11.5 upwards and, at 16:9, 20.5 sideways, so an
    // offset of 100 is well outside. Turns count anticlockwise from pointing right. A point behind
    // keeps its side; one straight behind has none and takes the bottom edge.
    const Case cases[] = {
        {"straight ahead", {0, 0, 20}, true, {0.5f, 0.5f}, 0},
        {"far ahead, still a pin", {0, 0, 400}, true, {0.5f, 0.5f}, 0},
        {"far to the right", {100, 0, 20}, false, {0.5f + ex, 0.5f}, 0},
        {"far to the left", {-100, 0, 20}, false, {0.5f - ex, 0.5f}, 180},
        {"high above", {0, 100, 20}, false, {0.5f, 0.5f + ey}, 90},
        {"behind and to the right points right", {5, 0, -20}, false, {0.5f + ex, 0.5f}, 0},
        {"straight behind points down", {0, 0, -20}, false, {0.5f, 0.5f - ey}, -90},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const MarkerPlacement p = CheckpointMarker::Place(*camera, c.point, 1280, 720, margin);
        EXPECT_EQ(p.OnScreen, c.onScreen);
        EXPECT_NEAR(p.Anchor.x, c.anchor.x, 0.01f);
        EXPECT_NEAR(p.Anchor.y, c.anchor.y, 0.01f);
        if (!c.onScreen) {
            // Angles are compared as plain numbers, so -180 would fail the row that expects 180.
            EXPECT_NEAR(p.Rotation, c.rotation, 1.0f);
        }
    }
}

// Runs the whole component through ticks: no objective, a checkpoint ahead, the same one behind,
// then switched off while its objective still runs.
TEST(CheckpointMarker, MarksTheRunningObjectivesActiveCheckpointWithItsDistance) {
    World world;
    world.AddSystem<UISystem>();
    Object* cam = world.CreateObject("Camera");
    cam->AddComponent<Camera>()->FieldOfView = 60;
    Object* hero = world.CreateObject("Hero");
    // The distance is taken from the hero, not the camera: 42 - 2 gives 40, where the camera at
    // the origin would give 42.
    hero->GetTransform().SetPosition({0, 0, 2});
    ObjectivesHandler* handler = world.CreateObject("Level")->AddComponent<ObjectivesHandler>();
    Object* gate = world.CreateObject("Gate");
    gate->AddComponent<CheckPoint>();
    gate->GetTransform().SetPosition({0, -3.5f, 42});
    // Starts inactive, so the pin expected after InitObjective also relies on the objective's
    // start switching the gate on.
    gate->SetActive(false);
    Mission m;
    m.Objectives.push_back(Objective{ObjectiveTypes::secure, {}, {}, {{true, gate}}});
    handler->AllMissions = {m};

    Object* markerObject = world.CreateObject("Marker");
    auto* marker = markerObject->AddComponent<CheckpointMarker>();
    Object* pin = world.CreateObject("Pin");
    pin->GetTransform().SetParent(&markerObject->GetTransform());
    marker->Pin = pin->AddComponent<RectTransform>();
    marker->Distance = pin->AddComponent<Text>();
    Object* arrow = world.CreateObject("Arrow");
    arrow->GetTransform().SetParent(&markerObject->GetTransform());
    marker->Arrow = arrow->AddComponent<RectTransform>();
    marker->Player = hero;

    world.Tick(1.0f / 60.0f);
    EXPECT_FALSE(pin->ActiveSelf()) << "no objective runs";
    EXPECT_FALSE(arrow->ActiveSelf());

    handler->InitMission(0);
    handler->InitObjective(0);
    world.Tick(1.0f / 60.0f);
    EXPECT_TRUE(pin->ActiveSelf());
    EXPECT_FALSE(arrow->ActiveSelf());
    EXPECT_NEAR(marker->Pin->AnchorMin.x, 0.5f, 0.01f);
    // The gate's own position, 3.5 below the axis at depth 42, would project to about 0.43. A
    // result of 0.5 therefore needs the marker to aim roughly 3.5 above it.
    EXPECT_NEAR(marker->Pin->AnchorMin.y, 0.5f, 0.01f);
    EXPECT_EQ(marker->Distance->Value, "40 m");

    gate->GetTransform().SetPosition({0, -3.5f, -30});
    world.Tick(1.0f / 60.0f);
    EXPECT_FALSE(pin->ActiveSelf());
    EXPECT_TRUE(arrow->ActiveSelf()) << "behind the camera";
    EXPECT_NEAR(marker->Arrow->Rotation, -90, 1);

    gate->SetActive(false);  // reached and switched off
    world.Tick(1.0f / 60.0f);
    EXPECT_FALSE(pin->ActiveSelf());
    EXPECT_FALSE(arrow->ActiveSelf());
}
