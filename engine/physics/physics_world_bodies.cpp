// Bodies: the body interface of the physics world (create, destroy, pose, velocity, forces).

#include <cmath>

#include "engine/physics/physics_world_impl.h"

namespace engine {

using bt::FromBt;
using bt::ToBt;

namespace {

bool IsFinite(const Vector3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// Callers run this before they write anything, so a NaN or infinite pose leaves the body as it
// was. The what text names the public method in the message; SetPosition and SetRotation go
// through SetPose and so report that name.
void CheckPose(const Vector3& position, const Quaternion& rotation, const char* what) {
    if (!IsFinite(position) || !std::isfinite(rotation.x) || !std::isfinite(rotation.y) || !std::isfinite(rotation.z) ||
        !std::isfinite(rotation.w))
        throw PhysicsError(std::string("physics: ") + what + " was given a pose that is not finite");
}

}  // namespace

// Both checks come before TakeSlot, so a rejected description uses up no slot. The mass test is
// written as a negated "above 0" so that NaN fails it too. Kinematic and static bodies may have
// any mass here, because SetBodyType repairs it if they later become dynamic.
BodyHandle PhysicsWorld::CreateBody(const BodyDesc& desc) {
    Impl& w = *m_Impl;
    CheckPose(desc.Position, desc.Rotation, "CreateBody");
    if (desc.Type == BodyType::Dynamic && !(desc.Mass > 0.0f && std::isfinite(desc.Mass)))
        throw PhysicsError("physics: a dynamic body needs a mass above 0, not " + std::to_string(desc.Mass));
    const uint32_t slot = TakeSlot(w.Bodies, w.FreeBodies);
    BodySlot& s = w.Bodies[slot];
    s.Desc = desc;
    s.Desc.Rotation = desc.Rotation.Normalized();
    w.RebuildBody(slot);
    // The generation tells this body apart from a later one that reuses the same slot.
    return {slot, s.Generation};
}

// Order matters: joints go first because they refer to the body, then pose and bounds are read
// while the Bullet body still exists, and it leaves the world before it is freed because the world
// holds plain pointers to it. The loop over Joints ends only because DestroyJointSlot takes each
// joint out of the list.
void PhysicsWorld::DestroyBody(BodyHandle body) {
    Impl& w = *m_Impl;
    uint32_t b = w.BodySlotOf(body);
    if (b == kNoSlot) return;
    BodySlot& s = w.Bodies[b];
    while (!s.Joints.empty()) w.DestroyJointSlot(s.Joints.back());
    const btTransform pose = w.ObjectPose(s);
    btVector3 min, max;
    s.Body->getAabb(min, max);
    const bool wasInWorld = s.InWorld;
    w.RemoveBodyFromWorld(b);
    std::vector<uint32_t> colliders = std::move(s.Colliders);
    s.Colliders.clear();
    s.Body.reset();
    s.Compound.reset();
    s.Alive = false;
    w.FreeBodies.push_back(b);
    // The colliders stay behind as static colliders where they were.
    for (uint32_t c : colliders) {
        ColliderSlot& cs = w.Colliders[c];
        // The local pose becomes a world pose, since a collider without a body is placed by its
        // local pose alone. With the body unrotated at (0, 2, 0), a collider at local (1, 0, 0)
        // ends up stored as (1, 2, 0). ShapeInOwner needs the same change, or the shape would stay
        // relative to a body that is gone.
        btTransform local = pose * bt::ToBt(cs.Desc.LocalPosition, cs.Desc.LocalRotation);
        cs.Desc.LocalPosition = FromBt(local.getOrigin());
        cs.Desc.LocalRotation = FromBt(local.getRotation());
        cs.ShapeInOwner = pose * cs.ShapeInOwner;
        cs.Body = kNoSlot;
        w.PlaceStandalone(c);
    }
    // Sleeping bodies that leaned on this one would otherwise not notice that it stopped moving
    // with them.
    if (wasInWorld) w.WakeInBounds(min, max);
}

bool PhysicsWorld::IsAlive(BodyHandle body) const { return m_Impl->BodySlotOf(body) != kNoSlot; }

// The mesh check runs before the type is stored, so a throw leaves the body unchanged. Only solid
// meshes block the change; a trigger mesh may ride on a dynamic body.
void PhysicsWorld::SetBodyType(BodyHandle body, BodyType type) {
    Impl& w = *m_Impl;
    BodySlot& s = w.BodyAt(body);
    if (s.Desc.Type == type) return;
    if (type == BodyType::Dynamic) {
        for (uint32_t c : s.Colliders)
            if (w.Colliders[c].Desc.Shape == ShapeType::Mesh && !w.Colliders[c].Desc.Trigger)
                throw PhysicsError("physics: a body with a mesh collider cannot be dynamic");
        // A kinematic or static body may have been created with mass 0, a negative mass or NaN; it
        // gets 1 kg on turning dynamic. A mass above 0 is kept.
        if (!(s.Desc.Mass > 0.0f)) s.Desc.Mass = 1.0f;
    }
    s.Desc.Type = type;
    w.RebuildBody(body.Index);
}

// False selects Dynamic whatever the type was before, so it also turns a static body dynamic.
void PhysicsWorld::SetKinematic(BodyHandle body, bool kinematic) {
    SetBodyType(body, kinematic ? BodyType::Kinematic : BodyType::Dynamic);
}

bool PhysicsWorld::IsKinematic(BodyHandle body) const { return m_Impl->BodyAt(body).Desc.Type == BodyType::Kinematic; }

void PhysicsWorld::SetMass(BodyHandle body, float mass) {
    Impl& w = *m_Impl;
    BodySlot& s = w.BodyAt(body);
    if (!(mass > 0.0f && std::isfinite(mass))) throw PhysicsError("physics: mass must be above 0");
    s.Desc.Mass = mass;
    // For other types the mass is only remembered, and takes effect when SetBodyType makes the
    // body dynamic.
    if (s.Desc.Type == BodyType::Dynamic) w.ApplyMassProps(s);
}

float PhysicsWorld::GetMass(BodyHandle body) const { return m_Impl->BodyAt(body).Desc.Mass; }

Vector3 PhysicsWorld::GetPosition(BodyHandle body) const {
    const Impl& w = *m_Impl;
    return FromBt(w.ObjectPose(w.BodyAt(body)).getOrigin());
}

Quaternion PhysicsWorld::GetRotation(BodyHandle body) const {
    const Impl& w = *m_Impl;
    return FromBt(w.ObjectPose(w.BodyAt(body)).getRotation());
}

// Works out the object pose once, where GetPosition followed by GetRotation would do it twice.
void PhysicsWorld::GetPose(BodyHandle body, Vector3& position, Quaternion& rotation) const {
    const Impl& w = *m_Impl;
    const btTransform pose = w.ObjectPose(w.BodyAt(body));
    position = FromBt(pose.getOrigin());
    rotation = FromBt(pose.getRotation());
}

// Writes both the current and the interpolation transform. Bullet derives a kinematic body's
// velocity from the difference between them, so equal poses mean the jump yields none;
// MoveKinematic relies on the opposite.
void PhysicsWorld::SetPose(BodyHandle body, const Vector3& position, const Quaternion& rotation) {
    Impl& w = *m_Impl;
    BodySlot& s = w.BodyAt(body);
    CheckPose(position, rotation, "SetPose");
    btRigidBody* rb = s.Body.get();
    btVector3 oldMin, oldMax;
    // The old bounds must be read before the transform changes, because getAabb works from the
    // current pose.
    rb->getAabb(oldMin, oldMax);
    // Callers give the pose of the body's own frame, while Bullet's transform sits at the centre
    // of mass; BodyFromObject is the offset between the two.
    btTransform t = ToBt(position, rotation.Normalized()) * s.BodyFromObject;
    rb->setWorldTransform(t);
    rb->setInterpolationWorldTransform(t);
    if (s.Desc.Type == BodyType::Kinematic) {
        rb->setLinearVelocity(btVector3(0, 0, 0));
        rb->setAngularVelocity(btVector3(0, 0, 0));
    }
    // Bullet's activate skips static and kinematic objects unless forced, so the true is what
    // makes this work for kinematic bodies.
    if (s.Desc.Type != BodyType::Static) rb->activate(true);
    if (s.InWorld) {
        // Every walker is placed so each frame: its new bounds, worked out once, go straight to the
        // broadphase (Bullet's own refresh would work them out twice more, once for the interpolated
        // pose, which is this same pose here). Whatever slept against the old or new place must
        // notice the jump.
        btVector3 newMin, newMax;
        rb->getAabb(newMin, newMax);
        w.SetBounds(*rb, newMin, newMax);
        // A dynamic body that only shifted within reach of its old bounds is awake and wakes whatever
        // it touches through the step's islands; a jump or a static move must wake sleepers itself.
        if (s.Desc.Type != BodyType::Dynamic || !TestAabbAgainstAabb2(oldMin, oldMax, newMin, newMax)) {
            w.WakeInBounds(oldMin, oldMax);
            w.WakeInBounds(newMin, newMax);
        }
    }
    // Colliders that are not part of the body's shape have collision objects of their own, which
    // do not move with the Bullet body by themselves.
    w.SyncFollowers(body.Index);
}

void PhysicsWorld::SetPosition(BodyHandle body, const Vector3& position) { SetPose(body, position, GetRotation(body)); }

void PhysicsWorld::SetRotation(BodyHandle body, const Quaternion& rotation) { SetPose(body, GetPosition(body), rotation); }

// Several calls before one step do not add up: the start pose is the one from the last step, so
// only the final target counts. Moving 0.5 m before Step(0.02) reads as 0.5 / 0.02 = 25 m/s.
void PhysicsWorld::MoveKinematic(BodyHandle body, const Vector3& position, const Quaternion& rotation) {
    Impl& w = *m_Impl;
    BodySlot& s = w.BodyAt(body);
    if (s.Desc.Type != BodyType::Kinematic) {
        SetPose(body, position, rotation);
        return;
    }
    CheckPose(position, rotation, "MoveKinematic");
    btRigidBody* rb = s.Body.get();
    // Only the current transform moves: Bullet derives the velocity from the last step's pose.
    rb->setWorldTransform(ToBt(position, rotation.Normalized()) * s.BodyFromObject);
    rb->activate(true);
    // Refreshes the broadphase at once, so queries made before the next step already look for the
    // body at its new place.
    if (s.InWorld) w.World->updateSingleAabb(rb);
    w.SyncFollowers(body.Index);
}

Vector3 PhysicsWorld::GetLinearVelocity(BodyHandle body) const {
    return FromBt(m_Impl->BodyAt(body).Body->getLinearVelocity());
}

void PhysicsWorld::SetLinearVelocity(BodyHandle body, const Vector3& velocity) {
    BodySlot& s = m_Impl->BodyAt(body);
    if (s.Desc.Type != BodyType::Dynamic) return;
    btRigidBody* rb = s.Body.get();
    // The factor is 0 on frozen axes and multiplies per component: with Y frozen, (3, 5, 0)
    // becomes (3, 0, 0).
    btVector3 v = ToBt(velocity) * rb->getLinearFactor();
    rb->setLinearVelocity(v);
    // The test is on the masked velocity, so a zero request, or one only along frozen axes, does
    // not wake a sleeping body.
    if (!v.fuzzyZero()) rb->activate(true);
}

Vector3 PhysicsWorld::GetAngularVelocity(BodyHandle body) const {
    return FromBt(m_Impl->BodyAt(body).Body->getAngularVelocity());
}

void PhysicsWorld::SetAngularVelocity(BodyHandle body, const Vector3& velocity) {
    BodySlot& s = m_Impl->BodyAt(body);
    if (s.Desc.Type != BodyType::Dynamic) return;
    btRigidBody* rb = s.Body.get();
    btVector3 v = ToBt(velocity) * rb->getAngularFactor();
    rb->setAngularVelocity(v);
    if (!v.fuzzyZero()) rb->activate(true);
}

void PhysicsWorld::SetUseGravity(BodyHandle body, bool useGravity) {
    BodySlot& s = m_Impl->BodyAt(body);
    if (s.Desc.UseGravity == useGravity) return;
    s.Desc.UseGravity = useGravity;
    m_Impl->ApplyGravity(s);
    // A sleeping body is not integrated, so without this it would hang or rest as before until
    // something else woke it.
    if (s.Desc.Type == BodyType::Dynamic) s.Body->activate(true);
}

// Frozen rotation enters both the mass properties and the angular factor, so both are applied
// again; SetFreezePosition only needs the factors.
void PhysicsWorld::SetFreezeRotation(BodyHandle body, AxisFlags axes) {
    Impl& w = *m_Impl;
    BodySlot& s = w.BodyAt(body);
    if (s.Desc.FreezeRotation == axes) return;
    s.Desc.FreezeRotation = axes;
    w.ApplyMassProps(s);
    w.ApplyFactors(s);
}

AxisFlags PhysicsWorld::GetFreezeRotation(BodyHandle body) const { return m_Impl->BodyAt(body).Desc.FreezeRotation; }

void PhysicsWorld::SetFreezePosition(BodyHandle body, AxisFlags axes) {
    Impl& w = *m_Impl;
    BodySlot& s = w.BodyAt(body);
    s.Desc.FreezePosition = axes;
    w.ApplyFactors(s);
}

void PhysicsWorld::SetDamping(BodyHandle body, float linear, float angular) {
    BodySlot& s = m_Impl->BodyAt(body);
    // Clamped values are stored as well as applied, so the description matches what Bullet uses:
    // 1.5 becomes 1 and -0.2 becomes 0.
    s.Desc.LinearDamping = std::clamp(linear, 0.0f, 1.0f);
    s.Desc.AngularDamping = std::clamp(angular, 0.0f, 1.0f);
    s.Body->setDamping(s.Desc.LinearDamping, s.Desc.AngularDamping);
}

// Force and Acceleration gather in Bullet's force total and act over the next step; Impulse and
// VelocityChange alter the velocity at once. A disabled body drops the push rather than saving it
// for later.
void PhysicsWorld::AddForce(BodyHandle body, const Vector3& force, ForceMode mode) {
    BodySlot& s = m_Impl->BodyAt(body);
    if (s.Desc.Type != BodyType::Dynamic || !s.InWorld) return;
    btRigidBody* rb = s.Body.get();
    btVector3 f = ToBt(force);
    switch (mode) {
        case ForceMode::Force: rb->applyCentralForce(f); break;
        // Multiplying by the mass cancels Bullet's division by it: 10 m/s² on a 2 kg body is
        // applied as 20 N.
        case ForceMode::Acceleration: rb->applyCentralForce(f * s.Desc.Mass); break;
        case ForceMode::Impulse: rb->applyCentralImpulse(f); break;
        // Bullet's force and impulse calls apply the linear factor themselves; a direct velocity
        // write does not, so frozen axes are masked here.
        case ForceMode::VelocityChange: rb->setLinearVelocity(rb->getLinearVelocity() + f * rb->getLinearFactor()); break;
    }
    if (!f.fuzzyZero()) rb->activate(true);
}

void PhysicsWorld::AddTorque(BodyHandle body, const Vector3& torque, ForceMode mode) {
    BodySlot& s = m_Impl->BodyAt(body);
    if (s.Desc.Type != BodyType::Dynamic || !s.InWorld) return;
    btRigidBody* rb = s.Body.get();
    btVector3 t = ToBt(torque);
    switch (mode) {
        case ForceMode::Force: rb->applyTorque(t); break;
        case ForceMode::Acceleration: {
            // Torque that gives this angular acceleration: world inertia × acceleration.
            const btMatrix3x3& inverse = rb->getInvInertiaTensorWorld();
            // Inverting the inverse tensor gives back the inertia: 0.5 about an axis becomes 2, so
            // 3 rad/s² needs 6 N·m. A determinant of 0 cannot be inverted, and no torque is
            // applied then.
            if (inverse.determinant() != 0.0f) rb->applyTorque(inverse.inverse() * t);
            break;
        }
        case ForceMode::Impulse: rb->applyTorqueImpulse(t); break;
        case ForceMode::VelocityChange: rb->setAngularVelocity(rb->getAngularVelocity() + t * rb->getAngularFactor()); break;
    }
    if (!t.fuzzyZero()) rb->activate(true);
}

void PhysicsWorld::WakeUp(BodyHandle body) {
    BodySlot& s = m_Impl->BodyAt(body);
    if (s.Desc.Type != BodyType::Static) s.Body->activate(true);
}

bool PhysicsWorld::IsSleeping(BodyHandle body) const {
    const BodySlot& s = m_Impl->BodyAt(body);
    // A static body never counts as asleep, whatever its activation state in Bullet.
    return s.Desc.Type != BodyType::Static && !s.Body->isActive();
}

void PhysicsWorld::SetBodyEnabled(BodyHandle body, bool enabled) {
    Impl& w = *m_Impl;
    BodySlot& s = w.BodyAt(body);
    if (s.Desc.Enabled == enabled) return;
    s.Desc.Enabled = enabled;
    if (!enabled) {
        // Pairs are dropped and bounds read while the body is still in the world; only after its
        // removal are the neighbours woken, so that they react to its absence.
        for (uint32_t c : s.Colliders) w.ForgetPairs(c, true);
        btVector3 min, max;
        s.Body->getAabb(min, max);
        w.RemoveBodyFromWorld(body.Index);
        w.WakeInBounds(min, max);
    } else {
        w.RebuildBody(body.Index);
    }
}

void PhysicsWorld::SetBodyUserData(BodyHandle body, void* userData) { m_Impl->BodyAt(body).Desc.UserData = userData; }

// The result is a copy, so a caller may destroy or detach colliders while looping over it.
std::vector<ColliderHandle> PhysicsWorld::GetBodyColliders(BodyHandle body) const {
    const BodySlot& s = m_Impl->BodyAt(body);
    std::vector<ColliderHandle> out;
    out.reserve(s.Colliders.size());
    for (uint32_t c : s.Colliders) out.push_back(m_Impl->ColliderHandleOf(c));
    return out;
}

}  // namespace engine
