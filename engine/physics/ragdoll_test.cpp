/*
 * Checks ragdolls directly on a PhysicsWorld, without components. The main measure is the joint
 * gap: each pivot is computed once from the child's pose and once from the parent's, and the two
 * agree as long as the joint holds. The tests apply it to a falling figure, one let go while
 * moving, and a two-bone chain whose colliders are switched off and on. The description passed in
 * must be the one the ragdoll was built from, since its rest pose supplies the local pivots.
 */
#include <algorithm>

#include <gtest/gtest.h>

#include "engine/physics/ragdoll.h"

using namespace engine;

namespace {

constexpr float kDt = 1.0f / 60.0f;

// Distance between where the parent and the child each say their shared joint pivot is.
float JointGap(const Ragdoll& ragdoll, const RagdollDesc& desc, int bone) {
    const RagdollBone& def = desc.Bones[bone];
    const RagdollBone& parent = desc.Bones[def.Parent];
    // Turns the pivot from the figure's frame into a bone's own. For the head joint at y = 1.56
    // that is 1.56 - 1.68 = -0.12 in the head and 1.56 - 1.30 = 0.26 in the chest, so both lead
    // back to 1.56 at rest.
    auto pivotIn = [&](const RagdollBone& b) { return b.Rotation.Inverse() * (def.JointPivot - b.Position); };
    Vector3 fromChild = ragdoll.BonePosition(bone) + ragdoll.BoneRotation(bone) * pivotIn(def);
    Vector3 fromParent = ragdoll.BonePosition(def.Parent) + ragdoll.BoneRotation(def.Parent) * pivotIn(parent);
    return Vector3::Distance(fromChild, fromParent);
}

float WorstJointGap(const Ragdoll& ragdoll, const RagdollDesc& desc) {
    float worst = 0;
    for (int b = 0; b < ragdoll.BoneCount(); ++b)
        if (desc.Bones[b].Parent >= 0) worst = std::max(worst, JointGap(ragdoll, desc, b));
    return worst;
}

// Centred at y = -0.5 and 1 m thick, so its top lies at y = 0 and heights in the tests are heights
// above the floor.
struct Floor {
    explicit Floor(PhysicsWorld& world) {
        ColliderDesc d = ColliderDesc::Box({}, {40, 1, 40});
        d.LocalPosition = {0, -0.5f, 0};
        world.CreateCollider(d);
    }
};

TEST(Ragdoll, FallsAndStaysJointed) {
    PhysicsWorld world;
    Floor floor(world);
    const RagdollDesc desc = RagdollDesc::Humanoid();
    const Quaternion root = Quaternion::Euler(0, 30, 0);
    Ragdoll ragdoll(world, desc, {0, 0.5f, 0}, root, true);
    ASSERT_EQ(ragdoll.BoneCount(), 11);
    const int pelvis = ragdoll.FindBone("Pelvis"), head = ragdoll.FindBone("Head");
    ASSERT_GE(pelvis, 0);
    ASSERT_GE(head, 0);
    EXPECT_TRUE(ragdoll.Joint(pelvis).IsNull());
    EXPECT_FALSE(ragdoll.Joint(head).IsNull());
    const float startHead = ragdoll.BonePosition(head).y;
    EXPECT_LT(WorstJointGap(ragdoll, desc), 1e-4f);

    // Shove the chest (5 m/s) and let it settle.
    world.AddForce(ragdoll.Body(ragdoll.FindBone("Chest")), {0, 0, 100}, ForceMode::Impulse);
    float worstGap = 0;
    // 300 steps of 1/60 s are 5 s. The gap is taken after every step because a joint that opens on
    // impact may have closed by the end.
    for (int i = 0; i < 300; ++i) {
        world.Step(kDt);
        worstGap = std::max(worstGap, WorstJointGap(ragdoll, desc));
    }
    EXPECT_LT(ragdoll.BonePosition(head).y, startHead - 1.0f);  // no longer standing
    EXPECT_GT(ragdoll.BonePosition(head).y, 0.0f);               // and not through the floor
    // Joints may give a few centimetres as limbs hit the floor, and close up again at rest.
    EXPECT_LT(worstGap, 0.08f);
    EXPECT_LT(WorstJointGap(ragdoll, desc), 0.01f);
    for (int b = 0; b < ragdoll.BoneCount(); ++b) EXPECT_GT(ragdoll.BonePosition(b).y, 0.03f) << desc.Bones[b].Name;
}

TEST(Ragdoll, KinematicRagdollFollowsCodeUntilLetGo) {
    PhysicsWorld world;
    Floor floor(world);
    const RagdollDesc desc = RagdollDesc::Humanoid();
    Ragdoll ragdoll(world, desc, {0, 0, 0}, Quaternion::Identity());
    const int chest = ragdoll.FindBone("Chest");
    // The target moves 0.05 m per step, so 30 steps end at 1.5 m and the speed is 0.05 * 60 = 3
    // m/s.
    for (int i = 1; i <= 30; ++i) {
        ragdoll.MoveKinematic({0.05f * i, 0, 0}, Quaternion::Identity());
        world.Step(kDt);
    }
    EXPECT_NEAR(ragdoll.BonePosition(chest).x, 1.5f, 1e-4f);
    EXPECT_NEAR(ragdoll.BonePosition(chest).y, desc.Bones[chest].Position.y, 1e-4f);
    EXPECT_NEAR(world.GetLinearVelocity(ragdoll.Body(chest)).x, 0.05f / kDt, 1e-3f);

    // Let go while walking: it keeps the walking speed and collapses.
    ragdoll.SetDynamic(true);
    // No step runs between the switch and this check, so the 3 m/s must come through SetDynamic
    // itself.
    EXPECT_NEAR(world.GetLinearVelocity(ragdoll.Body(chest)).x, 0.05f / kDt, 1e-3f);
    for (int i = 0; i < 240; ++i) world.Step(kDt);
    EXPECT_LT(ragdoll.BonePosition(chest).y, desc.Bones[chest].Position.y - 0.5f);
    EXPECT_GT(ragdoll.BonePosition(chest).x, 1.6f);
    EXPECT_LT(WorstJointGap(ragdoll, desc), 0.01f);
}

TEST(Ragdoll, JointsHoldWhileBoneCollidersAreSwitchedOff) {
    // Two bones whose colliders sit off their bone origins, so switching them changes each body's frame.
    RagdollDesc desc;
    RagdollBone upper;
    upper.Name = "Upper";
    upper.Position = {0, 2, 0};
    upper.Collider = ColliderDesc::Capsule({0, -0.25f, 0}, 0.08f, 0.5f);
    upper.Mass = 3;
    RagdollBone lower = upper;
    lower.Name = "Lower";
    lower.Parent = 0;
    lower.Position = {0, 1.5f, 0};
    lower.JointPivot = {0, 1.5f, 0};
    lower.Joint = JointType::Hinge;
    lower.JointAxis = Vector3::Right();
    lower.LowerLimit = -90;
    lower.UpperLimit = 90;
    desc.Bones = {upper, lower};

    PhysicsWorld world;
    Ragdoll ragdoll(world, desc, {0, 0, 0}, Quaternion::Identity());
    world.CreateJoint({JointType::ConeTwist, ragdoll.Body(0), {}, {0, 2, 0}});  // hang it from the world
    ragdoll.SetDynamic(true);
    ragdoll.SetCollidersEnabled(false);
    // The lower capsule is centred at y = 1.5 - 0.25 = 1.25, so this ray at 1.2 would hit it if it
    // were still on.
    EXPECT_FALSE(world.Raycast({-1, 1.2f, 0}, {1, 0, 0}, 2));
    world.AddForce(ragdoll.Body(1), {0, 0, 5}, ForceMode::Impulse);
    for (int i = 0; i < 60; ++i) world.Step(kDt);
    EXPECT_LT(WorstJointGap(ragdoll, desc), 0.01f);
    EXPECT_LT(Vector3::Distance(ragdoll.BonePosition(0), {0, 2, 0}), 0.01f);
    // Switching back changes the body frames a second time, so the joint and the hanging point are
    // checked again.
    ragdoll.SetCollidersEnabled(true);
    for (int i = 0; i < 60; ++i) world.Step(kDt);
    EXPECT_LT(WorstJointGap(ragdoll, desc), 0.01f);
    EXPECT_LT(Vector3::Distance(ragdoll.BonePosition(0), {0, 2, 0}), 0.01f);
}

}  // namespace
