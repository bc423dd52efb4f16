// Joints between bodies: cone-twist and hinge constraints with limits.

#include <algorithm>

#include "engine/physics/physics_world_impl.h"

namespace engine {

using bt::ToBt;

namespace {

// Joints of light limbs on heavy bodies stretch under hard impacts with the default 10 solver
// iterations; islands holding a joint solve it this many times.
constexpr int kJointIterations = 30;

// The btMatrix3x3 constructor takes its values row by row, so the axes are spread across the rows
// to end up as columns. Passed straight through they would give the inverse rotation.
btMatrix3x3 FromColumns(const btVector3& x, const btVector3& y, const btVector3& z) {
    return btMatrix3x3(x.x(), y.x(), z.x(), x.y(), y.y(), z.y(), x.z(), y.z(), z.z());
}

// Unit axis, and the normal made perpendicular to it (any perpendicular when they are parallel).
void Orthonormal(const btVector3& axis, const btVector3& normal, btVector3& x, btVector3& y) {
    x = axis.fuzzyZero() ? btVector3(1, 0, 0) : axis.normalized();
    // Takes away the part of the normal that lies along the axis: axis (0, 1, 0) and normal (1, 1,
    // 0) leave (1, 0, 0). A zero normal ends in the fallback below, as a parallel one does.
    y = normal - x * x.dot(normal);
    if (y.length2() < 1e-8f) {
        btVector3 unused;
        btPlaneSpace1(x, y, unused);
    }
    y.normalize();
}

}  // namespace

// FrameA and FrameB are relative to the bodies' own frames and survive a rebuild, while the
// constraint needs them relative to the rigid bodies, whose origin moves with the centre of mass.
// RebuildBody therefore calls this once it has the new ObjectFromBody.
void PhysicsWorld::Impl::UpdateJointFrames(uint32_t j) {
    JointSlot& js = Joints[j];
    btTransform frameA = Bodies[js.BodyA].ObjectFromBody * js.FrameA;
    btTransform frameB = js.BodyB == kNoSlot ? js.FrameB : Bodies[js.BodyB].ObjectFromBody * js.FrameB;
    if (js.Desc.Type == JointType::ConeTwist)
        static_cast<btConeTwistConstraint*>(js.Constraint.get())->setFrames(frameA, frameB);
    else
        static_cast<btHingeConstraint*>(js.Constraint.get())->setFrames(frameA, frameB);
}

void PhysicsWorld::Impl::SyncJoint(uint32_t j) {
    JointSlot& js = Joints[j];
    bool wanted = Bodies[js.BodyA].InWorld && (js.BodyB == kNoSlot || Bodies[js.BodyB].InWorld);
    // Makes repeated calls harmless: the constraint is not added or removed twice, whichever of
    // the two bodies triggers the call.
    if (wanted == js.InWorld) return;
    // The second argument of addConstraint switches collisions between the linked bodies off,
    // hence the negation.
    if (wanted)
        World->addConstraint(js.Constraint.get(), !js.Desc.CollideConnected);
    else
        World->removeConstraint(js.Constraint.get());
    js.InWorld = wanted;
}

void PhysicsWorld::Impl::DestroyJointSlot(uint32_t j) {
    JointSlot& js = Joints[j];
    // The world keeps a plain pointer to the constraint, so it has to be taken out before the
    // reset below frees it.
    if (js.InWorld) World->removeConstraint(js.Constraint.get());
    js.InWorld = false;
    // RebuildBody and RemoveBodyFromWorld walk these lists and use the constraint, so no body may
    // keep the slot once it is freed.
    for (uint32_t b : {js.BodyA, js.BodyB}) {
        if (b == kNoSlot) continue;
        auto& list = Bodies[b].Joints;
        list.erase(std::remove(list.begin(), list.end(), j), list.end());
    }
    js.Constraint.reset();
    js.Alive = false;
    FreeJoints.push_back(j);
}

JointHandle PhysicsWorld::CreateJoint(const JointDesc& desc) {
    Impl& w = *m_Impl;
    BodySlot& a = w.BodyAt(desc.BodyA);
    BodySlot* b = desc.BodyB.IsNull() ? nullptr : &w.BodyAt(desc.BodyB);
    // The checks that throw come before TakeSlot, so a refused joint leaves no half-filled slot
    // behind.
    if (b == &a) throw PhysicsError("physics: a joint needs two different bodies");
    if (desc.Type == JointType::Hinge && desc.LowerLimit > desc.UpperLimit)
        throw PhysicsError("physics: hinge lower limit is above its upper limit");

    // Bullet twists cone-twist joints about their frame's x axis and turns hinges about z.
    btVector3 axis, normal;
    Orthonormal(ToBt(desc.Axis), ToBt(desc.Normal), axis, normal);
    btTransform world;
    world.setOrigin(ToBt(desc.Pivot));
    // Both column orders are right-handed. With axis (0, 1, 0) and normal (1, 0, 0) the cross
    // product is (0, 0, -1), and the hinge's x × y gives the axis back as z.
    if (desc.Type == JointType::ConeTwist)
        world.setBasis(FromColumns(axis, normal, axis.cross(normal)));
    else
        world.setBasis(FromColumns(normal, axis.cross(normal), axis));

    const uint32_t slot = TakeSlot(w.Joints, w.FreeJoints);
    // Taken only after TakeSlot, which may grow the vector and move its slots.
    JointSlot& js = w.Joints[slot];
    js.Desc = desc;
    js.BodyA = desc.BodyA.Index;
    js.BodyB = b ? desc.BodyB.Index : kNoSlot;
    // Both frames come from the same world frame and the current poses, so they coincide at
    // creation: the pose the bodies have now is the joint's zero position, from which its limits
    // count.
    js.FrameA = w.ObjectPose(a).inverse() * world;
    js.FrameB = b ? w.ObjectPose(*b).inverse() * world : world;
    js.InWorld = false;

    btRigidBody& rbA = *a.Body;
    // Bullet's shared fixed body sits at the world origin, so for a joint to the world FrameB is
    // simply the world frame.
    btRigidBody& rbB = b ? *b->Body : btTypedConstraint::getFixedBody();
    btTransform frameA = a.ObjectFromBody * js.FrameA;
    btTransform frameB = b ? b->ObjectFromBody * js.FrameB : js.FrameB;
    if (desc.Type == JointType::ConeTwist) {
        auto joint = std::make_unique<btConeTwistConstraint>(rbA, rbB, frameA, frameB);
        joint->setLimit(std::clamp(desc.SwingSpan1, 0.0f, 180.0f) * kDeg2Rad,
                        std::clamp(desc.SwingSpan2, 0.0f, 180.0f) * kDeg2Rad,
                        std::clamp(desc.TwistSpan, 0.0f, 180.0f) * kDeg2Rad);
        js.Constraint = std::move(joint);
    } else {
        auto joint = std::make_unique<btHingeConstraint>(rbA, rbB, frameA, frameB, false);
        // Bullet takes a lower limit above the upper one as no limit at all; the check at the top
        // keeps such values out.
        joint->setLimit(desc.LowerLimit * kDeg2Rad, desc.UpperLimit * kDeg2Rad);
        js.Constraint = std::move(joint);
    }
    js.Constraint->setOverrideNumSolverIterations(kJointIterations);
    a.Joints.push_back(slot);
    if (b) b->Joints.push_back(slot);
    // If either body is out of the world the constraint stays out too. RebuildBody finds the slot
    // in the body's list and adds it later.
    w.SyncJoint(slot);
    return {slot, js.Generation};
}

void PhysicsWorld::DestroyJoint(JointHandle joint) {
    if (!IsAlive(joint)) return;
    m_Impl->DestroyJointSlot(joint.Index);
}

bool PhysicsWorld::IsAlive(JointHandle joint) const {
    const Impl& w = *m_Impl;
    // The index is checked before it is used. TakeSlot raises the generation on reuse, so a handle
    // {4, 1} stays dead after slot 4 comes back as {4, 2}.
    return joint.Generation != 0 && joint.Index < w.Joints.size() && w.Joints[joint.Index].Alive &&
           w.Joints[joint.Index].Generation == joint.Generation;
}

}  // namespace engine
