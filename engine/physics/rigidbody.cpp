/*
 * Connects a component's fields and calls to a body in the physics world. While m_Handle is null
 * there is no body: poses go to the transform, velocities wait in the pending members, and forces
 * are dropped. With a handle, calls go on to the native world through m_System, so a handle that
 * is not null needs m_System set as well. Setters write the public fields first and then push them
 * through ApplyNow().
 */
#include "engine/physics/rigidbody.h"

#include <cmath>

#include "engine/core/object.h"
#include "engine/core/world.h"
#include "engine/physics/physics_system.h"

namespace engine {

void Rigidbody::OnEnable() {
    if (PhysicsSystem* system = PhysicsSystem::Of(GetWorld())) system->AddBody(*this);
}

void Rigidbody::OnDisable() {
    if (m_System) m_System->RemoveBody(*this);
}

// The values are matched to Settings by position, so this order must follow its members; swapping
// Drag and AngularDrag would still compile.
Rigidbody::Settings Rigidbody::CurrentSettings() const {
    return {Mass,
            Drag,
            AngularDrag,
            UseGravity,
            IsKinematic,
            {FreezePositionX, FreezePositionY, FreezePositionZ},
            {FreezeRotationX, FreezeRotationY, FreezeRotationZ}};
}

void Rigidbody::ApplyNow() {
    if (m_System && !m_Handle.IsNull()) m_System->ApplySettings(*this);
}

Vector3 Rigidbody::velocity() const {
    if (m_Handle.IsNull()) return m_PendingVelocity;
    return m_System->Native().GetLinearVelocity(m_Handle);
}

void Rigidbody::SetVelocity(const Vector3& v) {
    if (m_Handle.IsNull()) {
        m_PendingVelocity = v;
        return;
    }
    m_System->Native().SetLinearVelocity(m_Handle, v);
}

Vector3 Rigidbody::angularVelocity() const {
    if (m_Handle.IsNull()) return m_PendingAngularVelocity;
    return m_System->Native().GetAngularVelocity(m_Handle);
}

void Rigidbody::SetAngularVelocity(const Vector3& v) {
    if (m_Handle.IsNull()) {
        m_PendingAngularVelocity = v;
        return;
    }
    m_System->Native().SetAngularVelocity(m_Handle, v);
}

// Colliders that just became live join at the next flush; mass and inertia depend on them.
void Rigidbody::AddForce(const Vector3& force, ForceMode mode) {
    // Unlike a velocity, a force given before the body exists is not remembered.
    if (m_Handle.IsNull()) return;
    m_System->Flush();
    m_System->Native().AddForce(m_Handle, force, mode);
}

void Rigidbody::AddTorque(const Vector3& torque, ForceMode mode) {
    if (m_Handle.IsNull()) return;
    m_System->Flush();
    m_System->Native().AddTorque(m_Handle, torque, mode);
}

const std::vector<Collider*>& Rigidbody::Colliders() const {
    // The flush lets colliders that are still waiting join first, so the list is current.
    if (m_System) m_System->Flush();
    return m_Colliders;
}

void Rigidbody::MovePosition(const Vector3& p) {
    if (m_Handle.IsNull()) {
        GetTransform().SetPosition(p);
        return;
    }
    PhysicsWorld& w = m_System->Native();
    w.MoveKinematic(m_Handle, p, w.GetRotation(m_Handle));  // a teleport for dynamic bodies
    m_WriteBack = true;
}

void Rigidbody::MoveRotation(const Quaternion& q) {
    if (m_Handle.IsNull()) {
        GetTransform().SetRotation(q);
        return;
    }
    PhysicsWorld& w = m_System->Native();
    w.MoveKinematic(m_Handle, w.GetPosition(m_Handle), q);
    m_WriteBack = true;
}

void Rigidbody::MovePositionAndRotation(const Vector3& p, const Quaternion& q) {
    if (m_Handle.IsNull()) {
        GetTransform().SetPositionAndRotation(p, q);
        return;
    }
    m_System->Native().MoveKinematic(m_Handle, p, q);
    m_WriteBack = true;
}

void Rigidbody::Teleport(const Vector3& p, const Quaternion& q) {
    Transform& t = GetTransform();
    t.SetPositionAndRotation(p, q);
    if (m_Handle.IsNull()) return;
    // The pose is read back from the transform, so the body gets what the object now holds. The
    // change count is taken after the write and so already includes this move, which keeps it from
    // looking like a new one by code. Clearing m_WriteBack drops a follow-up still due from an
    // earlier move.
    m_System->Native().SetPose(m_Handle, t.Position(), t.Rotation());
    m_SyncedCount = t.ChangeCount();
    m_WriteBack = false;
}

Vector3 Rigidbody::position() const {
    if (m_Handle.IsNull()) return GetTransform().Position();
    return m_System->Native().GetPosition(m_Handle);
}

Quaternion Rigidbody::rotation() const {
    if (m_Handle.IsNull()) return GetTransform().Rotation();
    return m_System->Native().GetRotation(m_Handle);
}

void Rigidbody::SetKinematic(bool kinematic) {
    // The field comes first because ApplyNow hands over the whole component, not the new value.
    IsKinematic = kinematic;
    ApplyNow();
}

void Rigidbody::SetUseGravity(bool useGravity) {
    UseGravity = useGravity;
    ApplyNow();
}

void Rigidbody::SetMass(float mass) {
    Mass = mass;
    ApplyNow();
}

void Rigidbody::SetDrag(float drag) {
    Drag = drag;
    ApplyNow();
}

void Rigidbody::SetAngularDrag(float angularDrag) {
    AngularDrag = angularDrag;
    ApplyNow();
}

void Rigidbody::SetFreezeRotation(bool all) { SetFreezeRotation(all, all, all); }

void Rigidbody::SetFreezeRotation(bool x, bool y, bool z) {
    FreezeRotationX = x;
    FreezeRotationY = y;
    FreezeRotationZ = z;
    ApplyNow();
}

void Rigidbody::SetFreezePosition(bool x, bool y, bool z) {
    FreezePositionX = x;
    FreezePositionY = y;
    FreezePositionZ = z;
    // One call after all three flags, so the body is not given a half-changed set of axes.
    ApplyNow();
}

void Rigidbody::WakeUp() {
    if (!m_Handle.IsNull()) m_System->Native().WakeUp(m_Handle);
}

// The handle test comes first and keeps m_System from being used when it may be null; without a
// body the answer is false.
bool Rigidbody::IsSleeping() const { return !m_Handle.IsNull() && m_System->Native().IsSleeping(m_Handle); }

}  // namespace engine
