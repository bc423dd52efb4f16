// The city's edge: invisible walls outside the ground slab stop whatever is walked, driven or
// thrown towards it, and leave the navigation mesh as it was.

#include <gtest/gtest.h>

#include "engine/navigation/nav_mesh.h"
#include "engine/physics/physics_components.h"
#include "engine/render/shape_renderer.h"
#include "kit/city/city_generator.h"
#include "kit/city/test_support/city_world.h"

namespace kit {
namespace {

using engine::Object;
using engine::Vector3;

// One row of the table below: a body on a named physics layer, where it starts and how it is sent
// at the edge.
struct EdgeCase {
    const char* what;
    const char* layer;
    Vector3 start;
    Vector3 velocity;
    /// Pushed every frame, as a walking character is, rather than set going once.
    bool pushed;
};

TEST(CityEdge, BodiesPushedTowardsTheEdgeStopAtItsWalls) {
    test::CityWorldOptions options = test::SmallCity();
    // Only collisions matter here, so the navigation mesh is not built.
    options.BuildNavigation = false;
    test::CityWorld city(options);
    const Vector3 lo = city.Layout.Min, hi = city.Layout.Max;
    const float midX = (lo.x + hi.x) * 0.5f, midZ = (lo.z + hi.z) * 0.5f;
    // Each row starts inside the city and tests another way out: steady pushing, speed, a high arc
    // from the ground and one that starts at 35 m.
    const EdgeCase cases[] = {
        {"a character walking west off the outer road", "Player", {3, 1.0f, midZ}, {-6, 0, 0}, true},
        {"a car driven east", "Vehicle", {hi.x - 8, 1.0f, midZ}, {25, 0, 0}, false},
        {"a body thrown high over the south edge", "Ragdoll", {midX, 1.0f, 4}, {0, 24, -30}, false},
        {"a body thrown from a roof height over the north edge", "Ragdoll", {midX, 35.0f, hi.z - 3}, {0, 10, 40}, false},
    };
    for (const EdgeCase& c : cases) {
        SCOPED_TRACE(c.what);
        Object* o = city.World.CreateObject("Body");
        o->SetLayer(city.Physics->NameToLayer(c.layer));
        o->GetTransform().SetPosition(c.start);
        o->AddComponent<engine::SphereCollider>()->Radius = 0.5f;
        auto* body = o->AddComponent<engine::Rigidbody>();
        body->Mass = 70.0f;
        city.Run(1.0f / 30.0f);
        body->SetVelocity(c.velocity);
        // 150 frames at 30 a second are five seconds. The car at 25 m/s would cover 125 m
        // unhindered, with the edge only 8 m away.
        for (int frame = 0; frame < 150; ++frame) {
            // The vertical speed is left to the simulation; writing the table's zero would cancel
            // gravity every frame.
            if (c.pushed) body->SetVelocity({c.velocity.x, body->velocity().y, c.velocity.z});
            city.Run(1.0f / 30.0f);
        }
        const Vector3 p = o->GetTransform().Position();
        EXPECT_GT(p.x, lo.x) << p.x;
        EXPECT_LT(p.x, hi.x) << p.x;
        EXPECT_GT(p.z, lo.z) << p.z;
        EXPECT_LT(p.z, hi.z) << p.z;
        // A body that slipped past the slab would have fallen far below this by now.
        EXPECT_GT(p.y, -0.1f) << "still on the ground slab";
        // Removed, with a frame to take effect, so that the next case does not collide with it.
        city.World.Destroy(o);
        city.Run(1.0f / 30.0f);
    }
}

// Looks at the walls three ways: as boxes in the layout, as objects made by BuildCity, and by
// their absence from the navigation mesh.
TEST(CityEdge, TheWallsAreInvisibleSolidsOffTheNavigationMesh) {
    test::CityWorld city(test::SmallCity());
    ASSERT_EQ(city.Layout.Walls.size(), 4u);
    for (const CityBox& w : city.Layout.Walls) {
        // The top must clear the tallest roof allowed by a set margin, so that a body thrown from
        // a roof still meets the wall.
        EXPECT_GE(w.Center.y + w.Size.y * 0.5f, city.Layout.Params.MaxHeight + CityLayout::kWallAboveRoofs);
        EXPECT_LT(w.Center.y - w.Size.y * 0.5f, -1.0f) << "reaches below the ground slab";
    }
    // The generator's walls: a collider on the "Boundary" layer, nothing drawn.
    engine::Object* root = city.World.CreateObjectUnderConstruction("Generated", nullptr);
    CityLayers layers;
    layers.Boundary = city.Physics->NameToLayer("Boundary");
    // BuildCity skips negative layers, so an unknown name would leave the walls on their default
    // layer.
    ASSERT_GE(layers.Boundary, 0);
    BuildCity(city.World, city.Layout, &root->GetTransform(), layers);
    // Objects are made under construction, so the root is finished only once its whole tree
    // stands.
    city.World.FinishConstruction(root);
    engine::Transform* edge = root->GetTransform().Find("Edge");
    ASSERT_NE(edge, nullptr);
    ASSERT_EQ(edge->ChildCount(), 4);
    for (int i = 0; i < edge->ChildCount(); ++i) {
        engine::Object* wall = edge->GetChild(i)->GetObject();
        EXPECT_EQ(wall->Layer(), layers.Boundary);
        EXPECT_NE(wall->GetComponent<engine::BoxCollider>(), nullptr);
        EXPECT_EQ(wall->GetComponent<engine::ShapeRenderer>(), nullptr);
    }
    // No walkable island on a wall's top; the outer road up to the edge stays walkable.
    const engine::NavMesh* mesh = city.Navigation->Mesh();
    ASSERT_NE(mesh, nullptr);
    const CityBox& west = city.Layout.Walls[0];
    const float midZ = (city.Layout.Min.z + city.Layout.Max.z) * 0.5f;
    // Searches 5 m around the middle of the west wall's top. This relies on Walls[0] being the
    // west one.
    EXPECT_FALSE(mesh->FindNearestPoint({west.Center.x, west.Center.y + west.Size.y * 0.5f, midZ}, 5.0f));
    // The opposite check: a metre in from x = 0, a walkable point must lie within half a metre, so
    // the walls have not eaten into the outer road.
    EXPECT_TRUE(mesh->FindNearestPoint({1.0f, 0.0f, midZ}, 0.5f));
}

}  // namespace
}  // namespace kit
