/*
 * Checks ray, sphere and overlap queries by building a small known layout and comparing which
 * object is found, how far away it is and which body it belongs to. QueryScene places its objects
 * and runs one step, so a test starts with colliders that already carry their layers. The table
 * test takes one scene through many masks and trigger settings; the others cover hit order,
 * skipping the asking body, objects that leave or move, and the free functions that take a World.
 */
#include "engine/physics/physics_system.h"

#include <gtest/gtest.h>

#include "engine/physics/test_support/component_scene.h"

using namespace engine;
using engine::testing::PhysicsScene;

namespace {

// The numbers are bit positions in query masks: layer 3 becomes 1 << 3 = 8, layer 6 becomes 64 and
// layer 16 becomes 65536.
LayerTable Layers() {
    LayerTable t;
    t.SetName(3, "Ground");
    t.SetName(6, "Building");
    t.SetName(16, "Trigger");
    return t;
}

// Ground (top at y 0), a trigger zone around (0, 2, 0), a building box at x 5, a crate on a body.
struct QueryScene : PhysicsScene {
    Object *Ground, *Zone, *Building, *Crate;
    QueryScene() : PhysicsScene(Layers()) {
        // Qualified because the member Ground hides the base class function of the same name.
        Ground = PhysicsScene::Ground();
        Ground->SetLayer(3);
        Zone = Box("Zone", {0, 2, 0}, {1, 1, 1}, true);
        Zone->SetLayer(16);
        Building = Box("Building", {5, 2, 0}, {2, 4, 2});
        Building->SetLayer(6);
        // Kinematic, so the step below does not let it fall and its top stays at y 1.
        Crate = Body("Crate", {-5, 0.5f, 0}, true);
        Run(1);  // layers set after the colliders joined apply at the next step
    }
};

enum class Query { Ray, Sphere, Overlap };

}  // namespace

TEST(PhysicsSystemQueries, LayerMaskAndTriggerSwitch) {
    QueryScene s;
    const uint32_t ground = s.physics->GetMask({"Ground"}), building = s.physics->GetMask({"Building"});
    using Q = QueryTriggerInteraction;
    struct Case {
        const char* name;
        Query query;
        uint32_t mask;
        Q triggers;
        bool globalHitsTriggers;
        const char* expected;  // "" for no hit
    };
    // Casts go straight down from (0, 10, 0), where the zone's top is at 2.5 and the ground's at
    // 0. The building spans x 4 to 6, so a mask of its layer alone finds nothing here. Overlaps
    // use a 0.2 m sphere at the zone's centre, 1.8 m clear of the ground, so they find the zone or
    // nothing.
    const Case cases[] = {
        {"ray, all layers, triggers by default", Query::Ray, kAllLayers, Q::UseGlobal, true, "Zone"},
        {"ray, triggers ignored", Query::Ray, kAllLayers, Q::Ignore, true, "Ground"},
        {"ray, global switch off", Query::Ray, kAllLayers, Q::UseGlobal, false, "Ground"},
        {"ray, collide overrides the switch", Query::Ray, kAllLayers, Q::Collide, false, "Zone"},
        {"ray, ground only", Query::Ray, ground, Q::Collide, true, "Ground"},
        {"ray, building only", Query::Ray, building, Q::Collide, true, ""},
        {"sphere, all layers", Query::Sphere, kAllLayers, Q::UseGlobal, true, "Zone"},
        {"sphere, triggers ignored", Query::Sphere, kAllLayers, Q::Ignore, true, "Ground"},
        {"sphere, ground only", Query::Sphere, ground, Q::Collide, true, "Ground"},
        {"sphere, building only", Query::Sphere, building, Q::UseGlobal, true, ""},
        {"overlap, all layers", Query::Overlap, kAllLayers, Q::UseGlobal, true, "Zone"},
        {"overlap, triggers ignored", Query::Overlap, kAllLayers, Q::Ignore, true, ""},
        {"overlap, global switch off", Query::Overlap, kAllLayers, Q::UseGlobal, false, ""},
        {"overlap, building only", Query::Overlap, building, Q::Collide, true, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Set again for each case because the scene is shared: a false left by one case would
        // change the UseGlobal cases after it.
        s.physics->QueriesHitTriggers = c.globalHitsTriggers;
        std::string found;
        RayHit hit;
        switch (c.query) {
            case Query::Ray:
                if (s.physics->Raycast({0, 10, 0}, Vector3::Down(), hit, 100, c.mask, c.triggers))
                    found = hit.collider->GetObject()->Name();
                // The overload without a hit record must agree with the one that fills it.
                EXPECT_EQ(s.physics->Raycast({0, 10, 0}, Vector3::Down(), 100, c.mask, c.triggers), !found.empty());
                break;
            case Query::Sphere:
                if (s.physics->SphereCast({0, 10, 0}, 0.25f, Vector3::Down(), hit, 100, c.mask, c.triggers))
                    found = hit.collider->GetObject()->Name();
                break;
            case Query::Overlap: {
                auto all = s.physics->OverlapSphere({0, 2, 0}, 0.2f, c.mask, c.triggers);
                EXPECT_LE(all.size(), 1u);
                if (!all.empty()) found = all[0]->GetObject()->Name();
                EXPECT_EQ(s.physics->CheckSphere({0, 2, 0}, 0.2f, c.mask, c.triggers), !found.empty());
                break;
            }
        }
        EXPECT_EQ(found, c.expected);
        // An overlap yields colliders and no RayHit, so there is no distance or normal to check
        // for it.
        if (!found.empty() && c.query != Query::Overlap) {
            EXPECT_EQ(hit.transform, &hit.collider->GetTransform());
            // A sphere's distance is the travel of its centre until contact, so the radius comes
            // off: sphere onto the zone 10 - 2.5 - 0.25 = 7.25, ray onto the ground 10 - 0 - 0 =
            // 10.
            const float top = found == "Zone" ? 2.5f : 0.0f;
            const float radius = c.query == Query::Sphere ? 0.25f : 0.0f;
            EXPECT_NEAR(hit.distance, 10.0f - top - radius, 1e-3f);
            EXPECT_NEAR(hit.normal.y, 1.0f, 1e-4f);
        }
    }
}

TEST(PhysicsSystemQueries, RaycastAllIsNearestFirstAndHitsNameTheirBody) {
    QueryScene s;
    auto hits = s.physics->RaycastAll({0, 10, 0}, Vector3::Down());
    // The zone at distance 7.5 comes before the ground at 10; the default arguments let triggers
    // in.
    ASSERT_EQ(hits.size(), 2u);
    EXPECT_EQ(hits[0].collider->GetObject(), s.Zone);
    EXPECT_EQ(hits[1].collider->GetObject(), s.Ground);
    RayHit hit;
    ASSERT_TRUE(s.physics->Raycast({-5, 10, 0}, Vector3::Down(), hit));
    EXPECT_EQ(hit.rigidbody, s.Crate->GetComponent<Rigidbody>());
    EXPECT_EQ(hit.transform, &s.Crate->GetTransform());
    EXPECT_EQ(s.physics->NameToLayer("Building"), 6);
    // An unknown name gives -1 here, while GetMask below leaves it out and still returns the bits
    // of the known names.
    EXPECT_EQ(s.physics->NameToLayer("Nowhere"), -1);
    EXPECT_EQ(s.physics->GetMask({"Ground", "Trigger", "Nowhere"}), (1u << 3) | (1u << 16));
}

TEST(PhysicsSystemQueries, SphereCastSkipsTheBodyThatAsks) {
    // Down onto the crate (a kinematic 1 m box at x -5): the crate itself asking sees the ground below it.
    QueryScene s;
    Rigidbody* crate = s.Crate->GetComponent<Rigidbody>();
    RayHit hit;
    ASSERT_TRUE(s.physics->SphereCast({-5, 10, 0}, 0.25f, Vector3::Down(), hit));
    EXPECT_EQ(hit.rigidbody, crate);
    // The crate's top is at y 1, so the centre travels 10 - 1 - 0.25 = 8.75.
    EXPECT_NEAR(hit.distance, 8.75f, 1e-3f);
    // The last argument is the body to skip. With the crate out of the way the sphere reaches the
    // ground after 10 - 0.25 = 9.75.
    ASSERT_TRUE(Physics::SphereCast(s.world, {-5, 10, 0}, 0.25f, Vector3::Down(), hit, 100, kAllLayers,
                                    QueryTriggerInteraction::UseGlobal, crate));
    EXPECT_EQ(hit.collider->GetObject(), s.Ground);
    EXPECT_NEAR(hit.distance, 9.75f, 1e-3f);
}

TEST(PhysicsSystemQueries, QueriesFollowActivationAndMovedStaticColliders) {
    QueryScene s;
    RayHit hit;
    // No step runs between these switches and the queries: activation and enabling must take
    // effect at once.
    s.Zone->SetActive(false);
    ASSERT_TRUE(s.physics->Raycast({0, 10, 0}, Vector3::Down(), hit));
    EXPECT_EQ(hit.collider->GetObject(), s.Ground) << "an inactive object is out of queries";
    EXPECT_TRUE(s.physics->OverlapSphere({0, 2, 0}, 0.2f).empty());
    s.Zone->GetComponent<BoxCollider>()->SetEnabled(true);
    s.Zone->SetActive(true);
    ASSERT_TRUE(s.physics->Raycast({0, 10, 0}, Vector3::Down(), hit));
    EXPECT_EQ(hit.collider->GetObject(), s.Zone);
    s.Zone->GetComponent<BoxCollider>()->SetEnabled(false);
    ASSERT_TRUE(s.physics->Raycast({0, 10, 0}, Vector3::Down(), hit));
    EXPECT_EQ(hit.collider->GetObject(), s.Ground) << "a disabled collider is out of queries";

    // A static collider whose parent moves is re-placed at the next step.
    Object* holder = s.world.CreateObject("Holder");
    s.Building->GetTransform().SetParent(&holder->GetTransform());
    // Carries the building from z 0 to z 10 without touching its own local pose, so the change has
    // to be noticed through the parent.
    holder->GetTransform().SetPosition({0, 0, 10});
    s.Run(1);
    // Masked to the building because the ground still lies under this ray and would count as a
    // hit.
    EXPECT_FALSE(s.physics->Raycast({5, 10, 0}, Vector3::Down(), 100, s.physics->GetMask({"Building"})));
    ASSERT_TRUE(s.physics->Raycast({5, 10, 10}, Vector3::Down(), hit));
    EXPECT_EQ(hit.collider->GetObject(), s.Building);
    // The building is 4 m high around y 2, so its top is at 4 and the ray travels 10 - 4 = 6.
    EXPECT_NEAR(hit.distance, 6.0f, 1e-3f);
}

TEST(PhysicsSystemQueries, FreeFunctionsUseTheWorldsSystem) {
    QueryScene s;
    RayHit hit;
    EXPECT_TRUE(Physics::Raycast(s.world, {0, 10, 0}, Vector3::Down(), hit, 100, kAllLayers,
                                 QueryTriggerInteraction::Ignore));
    EXPECT_EQ(hit.collider->GetObject(), s.Ground);
    EXPECT_TRUE(Physics::Raycast(s.world, {5, 10, 0}, Vector3::Down()));
    EXPECT_EQ(Physics::RaycastAll(s.world, {0, 10, 0}, Vector3::Down()).size(), 2u);
    EXPECT_EQ(Physics::SphereCastAll(s.world, {0, 10, 0}, 0.25f, Vector3::Down()).size(), 2u);
    EXPECT_TRUE(Physics::SphereCast(s.world, {5, 10, 0}, 0.5f, Vector3::Down(), hit));
    EXPECT_EQ(hit.collider->GetObject(), s.Building);
    // Reaches down to y 1.5 only, so the ground is not counted beside the building.
    EXPECT_EQ(Physics::OverlapSphere(s.world, {5, 2, 0}, 0.5f).size(), 1u);
    EXPECT_TRUE(Physics::CheckSphere(s.world, {5, 2, 0}, 0.5f));
    EXPECT_EQ(Physics::NameToLayer(s.world, "Ground"), 3);
    EXPECT_EQ(Physics::GetMask(s.world, {"Building"}), 1u << 6);

    // Without a PhysicsSystem the free functions answer as if nothing were there, and no layer
    // name is known, not even "Default".
    World empty;
    EXPECT_FALSE(Physics::Raycast(empty, {0, 10, 0}, Vector3::Down(), hit));
    EXPECT_TRUE(Physics::OverlapSphere(empty, {0, 0, 0}, 10).empty());
    EXPECT_TRUE(Physics::SphereCastAll(empty, {0, 10, 0}, 0.5f, Vector3::Down()).empty());
    EXPECT_EQ(Physics::NameToLayer(empty, "Default"), -1);
}
