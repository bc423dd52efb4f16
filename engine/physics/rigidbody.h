#pragma once
// A rigid body: makes its object and the colliders on it and below it (down to the next Rigidbody)
// move under forces, gravity and contacts, or, when kinematic, move only as code moves it.
//
// It joins the physics world when it becomes live and leaves when disabled, deactivated or
// destroyed; its colliders then become static. Each physics step the PhysicsSystem:
// - teleports a dynamic body whose object code moved (velocity kept);
// - carries a kinematic body to where code put its object, or to where MovePosition/MoveRotation
//   asked, so it reports that motion as its velocity and pushes dynamic bodies on the way (when
//   code both moves the object and calls MovePosition before a step, the object's placement wins);
// - after the step, writes dynamic bodies' poses back to their objects (that does not count as
//   a move by code).
// Field changes take effect at the next step, or at once through the setters. Freeze flags are
// about world axes. Without a PhysicsSystem the body does nothing and reports zero velocity.

#include <cstdint>
#include <vector>

#include "engine/core/component.h"
#include "engine/math/quaternion.h"
#include "engine/physics/physics_owner.h"
#include "engine/physics/physics_types.h"

namespace engine {

class Collider;
class PhysicsSystem;
class Transform;

class Rigidbody final : public Component {
    TETHER_COMPONENT(Rigidbody)
public:
    /// [kg, > 0]
    float Mass = 1.0f;
    /// Linear drag [1/s]: speed falls by a factor e^-Drag per second without other forces.
    float Drag = 0.0f;
    /// Angular drag [1/s], the same way.
    float AngularDrag = 0.05f;
    bool UseGravity = true;
    bool IsKinematic = false;
    bool FreezePositionX = false, FreezePositionY = false, FreezePositionZ = false;
    bool FreezeRotationX = false, FreezeRotationY = false, FreezeRotationZ = false;
    void Describe(FieldVisitor& v) override {
        v.Field("Mass", Mass);
        v.Field("Drag", Drag);
        v.Field("AngularDrag", AngularDrag);
        v.Field("UseGravity", UseGravity);
        v.Field("IsKinematic", IsKinematic);
        v.Field("FreezePositionX", FreezePositionX);
        v.Field("FreezePositionY", FreezePositionY);
        v.Field("FreezePositionZ", FreezePositionZ);
        v.Field("FreezeRotationX", FreezeRotationX);
        v.Field("FreezeRotationY", FreezeRotationY);
        v.Field("FreezeRotationZ", FreezeRotationZ);
    }

    /// Velocity of the centre of mass [m/s].
    Vector3 velocity() const;
    /// Sets a dynamic body's velocity [m/s] (set before the body exists, it applies when it does).
    void SetVelocity(const Vector3& velocity);
    /// [rad/s] about world axes.
    Vector3 angularVelocity() const;
    void SetAngularVelocity(const Vector3& velocity);

    /// Pushes a dynamic body through its centre of mass ([N], [m/s²], [N·s] or [m/s] by mode).
    void AddForce(const Vector3& force, ForceMode mode = ForceMode::Force);
    /// Turns a dynamic body about world axes ([N·m], [rad/s²], [N·m·s] or [rad/s] by mode).
    void AddTorque(const Vector3& torque, ForceMode mode = ForceMode::Force);

    /// Kinematic: carried to this position during the next step (reports the velocity, pushes what
    /// it meets); the object follows after the step. Dynamic: teleported there.
    void MovePosition(const Vector3& position);
    void MoveRotation(const Quaternion& rotation);
    /// Both at once: one move of the body instead of two.
    void MovePositionAndRotation(const Vector3& position, const Quaternion& rotation);
    /// Puts body and object here at once, with no velocity for the jump.
    void Teleport(const Vector3& position, const Quaternion& rotation);
    /// The body's pose in the physics world (the object's pose while there is none).
    Vector3 position() const;
    Quaternion rotation() const;

    void SetKinematic(bool kinematic);
    bool IsKinematicNow() const { return IsKinematic; }
    void SetUseGravity(bool useGravity);
    /// [kg, > 0]
    void SetMass(float mass);
    void SetDrag(float drag);
    void SetAngularDrag(float angularDrag);
    /// Freezes (or frees) rotation about all three axes; an upright character freezes them.
    void SetFreezeRotation(bool all);
    void SetFreezeRotation(bool x, bool y, bool z);
    void SetFreezePosition(bool x, bool y, bool z);

    void WakeUp();
    bool IsSleeping() const;
    /// Whether it is in the physics world now (live, in a world with a physics system).
    bool InSimulation() const { return !m_Handle.IsNull(); }
    BodyHandle NativeHandle() const { return m_Handle; }
    /// Colliders moving with this body.
    const std::vector<Collider*>& Colliders() const;

    void OnEnable() override;
    void OnDisable() override;

private:
    friend class PhysicsSystem;

    struct Settings {
        float Mass, Drag, AngularDrag;
        bool UseGravity, Kinematic;
        bool FreezePosition[3], FreezeRotation[3];
        bool operator==(const Settings&) const = default;
    };
    Settings CurrentSettings() const;
    void ApplyNow();

    PhysicsSystem* m_System = nullptr;
    int m_SystemIndex = -1;
    Transform* m_Transform = nullptr;  // the object's, kept at hand for the per-step work
    BodyHandle m_Handle;
    std::vector<Collider*> m_Colliders;
    Settings m_Applied{};
    std::uint32_t m_SyncedCount = 0;
    bool m_WasAwake = true;
    /// Moved by MovePosition/MoveRotation: the object follows after the next step.
    bool m_WriteBack = false;
    Vector3 m_PendingVelocity, m_PendingAngularVelocity;
    detail::PhysicsOwner m_Owner{detail::PhysicsOwner::Kind::Rigidbody, this};
};

}  // namespace engine
