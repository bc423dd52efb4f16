/*
 * Checks the motion, constraints and lifetime of rigid bodies in a PhysicsWorld. Each test builds
 * a fresh world, so nothing carries over from one to the next, and small helpers supply the
 * ground, a body or a character capsule. A body is made first and its colliders are attached to it
 * afterwards; then the world advances in fixed steps and the test compares poses, velocities, ray
 * hits or handle validity with values worked out by hand.
 */
#include <cmath>

#include <gtest/gtest.h>

#include "engine/physics/physics_world.h"

using namespace engine;

namespace {

// One step is 0.02 s, so 50 steps make one second; the loop counts below are durations in this
// unit.
constexpr float kDt = 1.0f / 50.0f;

// The tolerance holds per axis, not for the distance between the points. A failure names a line in
// this helper, not the caller's.
void ExpectNear(const Vector3& a, const Vector3& b, float tolerance) {
    EXPECT_NEAR(a.x, b.x, tolerance);
    EXPECT_NEAR(a.y, b.y, tolerance);
    EXPECT_NEAR(a.z, b.z, tolerance);
}

// The slab is 1 m thick and centred at -0.5 m, which puts its top at y = 0, so a centred shape at
// rest has its centre at half its own height.
ColliderHandle Ground(PhysicsWorld& world) {
    ColliderDesc d = ColliderDesc::Box({}, {100, 1, 100});
    d.LocalPosition = {0, -0.5f, 0};
    return world.CreateCollider(d);
}

// The body has no shape yet; the caller attaches colliders through the returned handle.
BodyHandle Body(PhysicsWorld& world, BodyType type, Vector3 position, float mass = 1.0f) {
    BodyDesc d;
    d.Type = type;
    d.Position = position;
    d.Mass = mass;
    return world.CreateBody(d);
}

// A standing character: capsule of radius 0.3 and height 1.8 whose feet are at the body's position.
ColliderHandle Character(PhysicsWorld& world, BodyHandle body) {
    // The centre at 0.9 m is half the height, so the capsule's lowest point falls on the body's
    // origin.
    return world.CreateCollider(ColliderDesc::Capsule({0, 0.9f, 0}, 0.3f, 1.8f), body);
}

TEST(PhysicsBodies, KinematicMotionReadsAsVelocity) {
    PhysicsWorld world;
    BodyHandle car = Body(world, BodyType::Kinematic, {0, 1, 0});
    world.CreateCollider(ColliderDesc::Box({}, {2, 1, 4}), car);
    // Covering 0.3 m and -0.1 m in one 0.02 s step must read as 15 m/s and -5 m/s.
    world.MoveKinematic(car, {0.3f, 1, -0.1f}, Quaternion::Identity());
    world.Step(kDt);
    ExpectNear(world.GetLinearVelocity(car), {0.3f / kDt, 0, -0.1f / kDt}, 1e-3f);
    ExpectNear(world.GetPosition(car), {0.3f, 1, -0.1f}, 1e-5f);
    // A turn reads as angular velocity about the world axis.
    world.MoveKinematic(car, {0.3f, 1, -0.1f}, Quaternion::Euler(0, 9, 0));
    // The target position equals the current one, so the linear velocity drops to zero while 9
    // degrees in 0.02 s gives 450 degrees, or about 7.85 radians, per second.
    world.Step(kDt);
    ExpectNear(world.GetLinearVelocity(car), {0, 0, 0}, 1e-3f);
    EXPECT_NEAR(world.GetAngularVelocity(car).y, 9 * kDeg2Rad / kDt, 1e-2f);
    // A teleport is not motion; standing still reads zero.
    world.SetPose(car, {50, 1, 50}, Quaternion::Identity());
    // Were the jump of 49.7 m in x taken as motion, it would read as about 2485 m/s.
    world.Step(kDt);
    ExpectNear(world.GetLinearVelocity(car), {0, 0, 0}, 1e-4f);
    ExpectNear(world.GetPosition(car), {50, 1, 50}, 1e-5f);
}

TEST(PhysicsBodies, KinematicBodyKeepsReportingMotionAfterSleeping) {
    PhysicsWorld world;
    BodyHandle car = Body(world, BodyType::Kinematic, {0, 1, 0});
    world.CreateCollider(ColliderDesc::Box({}, {2, 1, 4}), car);
    for (int i = 0; i < 200; ++i) world.Step(kDt);  // still for 4 s: asleep
    EXPECT_TRUE(world.IsSleeping(car));
    // The move has to rouse the sleeping body: 0.2 m in one step is 10 m/s, where a body left
    // asleep would still read zero.
    world.MoveKinematic(car, {0, 1, 0.2f}, Quaternion::Identity());
    world.Step(kDt);
    EXPECT_NEAR(world.GetLinearVelocity(car).z, 0.2f / kDt, 1e-3f);
}

TEST(PhysicsBodies, FrozenRotationKeepsACapsuleUpright) {
    // The free run is the control: it proves the blow is strong enough to topple the capsule, so
    // the frozen run cannot pass merely because the ball was too weak.
    for (bool frozen : {true, false}) {
        SCOPED_TRACE(frozen ? "frozen" : "free");
        PhysicsWorld world;
        Ground(world);
        BodyHandle person = Body(world, BodyType::Dynamic, {0, 0, 0}, 70);
        Character(world, person);
        if (frozen) world.SetFreezeRotation(person, AxisFlags::All());
        // A heavy ball strikes the upper body from the side.
        BodyHandle ball = Body(world, BodyType::Dynamic, {-3, 1.6f, 0}, 40);
        world.CreateCollider(ColliderDesc::Sphere({}, 0.25f), ball);
        // Without gravity the ball flies level at 1.6 m, which is 0.7 m above the capsule's centre
        // and so gives the blow a lever arm.
        world.SetUseGravity(ball, false);
        world.SetLinearVelocity(ball, {12, 0, 0});
        for (int i = 0; i < 100; ++i) world.Step(kDt);
        // Comparing only the up axes leaves out any turn about the vertical.
        float tilt = Vector3::Angle(world.GetRotation(person) * Vector3::Up(), Vector3::Up());
        if (frozen) {
            EXPECT_LT(tilt, 0.5f);
            EXPECT_GT(world.GetPosition(person).x, 0.2f);  // pushed, not turned
        } else {
            EXPECT_GT(tilt, 20.0f);
        }
    }
}

// Only Force and Acceleration are multiplied by the step time, and only Force and Impulse are
// divided by the mass. A push of 10 on 2 kg therefore gives 0.1, 0.2, 5 and 10 m/s in table order,
// and the last row shows the impulse shrinking to 1.25 m/s at 8 kg.
TEST(PhysicsBodies, ForceModesScaleByMassAsDocumented) {
    struct Case {
        ForceMode Mode;
        float Mass;
        Vector3 Push;
        float ExpectedSpeedAfterOneStep;
    };
    const Case cases[] = {
        {ForceMode::Force, 2.0f, {10, 0, 0}, 10.0f / 2.0f * kDt},
        {ForceMode::Acceleration, 2.0f, {10, 0, 0}, 10.0f * kDt},
        {ForceMode::Impulse, 2.0f, {10, 0, 0}, 10.0f / 2.0f},
        {ForceMode::VelocityChange, 2.0f, {10, 0, 0}, 10.0f},
        {ForceMode::Impulse, 8.0f, {10, 0, 0}, 10.0f / 8.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.Mode));
        PhysicsWorld world;
        world.SetGravity({0, 0, 0});
        BodyHandle b = Body(world, BodyType::Dynamic, {0, 5, 0}, c.Mass);
        world.CreateCollider(ColliderDesc::Sphere({}, 0.5f), b);
        world.AddForce(b, c.Push, c.Mode);
        world.Step(kDt);
        EXPECT_NEAR(world.GetLinearVelocity(b).x, c.ExpectedSpeedAfterOneStep, 1e-3f);
        world.Step(kDt);  // forces last one step only
        EXPECT_NEAR(world.GetLinearVelocity(b).x, c.ExpectedSpeedAfterOneStep, 1e-3f);
    }
}

TEST(PhysicsBodies, GravityDampingAndPositionFreeze) {
    PhysicsWorld world;
    BodyHandle floating = Body(world, BodyType::Dynamic, {0, 10, 0});
    world.CreateCollider(ColliderDesc::Sphere({}, 0.5f), floating);
    world.SetUseGravity(floating, false);
    BodyHandle falling = Body(world, BodyType::Dynamic, {5, 10, 0});
    world.CreateCollider(ColliderDesc::Sphere({}, 0.5f), falling);
    // One second of free fall from rest gives 9.81 m/s; the bodies are 5 m apart, so neither
    // disturbs the other.
    for (int i = 0; i < 50; ++i) world.Step(kDt);
    EXPECT_NEAR(world.GetPosition(floating).y, 10.0f, 1e-4f);
    EXPECT_NEAR(world.GetLinearVelocity(falling).y, -9.81f, 0.05f);

    world.SetGravity({0, 0, 0});
    world.SetLinearVelocity(falling, {0, 0, 0});
    // The freeze is set before the velocity, and the read-back comes before any step: the y part
    // of the new velocity must be dropped at once, not in the next simulation step.
    world.SetFreezePosition(floating, {false, true, false});
    world.SetLinearVelocity(floating, {2, 3, 0});
    ExpectNear(world.GetLinearVelocity(floating), {2, 0, 0}, 1e-5f);
    world.SetDamping(floating, 0.5f, 0.5f);  // half the speed lost per second
    for (int i = 0; i < 50; ++i) world.Step(kDt);
    // After one second, half of the initial 2 m/s is left.
    EXPECT_NEAR(world.GetLinearVelocity(floating).x, 1.0f, 0.02f);
    EXPECT_NEAR(world.GetPosition(floating).y, 10.0f, 1e-4f);
}

TEST(PhysicsBodies, ChildCollidersFormOneCompoundBody) {
    PhysicsWorld world;
    Ground(world);
    // A dumbbell: two boxes 2 m apart on one body whose frame is at the left box.
    BodyHandle bell = Body(world, BodyType::Dynamic, {0, 3, 0}, 10);
    ColliderDesc left = ColliderDesc::Box({}, {0.5f, 0.5f, 0.5f});
    ColliderDesc right = left;
    right.LocalPosition = {2, 0, 0};
    right.Layer = 5;
    ColliderHandle l = world.CreateCollider(left, bell);
    ColliderHandle r = world.CreateCollider(right, bell);
    EXPECT_EQ(world.GetBodyColliders(bell).size(), 2u);

    // The rays tell the parts apart although both belong to one body: a hit names the collider as
    // well as the body.
    auto hitRight = world.Raycast({2, 10, 0}, {0, -1, 0}, 20);
    ASSERT_TRUE(hitRight);
    EXPECT_EQ(hitRight->Collider, r);
    EXPECT_EQ(hitRight->Body, bell);
    auto hitLeft = world.Raycast({0, 10, 0}, {0, -1, 0}, 20);
    ASSERT_TRUE(hitLeft);
    EXPECT_EQ(hitLeft->Collider, l);
    // Each part keeps its own layer for queries.
    auto throughRight = world.Raycast({2, 10, 0}, {0, -1, 0}, 20, {~(1u << 5), true, {}});
    ASSERT_TRUE(throughRight);
    EXPECT_TRUE(throughRight->Body.IsNull());  // the ground below
    // The sphere reaches only the right box, so a single entry shows that overlaps are listed by
    // collider, not by body.
    auto overlap = world.OverlapSphere({2, 3, 0}, 0.1f);
    ASSERT_EQ(overlap.size(), 1u);
    EXPECT_EQ(overlap[0].Collider, r);

    // Equal boxes: the centre of mass is midway, so it lands flat and the parts keep their spacing.
    for (int i = 0; i < 150; ++i) world.Step(kDt);
    // The boxes are 0.5 m tall, so they rest with their centres 0.25 m above the ground after
    // these 3 s.
    EXPECT_NEAR(world.GetPosition(bell).y, 0.25f, 0.03f);
    EXPECT_LT(Quaternion::Angle(world.GetRotation(bell), Quaternion::Identity()), 2.0f);
    EXPECT_NEAR(world.GetColliderWorldPosition(r).x - world.GetColliderWorldPosition(l).x, 2.0f, 0.01f);

    // Removing one part leaves a single box body where it was.
    world.DestroyCollider(l);
    Vector3 min, max;
    // The right box is centred 2 m from the body's origin and is 0.5 m wide, so its near side lies
    // at 1.75 m. This also shows that removing the left box, which shifts the centre of mass, does
    // not move the body's frame.
    world.GetColliderBounds(r, min, max);
    EXPECT_NEAR(min.x, world.GetPosition(bell).x + 1.75f, 0.01f);
    EXPECT_NEAR(max.y - min.y, 0.5f, 0.01f);
}

TEST(PhysicsBodies, ReshapedCapsuleChangesWhatIsHit) {
    PhysicsWorld world;
    BodyHandle person = Body(world, BodyType::Kinematic, {0, 0, 0});
    ColliderHandle capsule = Character(world, person);
    EXPECT_TRUE(world.Raycast({-2, 1.6f, 0}, {1, 0, 0}, 5));
    // The crouched capsule ends at 0.9 m, so the ray at 1.6 m passes over it. No step runs between
    // the change and the ray: queries must see the new shape at once.
    world.SetCapsule(capsule, {0, 0.45f, 0}, 0.3f, 0.9f, Axis::Y);  // crouched
    EXPECT_FALSE(world.Raycast({-2, 1.6f, 0}, {1, 0, 0}, 5));
    world.SetCapsule(capsule, {0, 0.9f, 0}, 0.3f, 1.8f, Axis::Y);
    auto hit = world.Raycast({-2, 1.6f, 0}, {1, 0, 0}, 5);
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->Collider, capsule);
    // The height includes both caps: the top is at 1.8 m, the straight part ends 0.3 m below.
    EXPECT_TRUE(world.Raycast({0, 1.79f, -2}, {0, 0, 1}, 5));
    EXPECT_FALSE(world.Raycast({0, 1.81f, -2}, {0, 0, 1}, 5));
}

TEST(PhysicsBodies, TriggerAndDisabledBodiesPushNothing) {
    PhysicsWorld world;
    Ground(world);
    BodyHandle trigger = Body(world, BodyType::Dynamic, {0, 3, 0});
    ColliderDesc ghost = ColliderDesc::Sphere({}, 0.5f);
    ghost.Trigger = true;
    world.CreateCollider(ghost, trigger);
    BodyHandle off = Body(world, BodyType::Dynamic, {3, 3, 0});
    world.CreateCollider(ColliderDesc::Sphere({}, 0.5f), off);
    world.SetBodyEnabled(off, false);
    for (int i = 0; i < 100; ++i) world.Step(kDt);
    // Two seconds of unhindered fall cover almost 20 m, so the limit leaves a wide margin.
    EXPECT_LT(world.GetPosition(trigger).y, -5.0f);  // fell through the ground
    EXPECT_NEAR(world.GetPosition(off).y, 3.0f, 1e-5f);
    // The ray may still hit the ground, so only a hit on the disabled body fails. The first cast
    // guards the dereference of the second.
    EXPECT_FALSE(world.Raycast({3, 10, 0}, {0, -1, 0}, 20) && world.Raycast({3, 10, 0}, {0, -1, 0}, 20)->Body == off);
    world.SetBodyEnabled(off, true);
    for (int i = 0; i < 100; ++i) world.Step(kDt);
    // Enabled again, it falls the remaining 2.5 m within the 2 s and rests at its radius.
    EXPECT_NEAR(world.GetPosition(off).y, 0.5f, 0.05f);
}

TEST(PhysicsBodies, SwitchingKinematicKeepsPoseAndLetsGravityBack) {
    PhysicsWorld world;
    Ground(world);
    BodyHandle hero = Body(world, BodyType::Dynamic, {0, 5, 0}, 80);
    Character(world, hero);
    world.SetFreezeRotation(hero, AxisFlags::All());
    world.SetKinematic(hero, true);
    // In these 0.4 s a dynamic body would have dropped nearly 0.8 m, so an unchanged pose shows
    // that gravity is not acting.
    for (int i = 0; i < 20; ++i) world.Step(kDt);
    ExpectNear(world.GetPosition(hero), {0, 5, 0}, 1e-5f);
    world.SetKinematic(hero, false);
    // The swing's release: an impulse, so the velocity change depends on the mass.
    world.AddForce(hero, {800, 0, 0}, ForceMode::Impulse);
    // The impulse of 800 on 80 kg gives 10 m/s, readable before the next step. A mass lost while
    // switching to kinematic and back would show here.
    EXPECT_NEAR(world.GetLinearVelocity(hero).x, 10.0f, 1e-3f);
    for (int i = 0; i < 100; ++i) world.Step(kDt);
    // The body's origin is at the feet, so standing on the ground means a height of zero.
    EXPECT_NEAR(world.GetPosition(hero).y, 0.0f, 0.05f);
    EXPECT_LT(Quaternion::Angle(world.GetRotation(hero), Quaternion::Identity()), 0.5f);
}

TEST(PhysicsBodies, SleepingBodiesWakeWhenTheirSupportGoes) {
    PhysicsWorld world;
    ColliderHandle floor = Ground(world);
    BodyHandle crate = Body(world, BodyType::Dynamic, {0, 0.5f, 0});
    world.CreateCollider(ColliderDesc::Box({}, {1, 1, 1}), crate);
    for (int i = 0; i < 200; ++i) world.Step(kDt);
    // The rest of the test means nothing unless the crate really sleeps, hence the assertion.
    ASSERT_TRUE(world.IsSleeping(crate));
    world.SetColliderEnabled(floor, false);
    for (int i = 0; i < 25; ++i) world.Step(kDt);
    // A crate left asleep would hang at 0.5 m; one that wakes falls more than 1.2 m in half a
    // second.
    EXPECT_LT(world.GetPosition(crate).y, -0.5f);
}

// Two boxes joined midway, one of them also carrying a trigger, are taken apart in four ways: body
// before its colliders, colliders before their body, joint before both bodies, and the removal of
// just one box collider.
TEST(PhysicsBodies, DestructionInAnyOrderIsSafe) {
    for (int order = 0; order < 4; ++order) {
        SCOPED_TRACE(order);
        PhysicsWorld world;
        Ground(world);
        BodyHandle a = Body(world, BodyType::Dynamic, {0, 1, 0});
        BodyHandle b = Body(world, BodyType::Dynamic, {0, 2.5f, 0});
        ColliderHandle ca = world.CreateCollider(ColliderDesc::Box({}, {1, 1, 1}), a);
        ColliderDesc trig = ColliderDesc::Sphere({}, 1.0f);
        trig.Trigger = true;
        ColliderHandle ta = world.CreateCollider(trig, a);
        ColliderHandle cb = world.CreateCollider(ColliderDesc::Box({}, {1, 1, 1}), b);
        JointDesc joint;
        joint.BodyA = a;
        joint.BodyB = b;
        joint.Pivot = {0, 1.75f, 0};
        JointHandle j = world.CreateJoint(joint);
        // Stepping first lets contacts and overlaps form, so that destruction has to clean up live
        // pairs too.
        for (int i = 0; i < 10; ++i) world.Step(kDt);
        switch (order) {
            case 0:
                world.DestroyBody(a);
                world.DestroyCollider(ca);
                world.DestroyCollider(ta);
                break;
            case 1:
                world.DestroyCollider(ta);
                world.DestroyCollider(ca);
                world.DestroyBody(a);
                break;
            case 2:
                world.DestroyJoint(j);
                world.DestroyBody(b);
                world.DestroyBody(a);
                break;
            case 3: world.DestroyCollider(cb); break;
        }
        if (order != 3) world.DestroyBody(a);  // again: ignored
        for (int i = 0; i < 10; ++i) world.Step(kDt);
        // In the first two orders nobody destroys the joint explicitly; it must go with body a. In
        // the last order both bodies remain, and so does the joint.
        EXPECT_EQ(world.IsAlive(j), order == 3);
        EXPECT_FALSE(world.IsAlive(a) && order != 3);
        // The index alone does not identify a body: with a generation that does not match, reading
        // throws, whereas destroying a dead body is ignored.
        EXPECT_THROW(world.GetPosition(BodyHandle{a.Index, a.Generation + 7}), PhysicsError);
        world.ClearEvents();
    }
}

}  // namespace
