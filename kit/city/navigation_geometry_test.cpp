/*
 * Checks, in small worlds built from boxes, which colliders become obstacles and which give
 * triangles, and that an obstacle carries its box's world centre, size and yaw.
 */
#include "kit/city/navigation_geometry.h"

#include <gtest/gtest.h>

#include "engine/physics/physics_components.h"

namespace kit {
namespace {

using engine::Vector3;

struct Yard {
    engine::World World;
    // World must be declared before this member, because the initializer already adds the system
    // to it.
    engine::PhysicsSystem* Physics = &World.AddSystem<engine::PhysicsSystem>(
        engine::LoadLayerTable(std::string(TETHER_SOURCE_DIR) + "/content/physics/layers.json"));

    engine::Object* Box(const char* name, const char* layer, const Vector3& at, const Vector3& size) {
        engine::Object* o = World.CreateObject(name);
        o->SetLayer(Physics->NameToLayer(layer));
        o->GetTransform().SetPosition(at);
        o->AddComponent<engine::BoxCollider>()->Size = size;
        return o;
    }
};

TEST(NavigationGeometry, OnlySolidStaticBuildingBoxesBecomeFootprintsPlacedInTheWorld) {
    Yard yard;
    engine::Object* tower = yard.Box("Tower", "Building", {10, 0, 5}, {4, 20, 6});
    // The raised centre lies on the yaw axis, so turning the tower leaves x and z at 10 and 5, and
    // y becomes 10.
    tower->GetComponent<engine::BoxCollider>()->Center = {0, 10, 0};
    tower->GetTransform().SetEulerAngles({0, 30, 0});
    tower->GetTransform().SetLocalScale({2, 1, 0.5f});
    yard.Box("Door", "Building", {0, 0, 0}, {1, 2, 1})->GetComponent<engine::BoxCollider>()->IsTrigger = true;
    // Even a kinematic body counts as attached, so this box is left out.
    yard.Box("Crane", "Building", {0, 0, 20}, {1, 1, 1})->AddComponent<engine::Rigidbody>()->IsKinematic = true;
    yard.Box("Ground", "Ground", {0, -0.5f, 0}, {100, 1, 100});
    yard.Box("Shelter", "Building", {-30, 0, 0}, {3, 3, 3})->SetActive(false);

    engine::NavBuildInput input;
    AddBuildingFootprints(yard.World, *yard.Physics, input);
    ASSERT_EQ(input.Obstacles.size(), 1u) << "the trigger, the moving box, the ground and the inactive box are no footprints";
    const engine::NavBox& f = input.Obstacles[0];
    EXPECT_NEAR(f.Center.y, 10, 1e-4f);
    EXPECT_NEAR(f.Center.x, 10, 1e-4f);
    EXPECT_NEAR(f.Center.z, 5, 1e-4f);
    // Local size times scale: 4 * 2 = 8, 20 * 1 = 20 and 6 * 0.5 = 3.
    EXPECT_NEAR(f.Size.x, 8, 1e-4f);
    EXPECT_NEAR(f.Size.y, 20, 1e-4f);
    EXPECT_NEAR(f.Size.z, 3, 1e-4f);
    EXPECT_NEAR(f.Yaw, 30, 1e-3f);
    EXPECT_TRUE(input.Vertices.empty()) << "footprints add no triangles";
}

TEST(NavigationGeometry, WalkableLayersGiveTheirStaticTrianglesAndUnknownNamesAreSkipped) {
    Yard yard;
    yard.Box("Ground", "Ground", {0, -0.5f, 0}, {100, 1, 100});
    yard.Box("Tower", "Building", {10, 5, 5}, {4, 10, 6});

    engine::NavBuildInput none;
    CollectWalkableGeometry(*yard.Physics, {}, none);
    EXPECT_TRUE(none.Vertices.empty()) << "no walkable layers, nothing to walk on";

    engine::NavBuildInput ground;
    CollectWalkableGeometry(*yard.Physics, {"Ground", "No Such Layer"}, ground);
    ASSERT_FALSE(ground.Indices.empty());
    // The ground's top is at -0.5 + 0.5 = 0 while the tower reaches y = 10, so any triangle
    // touching its upper corners would fail here.
    for (const Vector3& v : ground.Vertices) EXPECT_LE(v.y, 1e-4f) << "only the ground, not the tower";

    engine::NavBuildInput city;
    FillCityNavigationGeometry(yard.World, *yard.Physics, {"Ground", "Building"}, city);
    // With Building walkable too, the tower enters the input both ways: as extra triangles and as
    // the one obstacle.
    EXPECT_GT(city.Indices.size(), ground.Indices.size());
    EXPECT_EQ(city.Obstacles.size(), 1u);
}

}  // namespace
}  // namespace kit
