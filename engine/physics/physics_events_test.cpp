/*
 * Checks which trigger and collision events a PhysicsWorld queues, when it does so and what they
 * carry. Stepping the world, or switching a collider off, adds events to a queue; the tests then
 * poll it empty, mostly after each step, so that events can be tied to the move that caused them.
 * The trigger tests share a scene with a fist moved through a box, while the collision tests drop,
 * push or rest solid bodies.
 */
#include <vector>

#include <gtest/gtest.h>

#include "engine/physics/physics_world.h"

using namespace engine;

namespace {

constexpr float kDt = 1.0f / 60.0f;

// Polling takes events out of the queue, so a second call returns only what was added since.
std::vector<TriggerEvent> DrainTriggers(PhysicsWorld& world) {
    std::vector<TriggerEvent> out;
    TriggerEvent e;
    while (world.PollTriggerEvent(e)) out.push_back(e);
    return out;
}

std::vector<CollisionEvent> DrainCollisions(PhysicsWorld& world) {
    std::vector<CollisionEvent> out;
    CollisionEvent e;
    while (world.PollCollisionEvent(e)) out.push_back(e);
    return out;
}

// The comparison counts as 0 or 1 in the sum.
int CountPhase(const std::vector<TriggerEvent>& events, ContactPhase phase) {
    int n = 0;
    for (const auto& e : events) n += e.Phase == phase;
    return n;
}

// The box belongs to no body, so its local position is its world position and events report a null
// body for it.
ColliderHandle StaticBox(PhysicsWorld& world, Vector3 position, Vector3 size, int layer = 0) {
    ColliderDesc d = ColliderDesc::Box({}, size);
    d.LocalPosition = position;
    d.Layer = layer;
    return world.CreateCollider(d);
}

// A fist-like trigger capsule on a kinematic body, swept by code through a static target box.
struct FistScene {
    PhysicsWorld World;
    BodyHandle Arm;
    ColliderHandle Fist, Target;
    int FistTag = 0, ArmTag = 0;

    // The box spans x from -0.5 to 0.5 and the capsule reaches 0.2 m either way along x, so they
    // overlap while the arm is within about 0.7 m of the origin. The user data points into this
    // object, so a scene must stay where it was built.
    FistScene() {
        Target = StaticBox(World, {0, 1, 0}, {1, 1, 1});
        BodyDesc arm;
        arm.Type = BodyType::Kinematic;
        arm.Position = {-3, 1, 0};
        // Separate tags for arm and fist show whether an event mixes up the body's user data with
        // the collider's.
        arm.UserData = &ArmTag;
        Arm = World.CreateBody(arm);
        ColliderDesc fist = ColliderDesc::Capsule({}, 0.1f, 0.4f, Axis::X);
        fist.Trigger = true;
        fist.UserData = &FistTag;
        Fist = World.CreateCollider(fist, Arm);
    }

    // Moves the arm to x over one step and returns the trigger events of that step.
    std::vector<TriggerEvent> MoveTo(float x) {
        World.MoveKinematic(Arm, {x, 1, 0}, Quaternion::Identity());
        World.Step(kDt);
        return DrainTriggers(World);
    }
};

TEST(PhysicsEvents, TriggerEntersOncePerEntryAndAgainAfterLeaving) {
    FistScene s;
    int enters = 0, exits = 0;
    // In, stay a while, out, and back in again.
    const float path[] = {-2, -1, -0.5f, -0.2f, 0, 0.1f, 0, -0.3f, -1.5f, -3, -1.5f, -0.4f, 0};
    for (float x : path) {
        for (const TriggerEvent& e : s.MoveTo(x)) {
            EXPECT_EQ(e.Trigger, s.Fist);
            EXPECT_EQ(e.Other, s.Target);
            EXPECT_EQ(e.TriggerUserData, &s.FistTag);
            EXPECT_EQ(e.TriggerBody, s.Arm);
            EXPECT_EQ(e.TriggerBodyUserData, &s.ArmTag);
            EXPECT_TRUE(e.OtherBody.IsNull());
            (e.Phase == ContactPhase::Enter ? enters : exits)++;
        }
    }
    // The arm enters at -0.5, leaves at -1.5 and enters again at -0.4, where the path ends inside;
    // hence one exit fewer than entries. The moves within the box add nothing.
    EXPECT_EQ(enters, 2);
    EXPECT_EQ(exits, 1);
}

TEST(PhysicsEvents, TriggerNeverEntersWhileDisabled) {
    FistScene s;
    s.World.SetColliderEnabled(s.Fist, false);
    // The last two positions lie inside the box and would raise an entry if the fist were enabled.
    for (float x : {-2.0f, -1.0f, -0.3f, 0.0f}) EXPECT_TRUE(s.MoveTo(x).empty());
    // Re-armed while already inside: that counts as an entry.
    s.World.SetColliderEnabled(s.Fist, true);
    auto events = s.MoveTo(0.05f);
    EXPECT_EQ(CountPhase(events, ContactPhase::Enter), 1);
    // Disarmed inside: the exit is reported, and nothing more while disabled.
    s.World.SetColliderEnabled(s.Fist, false);
    // No step runs in between: switching the collider off queues the exit by itself.
    events = DrainTriggers(s.World);
    EXPECT_EQ(CountPhase(events, ContactPhase::Exit), 1);
    for (float x : {0.1f, 0.0f, -0.1f}) EXPECT_TRUE(s.MoveTo(x).empty());
}

TEST(PhysicsEvents, EnterQueuedBeforeDisablingIsSkipped) {
    // A capsule that disables itself on its first contact must not strike a second target in the same step.
    FistScene s;
    StaticBox(s.World, {0, 1, 0.6f}, {1, 1, 0.2f});
    s.World.MoveKinematic(s.Arm, {0, 1, 0.3f}, Quaternion::Identity());
    s.World.Step(kDt);
    TriggerEvent first;
    ASSERT_TRUE(s.World.PollTriggerEvent(first));
    s.World.SetColliderEnabled(s.Fist, false);
    // An exit is allowed here, since disabling a trigger inside a collider reports one; only a
    // further entry fails.
    TriggerEvent e;
    while (s.World.PollTriggerEvent(e)) EXPECT_NE(e.Phase, ContactPhase::Enter);
}

TEST(PhysicsEvents, DestroyedCollidersDropTheirEvents) {
    FistScene s;
    s.World.MoveKinematic(s.Arm, {0, 1, 0}, Quaternion::Identity());
    s.World.Step(kDt);
    // The entry is still waiting in the queue when its target goes. It must vanish with the
    // target, or the caller would receive a dead handle.
    s.World.DestroyCollider(s.Target);
    EXPECT_TRUE(DrainTriggers(s.World).empty());
    s.World.Step(kDt);
    // The next step must not report an exit from the destroyed target either.
    EXPECT_TRUE(DrainTriggers(s.World).empty());
    // The body goes first, then its collider: neither order leaves anything behind.
    s.World.DestroyBody(s.Arm);
    // Destroying a body leaves its collider alive, so the collider still has to be destroyed by
    // its own handle.
    EXPECT_TRUE(s.World.IsAlive(s.Fist));
    s.World.DestroyCollider(s.Fist);
    s.World.Step(kDt);
    EXPECT_TRUE(DrainTriggers(s.World).empty());
}

TEST(PhysicsEvents, LayersThatDoNotCollideGiveNoEvents) {
    LayerTable layers;
    layers.SetName(1, "Fist");
    layers.SetName(2, "Scenery");
    layers.SetCollision(1, 2, false);
    FistScene s;
    s.World.SetLayers(layers);
    s.World.SetColliderLayer(s.Fist, 1);
    s.World.SetColliderLayer(s.Target, 2);
    for (float x : {-1.0f, -0.3f, 0.0f}) EXPECT_TRUE(s.MoveTo(x).empty());
    // Only the pair of layers 1 and 2 was switched off. Back on layer 0 the target counts again,
    // and the fist already inside it enters at the next step.
    s.World.SetColliderLayer(s.Target, 0);
    EXPECT_EQ(CountPhase(s.MoveTo(0.05f), ContactPhase::Enter), 1);
}

TEST(PhysicsEvents, DroppedBallReportsItsImpactSpeed) {
    PhysicsWorld world;
    ColliderHandle box = StaticBox(world, {0, 0.5f, 0}, {2, 1, 2});
    BodyDesc ball;
    ball.Position = {0, 6, 0};  // 4.5 m drop to the box top: about 9.4 m/s at impact
    BodyHandle body = world.CreateBody(ball);
    ColliderHandle sphere = world.CreateCollider(ColliderDesc::Sphere({}, 0.5f), body);
    std::vector<CollisionEvent> enters;
    for (int i = 0; i < 120; ++i) {
        world.Step(kDt);
        for (const CollisionEvent& e : DrainCollisions(world))
            if (e.Phase == ContactPhase::Enter) enters.push_back(e);
    }
    // The fall takes just under 1 s of the 2 s simulated; a bounce that broke the contact would
    // add a second entry.
    ASSERT_EQ(enters.size(), 1u);
    // Seen from the box: the other body is the ball, falling at impact speed.
    CollisionEvent e = enters[0].ColliderA == box ? enters[0] : enters[0].Swapped();
    EXPECT_EQ(e.ColliderA, box);
    EXPECT_EQ(e.ColliderB, sphere);
    EXPECT_EQ(e.BodyB, body);
    EXPECT_TRUE(e.BodyA.IsNull());
    // The event carries the speed from before the collision was resolved; afterwards the ball is
    // nearly at rest.
    EXPECT_NEAR(e.VelocityB.y, -9.4f, 0.4f);
    // Relative velocity is A's minus B's: 0 - (-9.4) = 9.4 m/s.
    EXPECT_NEAR(e.RelativeVelocity.y, 9.4f, 0.4f);
    EXPECT_NEAR(e.Point.y, 1.0f, 0.05f);
    EXPECT_NEAR(e.Normal.y, -1.0f, 0.01f);  // from the ball towards the box
    EXPECT_NEAR(world.GetPosition(body).y, 1.5f, 0.05f);
}

TEST(PhysicsEvents, KinematicBoxDrivenIntoDynamicBoxReportsItsSpeed) {
    PhysicsWorld world;
    StaticBox(world, {0, -0.5f, 0}, {50, 1, 50});
    BodyDesc pushed;
    pushed.Position = {0, 0.5f, 0};
    BodyHandle crate = world.CreateBody(pushed);
    world.CreateCollider(ColliderDesc::Box({}, {1, 1, 1}), crate);
    BodyDesc car;
    car.Type = BodyType::Kinematic;
    // The car's underside is 0.1 m above the ground, so the crate is all it can touch.
    car.Position = {-5, 0.6f, 0};
    BodyHandle carBody = world.CreateBody(car);
    ColliderHandle carBox = world.CreateCollider(ColliderDesc::Box({}, {2, 1, 1.5f}), carBody);
    for (int i = 0; i < 30; ++i) world.Step(kDt);  // the crate settles and sleeps or rests
    // Discards the crate's landing on the ground, so that only events from the drive are left.
    DrainCollisions(world);

    const float speed = 12.0f;
    std::vector<CollisionEvent> carHits;
    Vector3 position = world.GetPosition(carBody);
    for (int i = 0; i < 60; ++i) {
        // At 12 m/s the car advances 0.2 m per step and closes the 3.5 m gap to the crate in about
        // 18 steps.
        position.x += speed * kDt;
        world.MoveKinematic(carBody, position, Quaternion::Identity());
        world.Step(kDt);
        for (const CollisionEvent& e : DrainCollisions(world))
            if (e.Phase == ContactPhase::Enter && (e.ColliderA == carBox || e.ColliderB == carBox))
                carHits.push_back(e.ColliderA == carBox ? e.Swapped() : e);
    }
    ASSERT_EQ(carHits.size(), 1u);
    EXPECT_EQ(carHits[0].BodyA, crate);
    EXPECT_EQ(carHits[0].BodyB, carBody);
    EXPECT_NEAR(carHits[0].VelocityB.x, speed, 0.05f);
    // The crate's velocity is also the one before the blow, so it is still close to zero.
    EXPECT_NEAR(carHits[0].VelocityA.Magnitude(), 0.0f, 0.1f);
    EXPECT_GT(world.GetLinearVelocity(crate).x, 5.0f);  // the crate was knocked along
}

TEST(PhysicsEvents, RestingContactEntersOnceAndExitsWhenLifted) {
    PhysicsWorld world;
    StaticBox(world, {0, -0.5f, 0}, {10, 1, 10});
    BodyDesc d;
    d.Position = {0, 0.6f, 0};
    BodyHandle body = world.CreateBody(d);
    world.CreateCollider(ColliderDesc::Box({}, {1, 1, 1}), body);
    int enters = 0, exits = 0;
    for (int i = 0; i < 300; ++i) {  // long enough to fall asleep
        world.Step(kDt);
        for (const auto& e : DrainCollisions(world)) (e.Phase == ContactPhase::Enter ? enters : exits)++;
    }
    EXPECT_TRUE(world.IsSleeping(body));
    EXPECT_EQ(enters, 1);
    // Falling asleep must not count as the end of a contact.
    EXPECT_EQ(exits, 0);
    world.SetPosition(body, {0, 3, 0});
    // Three steps last 0.05 s, in which the lifted box falls only a centimetre or two, so it
    // cannot land again.
    for (int i = 0; i < 3; ++i) {
        world.Step(kDt);
        for (const auto& e : DrainCollisions(world)) (e.Phase == ContactPhase::Enter ? enters : exits)++;
    }
    EXPECT_EQ(exits, 1);
}

}  // namespace
