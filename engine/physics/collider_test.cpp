/*
 * Drives colliders through small physics scenes and compares what queries return with values
 * worked out by hand: bounds and closest points under a scaled parent, ray hits after shape edits,
 * when a mesh takes part, and the triangles collected from static solids. Each test builds its own
 * scene. Fields written directly reach the simulation through a step or a Refresh, while the
 * setters act at once, so the order of edits, steps and queries is part of what is tested.
 */
#include "engine/physics/collider.h"

#include <gtest/gtest.h>

#include "engine/log/log.h"
#include "engine/physics/test_support/component_scene.h"

using namespace engine;
using engine::testing::PhysicsScene;

TEST(Collider, BoundsAndClosestPointFollowShapeAndScale) {
    PhysicsScene s;
    Object* parent = s.world.CreateObject("Parent");
    parent->GetTransform().SetLocalScale({2, 2, 2});
    struct Case {
        const char* name;
        Collider* collider;
        Vector3 min, max;
        Vector3 query, closest;
    };
    auto at = [&](const char* name, Vector3 position) {
        Object* o = s.world.CreateObject(name);
        o->GetTransform().SetParent(&parent->GetTransform(), false);
        o->GetTransform().SetLocalPosition(position);  // world position doubled by the parent's scale
        return o;
    };
    auto* box = at("Box", {0, 0, 0})->AddComponent<BoxCollider>();
    box->Center = {1, 0, 0};
    box->Size = {1, 2, 3};
    auto* sphere = at("Sphere", {0, 5, 0})->AddComponent<SphereCollider>();
    sphere->Radius = 0.5f;
    auto* capsule = at("Capsule", {5, 0, 0})->AddComponent<CapsuleCollider>();
    capsule->Radius = 0.25f;
    capsule->Height = 2.0f;
    capsule->Direction = 2;
    // Centre, size and radius were written as plain fields; the step lets the simulation take them
    // up before the bounds are read.
    s.Run(1);
    // The parent's scale of 2 doubles everything. The box centre (1, 0, 0) becomes (2, 0, 0) with
    // half sizes (1, 2, 3), giving x from 1 to 3. The sphere sits at y = 10 with radius 1. The
    // capsule sits at x = 10 with radius 0.5 and total height 4, so it reaches 2 either way along
    // z.
    const Case cases[] = {
        {"box", box, {1, -2, -3}, {3, 2, 3}, {10, 0, 0}, {3, 0, 0}},
        {"sphere", sphere, {-1, 9, -1}, {1, 11, 1}, {0, 20, 0}, {0, 11, 0}},
        {"capsule along z", capsule, {9.5f, -0.5f, -2}, {10.5f, 0.5f, 2}, {10, 0, 9}, {10, 0, 2}},
        {"inside the box", box, {1, -2, -3}, {3, 2, 3}, {2, 1, 1}, {2, 1, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Vector3 min, max;
        c.collider->Bounds(min, max);
        // Bullet pads its boxes by a few centimetres.
        for (int i = 0; i < 3; ++i) {
            EXPECT_NEAR(min[i], c.min[i], 0.06f);
            EXPECT_NEAR(max[i], c.max[i], 0.06f);
        }
        // Held to a far tighter tolerance than the bounds, as no padding may show here. The last
        // case asks from inside the box and expects the query point back.
        const Vector3 p = c.collider->ClosestPoint(c.query);
        for (int i = 0; i < 3; ++i) EXPECT_NEAR(p[i], c.closest[i], 1e-4f);
    }
}

TEST(Collider, CapsuleSettersApplyAtOnceForCrouching) {
    PhysicsScene s;
    Object* hero = s.Body("Hero", {0, 0, 0}, true);
    // With the box off, only the capsule can answer the rays below.
    hero->GetComponent<BoxCollider>()->SetEnabled(false);
    auto* capsule = hero->AddComponent<CapsuleCollider>();
    capsule->Center = {0, 1, 0};
    capsule->Radius = 0.3f;
    capsule->Height = 1.8f;
    capsule->Refresh();
    // The capsule spans y 0.1 to 1.9, so a ray at 1.5 meets it. Crouched, it spans 0 to 1: the
    // same ray passes over and one at 0.5 still hits.
    const Vector3 head{-5, 1.5f, 0};
    RayHit hit;
    ASSERT_TRUE(s.physics->Raycast(head, Vector3::Right(), hit));
    EXPECT_EQ(hit.collider, capsule);
    EXPECT_EQ(hit.rigidbody, hero->GetComponent<Rigidbody>());
    capsule->SetHeight(1.0f);
    capsule->SetCenter({0, 0.5f, 0});
    EXPECT_FALSE(s.physics->Raycast(head, Vector3::Right())) << "crouched under the ray at once";
    EXPECT_TRUE(s.physics->Raycast({-5, 0.5f, 0}, Vector3::Right()));
    capsule->Height = 1.8f;  // a plain field write applies at the next step
    capsule->Center = {0, 1, 0};
    // The simulation still holds the crouched shape here, although the fields already describe the
    // standing one.
    EXPECT_FALSE(s.physics->Raycast(head, Vector3::Right()));
    s.Run(1);
    EXPECT_TRUE(s.physics->Raycast(head, Vector3::Right()));
}

TEST(Collider, MeshColliderIsStaticLevelGeometryOnly) {
    PhysicsScene s;
    auto quad = std::make_shared<TriangleMesh>();
    quad->Vertices = {{-5, 0, -5}, {-5, 0, 5}, {5, 0, 5}, {5, 0, -5}};
    // Both triangles wind so that Cross(b - a, c - a) points up, towards the ray and the falling
    // box.
    quad->Indices = {0, 1, 2, 0, 2, 3};
    Object* floor = s.world.CreateObject("Floor");
    floor->GetTransform().SetPosition({0, 1, 0});
    auto* mesh = floor->AddComponent<MeshCollider>();
    EXPECT_FALSE(mesh->InSimulation()) << "nothing to collide with until a mesh is set";
    mesh->SetMesh(quad);
    EXPECT_TRUE(mesh->InSimulation());
    RayHit hit;
    ASSERT_TRUE(s.physics->Raycast({1, 10, 1}, Vector3::Down(), hit));
    // The floor object lifts the quad to y = 1, so a ray from y = 10 travels 9.
    EXPECT_NEAR(hit.distance, 9.0f, 1e-4f);

    Object* box = s.Body("Falling", {0, 4, 0});
    s.Run(90);
    EXPECT_NEAR(box->GetTransform().Position().y, 1.5f, 0.05f) << "lands on the mesh";

    // Capturing starts before SetMesh, so the message about the rejected mesh is caught.
    LogCapture log;
    Object* bad = s.Body("Bad", {20, 0, 0});
    auto* moving = bad->AddComponent<MeshCollider>();
    moving->SetMesh(quad);
    EXPECT_FALSE(moving->InSimulation()) << "a mesh cannot ride a dynamic body";
    EXPECT_TRUE(log.ContainsFragment("MeshCollider on 'Bad' is left out"));
    // The change of body type alone must bring the collider in; the mesh is not set again.
    bad->GetComponent<Rigidbody>()->SetKinematic(true);
    EXPECT_TRUE(moving->InSimulation()) << "a kinematic body may carry it";
}

TEST(Collider, CollectStaticGeometryGivesWorldSpaceTrianglesOfStaticSolids) {
    PhysicsScene s;
    Object* house = s.Box("House", {10, 0, 5}, {1, 2, 3});
    house->GetComponent<BoxCollider>()->Center = {0, 1, 0};
    house->GetTransform().SetRotation(Quaternion::Euler(0, 90, 0));
    house->GetTransform().SetLocalScale({2, 1, 1});
    // Left out: a trigger, a box with a body, a box on another layer, an inactive box.
    s.Box("Zone", {0, 0, 0}, {1, 1, 1}, true);
    s.Body("Crate", {0, 5, 0}, true);
    s.Box("Decal", {0, 0, 9}, {1, 1, 1})->SetLayer(5);
    s.Box("Hidden", {0, 0, -9}, {1, 1, 1})->SetActive(false);

    std::vector<Vector3> vertices;
    std::vector<int> indices;
    // The mask clears bit 5, which drops the decal; the other three are left out for their own
    // reasons.
    s.physics->CollectStaticGeometry(~(1u << 5), vertices, indices);
    ASSERT_EQ(indices.size(), 36u) << "twelve triangles of the one box";
    // Rotated 90° about y and scaled 2 along its own x: 3 m along world x, 2 m high, 2 m along z.
    const Vector3 centre{10, 1, 5}, half{1.5f, 1.0f, 1.0f};
    float topArea = 0;
    for (size_t t = 0; t < indices.size(); t += 3) {
        const Vector3 a = vertices[static_cast<size_t>(indices[t])];
        const Vector3 b = vertices[static_cast<size_t>(indices[t + 1])];
        const Vector3 c = vertices[static_cast<size_t>(indices[t + 2])];
        for (const Vector3& v : {a, b, c})
            for (int i = 0; i < 3; ++i) EXPECT_NEAR(std::abs(v[i] - centre[i]), half[i], 1e-4f) << "a corner";
        const Vector3 n = Vector3::Cross(b - a, c - a);
        // The triangle's centroid minus the box centre points outwards, so a positive dot product
        // proves the winding.
        EXPECT_GT(Vector3::Dot(n, (a + b + c) / 3.0f - centre), 0.0f) << "faces point out";
        // The cross product is twice the triangle's area. Only the two upward triangles count, 3
        // m² each, which adds up to the 3 by 2 top.
        if (n.Normalized().y > 0.99f) topArea += n.Magnitude() * 0.5f;
    }
    EXPECT_NEAR(topArea, 3.0f * 2.0f, 1e-3f);

    // Round shapes come out coarse but closed and facing out.
    Object* ball = s.world.CreateObject("Ball");
    ball->GetTransform().SetPosition({0, 3, 30});
    ball->AddComponent<SphereCollider>()->Radius = 1.0f;
    vertices.clear();
    indices.clear();
    s.physics->CollectStaticGeometry(~(1u << 5), vertices, indices);
    ASSERT_GT(indices.size(), 36u);
    // The house still fills the first 36 indices, so the ball's triangles start there. This relies
    // on the house being collected before the ball.
    for (size_t t = 36; t < indices.size(); t += 3) {
        const Vector3 a = vertices[static_cast<size_t>(indices[t])];
        const Vector3 n = Vector3::Cross(vertices[static_cast<size_t>(indices[t + 1])] - a,
                                         vertices[static_cast<size_t>(indices[t + 2])] - a);
        // One corner is enough: every point of a triangle's plane gives the same dot product with
        // its normal.
        EXPECT_GT(Vector3::Dot(n, a - Vector3{0, 3, 30}), 0.0f);
        EXPECT_NEAR(Vector3::Distance(a, {0, 3, 30}), 1.0f, 1e-4f);
    }
}
