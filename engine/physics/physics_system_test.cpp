/*
 * Runs whole scenes step by step and checks that components and the physics world stay in
 * agreement in both directions. Simulated poses must reach the transforms, while moves, field
 * writes, re-parenting and activation done by code must reach the bodies. Many tests make a
 * change, run one step and then look, because most changes are picked up at the start of a step;
 * those that take effect at once are checked before stepping. The step is 1/60 s, which the
 * expected distances and speeds rely on.
 */
#include "engine/physics/physics_system.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "engine/core/load_error.h"

#include "engine/physics/test_support/component_scene.h"

using namespace engine;
using engine::testing::PhysicsScene;

namespace {

// Moves a kinematic body along x every fixed step, by MovePosition or by its transform.
class Pusher : public Component {
    TETHER_COMPONENT(Pusher)
public:
    // In metres per second: at 1/60 s per step the body advances 0.05 m each time.
    float Speed = 3.0f;
    bool UseMovePosition = true;
    void FixedUpdate() override {
        const float dt = GetWorld().Time().fixedDeltaTime;
        if (UseMovePosition) {
            auto* rb = GetComponent<Rigidbody>();
            // Starts from the body's own position, so each step's target builds on where the last
            // one ended.
            rb->MovePosition(rb->position() + Vector3::Right() * (Speed * dt));
        } else {
            // Changes only the transform; SyncBody notices the new change count and turns it into
            // a kinematic move.
            GetTransform().Translate(Vector3::Right() * (Speed * dt));
        }
    }
};

}  // namespace

TEST(PhysicsSystem, FallingBoxLandsOnStaticBoxItsTransformFollowsAndItSleeps) {
    PhysicsScene s;
    s.Ground();
    Object* box = s.Body("Box", {0, 3, 0});
    auto* rb = box->GetComponent<Rigidbody>();
    // Half a second. The box would rest at y 0.5, so a height between 0.6 and 2 shows it has
    // fallen but not yet landed.
    s.Run(30);
    const float midway = box->GetTransform().Position().y;
    EXPECT_LT(midway, 2.0f) << "the transform follows the falling body";
    EXPECT_GT(midway, 0.6f);
    EXPECT_LT(rb->velocity().y, -3.0f);
    // Six seconds in all, enough to land, settle and fall asleep.
    s.Run(330);
    EXPECT_NEAR(box->GetTransform().Position().y, 0.5f, 0.03f);
    EXPECT_NEAR(rb->position().y, box->GetTransform().Position().y, 1e-5f);
    EXPECT_NEAR(rb->velocity().Magnitude(), 0.0f, 0.05f);
    // Writing poses back must not count as code moving the box, or it would be woken every step.
    EXPECT_TRUE(rb->IsSleeping());
    EXPECT_EQ(s.world.ComponentFaults(), 0);
}

TEST(PhysicsSystem, CodeMovingADynamicBodyTeleportsItAndKeepsItsVelocity) {
    PhysicsScene s;
    Object* box = s.Body("Box", {0, 0, 0});
    auto* rb = box->GetComponent<Rigidbody>();
    // Without gravity the velocity stays at 1 m/s, so a step's travel is exactly 1/60 m.
    rb->SetUseGravity(false);
    rb->SetVelocity({1, 0, 0});
    s.Run(1);
    box->GetTransform().SetPosition({10, 5, 0});
    // Read before the next step: the body still stands where the first step left it, at about
    // 0.0167.
    EXPECT_NEAR(rb->position().x, 1.0f / 60.0f, 1e-4f) << "the body moves at the next step";
    s.Run(1);
    // The teleport comes first and the step then adds its own travel: 10 + 0.0167.
    EXPECT_NEAR(rb->position().x, 10.0f + 1.0f / 60.0f, 1e-3f);
    EXPECT_NEAR(rb->position().y, 5.0f, 1e-4f);
    EXPECT_NEAR(rb->velocity().x, 1.0f, 1e-3f);
}

TEST(PhysicsSystem, KinematicBodyMovedByCodeReportsVelocityAndPushesDynamicBox) {
    for (bool byMovePosition : {true, false}) {
        SCOPED_TRACE(byMovePosition ? "MovePosition" : "transform");
        PhysicsScene s;
        s.Ground();
        // The pusher's front starts at x -2.5 and the box's near face at -0.5. At 0.05 m per step
        // they meet after about 40 steps, so the first 10 show undisturbed motion and the 80 after
        // them include the push.
        Object* pusher = s.Body("Pusher", {-3, 0.5f, 0}, true);
        auto* p = pusher->AddComponent<Pusher>();
        p->UseMovePosition = byMovePosition;
        Object* box = s.Body("Box", {0, 0.5f, 0});
        s.Run(10);
        auto* rb = pusher->GetComponent<Rigidbody>();
        EXPECT_NEAR(rb->velocity().x, 3.0f, 0.05f);
        EXPECT_NEAR(pusher->GetTransform().Position().x, rb->position().x, 1e-4f) << "the object follows the body";
        s.Run(80);
        EXPECT_GT(box->GetTransform().Position().x, 1.0f) << "the kinematic body pushed the box";
        EXPECT_EQ(s.world.ComponentFaults(), 0);
    }
}

TEST(PhysicsSystem, RigidbodyAddedLaterTakesItsCollidersAndRemovedLeavesThemStatic) {
    PhysicsScene s;
    s.Ground();
    Object* o = s.Box("Crate", {0, 3, 0}, {1, 1, 1});
    // The lid is 0.2 m thick and sits 0.6 above the crate's centre, so its underside rests on the
    // crate's top at 0.5.
    Object* lid = s.Box("Lid", {0, 0.6f, 0}, {1, 0.2f, 1}, false, &o->GetTransform());
    s.Run(10);
    EXPECT_NEAR(o->GetTransform().Position().y, 3.0f, 1e-5f) << "static until it has a body";

    // No step runs before the checks below: adding the body must take over the existing colliders
    // at once.
    auto* rb = o->AddComponent<Rigidbody>();
    auto* box = o->GetComponent<BoxCollider>();
    auto* lidBox = lid->GetComponent<BoxCollider>();
    EXPECT_EQ(box->AttachedRigidbody(), rb);
    EXPECT_EQ(lidBox->AttachedRigidbody(), rb) << "a child's collider joins the body above it";
    EXPECT_EQ(rb->Colliders().size(), 2u);
    s.Run(20);
    const float fallen = o->GetTransform().Position().y;
    EXPECT_LT(fallen, 2.8f);
    EXPECT_NEAR(lid->GetTransform().Position().y, fallen + 0.6f, 1e-3f) << "the child rides along";

    // Taken out of the crate, the lid is static at the next step.
    lid->GetTransform().SetParent(nullptr);
    // SyncCollider sees the changed transform, finds no body above the lid any more and rebinds it
    // as static.
    s.Run(1);
    EXPECT_EQ(lidBox->AttachedRigidbody(), nullptr);
    EXPECT_EQ(rb->Colliders().size(), 1u);
    lid->GetTransform().SetParent(&o->GetTransform());
    s.Run(1);
    EXPECT_EQ(lidBox->AttachedRigidbody(), rb);

    // Removing the body must not remove its colliders; they stay in the simulation without one.
    s.world.Destroy(rb);
    s.Run(1);
    EXPECT_EQ(box->AttachedRigidbody(), nullptr);
    EXPECT_EQ(lidBox->AttachedRigidbody(), nullptr);
    EXPECT_TRUE(box->InSimulation());
    const float stopped = o->GetTransform().Position().y;
    s.Run(20);
    EXPECT_NEAR(o->GetTransform().Position().y, stopped, 1e-5f) << "static again";
    RayHit hit;
    ASSERT_TRUE(s.physics->Raycast({0, 10, 0}, Vector3::Down(), hit));
    // The lid lies above the crate, so the ray meets it first, and a static collider reports no
    // body.
    EXPECT_EQ(hit.collider, lidBox);
    EXPECT_EQ(hit.rigidbody, nullptr);
}

TEST(PhysicsSystem, DeactivatedObjectLeavesTheWorldAndComesBackWhereItsTransformIs) {
    PhysicsScene s;
    s.Ground();
    Object* box = s.Body("Box", {0, 3, 0});
    s.Run(5);
    EXPECT_EQ(s.physics->BodyCount(), 1u);
    // The ground's collider and the box's own.
    EXPECT_EQ(s.physics->ColliderCount(), 2u);
    box->SetActive(false);
    // Gone without a step in between, leaving only the ground's collider.
    EXPECT_EQ(s.physics->BodyCount(), 0u);
    EXPECT_EQ(s.physics->ColliderCount(), 1u);
    // Moved while it has no body, so nothing carries the change over. The body made on
    // reactivation has to take its pose from the transform.
    box->GetTransform().SetPosition({4, 6, 0});
    s.Run(5);
    EXPECT_NEAR(box->GetTransform().Position().y, 6.0f, 1e-5f);
    box->SetActive(true);
    auto* rb = box->GetComponent<Rigidbody>();
    // Read before any step: the new body already stands at the new place.
    EXPECT_NEAR(rb->position().x, 4.0f, 1e-5f);
    s.Run(10);
    EXPECT_LT(box->GetTransform().Position().y, 5.9f) << "falls again";
}

TEST(PhysicsSystem, FieldsChangedAtRunTimeTakeEffectAtTheNextStep) {
    PhysicsScene s;
    Object* box = s.Body("Box", {0, 0, 0});
    auto* rb = box->GetComponent<Rigidbody>();
    s.Run(10);
    EXPECT_LT(rb->velocity().y, -1.0f);
    rb->IsKinematic = true;  // a plain field write, as content or a careless script does
    s.Run(1);
    EXPECT_TRUE(s.physics->Native().IsKinematic(rb->NativeHandle()));
    const float y = box->GetTransform().Position().y;
    s.Run(10);
    // Ten steps without falling show that the plain write really stopped the body, not just the
    // flag.
    EXPECT_NEAR(box->GetTransform().Position().y, y, 1e-5f);
    rb->IsKinematic = false;
    rb->UseGravity = false;
    rb->Drag = 2.0f;
    // Applies the three writes before the velocity is set, since until this step the physics body
    // is still kinematic.
    s.Run(1);
    rb->SetVelocity({0, 0, 4});
    s.Run(60);
    EXPECT_NEAR(box->GetTransform().Position().y, y, 1e-4f) << "no gravity";
    // After 60 steps, one second, drag 2 leaves 4 * e^-2, about 0.54 m/s.
    EXPECT_NEAR(rb->velocity().z, 4.0f * std::exp(-2.0f), 0.05f) << "drag: e^-Drag per second";
}

TEST(PhysicsSystem, ComponentsThatExistBeforeTheSystemJoinWhenItArrives) {
    // The false leaves the PhysicsSystem out, so the components are created with nothing to join.
    PhysicsScene s({}, false);
    s.Ground();
    Object* box = s.Body("Box", {0, 2, 0});
    s.Run(10);
    EXPECT_NEAR(box->GetTransform().Position().y, 2.0f, 1e-6f) << "no physics: nothing moves";
    // A Rigidbody without a system still answers, with zero velocity, and queries report a miss.
    EXPECT_EQ(box->GetComponent<Rigidbody>()->velocity(), Vector3::Zero());
    RayHit hit;
    EXPECT_FALSE(Physics::Raycast(s.world, {0, 10, 0}, Vector3::Down(), hit));

    // Adding the system must pick up the ground and box made earlier; two seconds are then enough
    // for the box to fall from 2 to its rest height of 0.5.
    auto& physics = s.world.AddSystem<PhysicsSystem>();
    s.Run(120);
    EXPECT_EQ(physics.BodyCount(), 1u);
    EXPECT_NEAR(box->GetTransform().Position().y, 0.5f, 0.03f);
    EXPECT_EQ(s.world.ComponentFaults(), 0);
}

TEST(PhysicsSystem, ContentBuiltObjectsGetTheirFieldsBeforeJoining) {
    // The types have to be registered before the registry can find them by name.
    RegisterPhysicsComponents();
    const ComponentType* boxType = ComponentRegistry::Instance().Find("BoxCollider");
    const ComponentType* bodyType = ComponentRegistry::Instance().Find("Rigidbody");
    ASSERT_NE(boxType, nullptr);
    ASSERT_NE(bodyType, nullptr);
    for (const char* name : {"SphereCollider", "CapsuleCollider", "MeshCollider", "RagdollSkeleton"})
        EXPECT_NE(ComponentRegistry::Instance().Find(name), nullptr) << name;

    PhysicsScene s;
    // Holds the object back from the simulation until FinishConstruction, so the fields loaded in
    // between are in place when body and collider are created.
    Object* o = s.world.CreateObjectUnderConstruction("Loaded", nullptr);
    o->GetTransform().SetLocalPosition({0, 5, 0});
    // The loaded fields refer to no other object, so a context that resolves nothing is enough.
    struct NoRefs final : LoadContext {
        Object* ResolveObject(const Json&) override { return nullptr; }
    } ctx;
    auto box = DescribedFields(*o->AddComponent(*boxType));
    LoadFields(box, Json::parse(R"({"Size": [4, 1, 2], "Center": [0, 0.5, 0], "IsTrigger": true})"), ctx);
    auto body = DescribedFields(*o->AddComponent(*bodyType));
    LoadFields(body, Json::parse(R"({"Mass": 3, "IsKinematic": true, "FreezeRotationY": true})"), ctx);
    EXPECT_EQ(s.physics->ColliderCount(), 0u) << "nothing joins before construction finishes";
    s.world.FinishConstruction(o);

    auto* rb = o->GetComponent<Rigidbody>();
    ASSERT_TRUE(rb->InSimulation());
    const PhysicsWorld& w = s.physics->Native();
    // No step has run since construction finished, so these values come from creation and not from
    // a later sync.
    EXPECT_TRUE(w.IsKinematic(rb->NativeHandle()));
    EXPECT_FLOAT_EQ(w.GetMass(rb->NativeHandle()), 3.0f);
    EXPECT_TRUE(w.GetFreezeRotation(rb->NativeHandle()).Y);
    const ColliderHandle h = o->GetComponent<BoxCollider>()->NativeHandle();
    EXPECT_TRUE(w.IsTrigger(h));
    EXPECT_EQ(w.GetColliderDesc(h).Size, (Vector3{4, 1, 2}));
    EXPECT_EQ(w.GetColliderDesc(h).Center, (Vector3{0, 0.5f, 0}));
}

TEST(PhysicsSystem, LayersComeFromTheContentFile) {
    const LayerTable layers = LoadLayerTable(std::string(TETHER_SOURCE_DIR) + "/content/physics/layers.json");
    PhysicsScene s(layers);
    EXPECT_EQ(s.physics->NameToLayer("Ground"), 3);
    EXPECT_EQ(s.physics->LayerToName(14), "Ragdoll");
    // Looks both layers up by name, so the check is about the pair and holds if the file renumbers
    // them.
    EXPECT_FALSE(s.physics->Layers().Collides(s.physics->NameToLayer("PlayerHit"), s.physics->NameToLayer("Player")));
    // Layer 2 is bit 1 << 2 = 4, which must be missing from the default mask.
    EXPECT_EQ(s.physics->DefaultRaycastMask() & (1u << 2), 0u) << "Ignore Raycast";
    EXPECT_THROW(LoadLayerTable("no/such/layers.json"), LoadError);
}

// Bodies placed by code every frame (walkers turning, teleports) hand their new bounds straight to the
// broadphase: queries find them exactly where they now stand, no longer where they stood, and a
// sleeper beside the new place is woken by the jump.
TEST(PhysicsSystem, ADynamicBodyPlacedByCodeIsFoundExactlyWhereItNowStands) {
    struct Case {
        const char* name;
        Vector3 to;
        float yaw;  // [deg]
    };
    const Case cases[] = {
        {"a small step", {0.03f, 0, 0}, 0},
        {"a turn in place", {0, 0, 0}, 30},
        {"a jump across the slab", {6, 0, 4}, 90},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PhysicsScene s;
        s.Ground();
        // A 2 m long bar along z standing on the ground, turned by yaw about its centre.
        Object* bar = s.Body("Bar", {0, 0.5f, 0}, false, {0.4f, 1, 2});
        // Beside where the bar's end comes down when it jumps and turns across.
        Object* sleeper = s.Body("Sleeper", c.to + Vector3{1.5f, 0.5f, 0});
        // Long enough for both bodies to fall asleep, so a later wake can only come from placing
        // the bar.
        s.Run(200);
        auto* sleeperBody = sleeper->GetComponent<Rigidbody>();
        ASSERT_TRUE(sleeperBody->IsSleeping());
        bar->GetTransform().SetPositionAndRotation(c.to + Vector3{0, 0.5f, 0}, Quaternion::Euler(0, c.yaw, 0));
        // Pushes the new pose into the physics world without a step, so the queries below test the
        // placement alone, before the simulation can move anything.
        s.physics->SyncTransforms();
        // The bar's half length is 1 m, so local z 0.95 is just inside its end and 1.05 just
        // outside. The points turn with the bar: at yaw 90 they lie along x.
        const Vector3 end = bar->GetTransform().TransformPoint({0, 0, 0.95f});
        const Vector3 beyond = bar->GetTransform().TransformPoint({0, 0, 1.05f});
        RayHit hit;
        // Starts 3 m above the bar's centre, at y 3.5, and reaches down to -1.5, so beyond the end
        // it still meets the ground or the sleeper and the hit can be compared.
        ASSERT_TRUE(s.physics->Raycast(end + Vector3::Up() * 3, Vector3::Down(), hit, 5));
        EXPECT_EQ(hit.collider->GetObject(), bar) << "just inside its end";
        ASSERT_TRUE(s.physics->Raycast(beyond + Vector3::Up() * 3, Vector3::Down(), hit, 5));
        EXPECT_NE(hit.collider->GetObject(), bar) << "just beyond its end";
        // Only the jump, about 7.2 m long, clears the old place; after the small step or the turn
        // the bar may still cover it.
        if (Vector3::Distance(c.to, Vector3::Zero()) > 2) {
            ASSERT_TRUE(s.physics->Raycast({0, 3, 0.9f}, Vector3::Down(), hit, 5));
            EXPECT_NE(hit.collider->GetObject(), bar) << "gone from where it stood";
        }
        s.Run(1);
        EXPECT_NEAR(bar->GetTransform().Position().x, c.to.x, 0.01f);
        EXPECT_NEAR(bar->GetTransform().Position().z, c.to.z, 0.01f);
        // Turned across, the bar's end reaches x 7, just where the sleeper's near face is (7.5 -
        // 0.5). In the other cases they stay apart and nothing is claimed about the sleeper.
        if (c.yaw == 90) {
            EXPECT_FALSE(sleeperBody->IsSleeping()) << "the bar landed against it";
        }
        EXPECT_EQ(s.world.ComponentFaults(), 0);
    }
}

// A kinematic body moved by MovePositionAndRotation gets both in one step; held where it stands
// (a car waiting at a crossing), it and what hangs below it are not marked moved again.
TEST(PhysicsSystem, AKinematicBodyHeldWhereItStandsLeavesItsObjectUntouched) {
    PhysicsScene s;
    s.Ground();
    Object* car = s.Body("Car", {0, 0.5f, 0}, true);
    // Has no collider or body of its own and shows whether a plain child is marked moved along
    // with the car.
    Object* light = s.world.CreateObject("Light");
    light->GetTransform().SetParent(&car->GetTransform(), false);
    light->GetTransform().SetLocalPosition({0, 1, 0});
    auto* rb = car->GetComponent<Rigidbody>();
    s.Run(1);
    const Vector3 to{2, 0.5f, 1};
    const Quaternion turned = Quaternion::Euler(0, 45, 0);
    rb->MovePositionAndRotation(to, turned);
    s.Run(1);
    EXPECT_NEAR(Vector3::Distance(car->GetTransform().Position(), to), 0.0f, 1e-5f);
    EXPECT_NEAR(Quaternion::Angle(car->GetTransform().Rotation(), turned), 0.0f, 0.01f);
    // The light sits on the axis the car turns about, so the 45 degree turn does not shift it.
    EXPECT_NEAR(Vector3::Distance(light->GetTransform().Position(), to + Vector3::Up()), 0.0f, 1e-4f);
    // Two metres within one step of 1/60 s make 120 m/s.
    EXPECT_NEAR(rb->velocity().x, 2.0f * 60.0f, 0.5f) << "the move is reported as motion";
    // Held at the same pose: one more move there settles it, then nothing is marked moved.
    rb->MovePositionAndRotation(to, turned);
    s.Run(1);
    // Taken once the pose has settled. From here WriteBack should find the body's pose equal to
    // the transform's and set nothing, so the counts of car and child must stay the same.
    const std::uint32_t carCount = car->GetTransform().ChangeCount();
    const std::uint32_t lightCount = light->GetTransform().ChangeCount();
    for (int i = 0; i < 5; ++i) {
        rb->MovePositionAndRotation(to, turned);
        s.Run(1);
    }
    EXPECT_EQ(car->GetTransform().ChangeCount(), carCount);
    EXPECT_EQ(light->GetTransform().ChangeCount(), lightCount);
    // Repeated moves to the place where the body already stands must report no motion.
    EXPECT_NEAR(rb->velocity().Magnitude(), 0.0f, 1e-3f);
    EXPECT_EQ(s.world.ComponentFaults(), 0);
}
