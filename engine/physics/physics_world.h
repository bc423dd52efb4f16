#pragma once
// One physics world per scene: rigid bodies, colliders, joints, queries and contact events.
//
// Bodies carry colliders; several solid colliders on one body form a compound. Colliders without a
// body are static. Trigger colliders never push anything; they report what overlaps them. Every
// body and collider carries a UserData pointer so the component that owns it can map hits and
// events back to itself.
//
// Step(dt) advances exactly one fixed step. Contact events found by a step are drained with
// PollTriggerEvent / PollCollisionEvent; an event whose colliders were destroyed since (or, for an
// enter, disabled) is skipped.
//
// Destruction in any order is safe: destroying a body leaves its colliders in place as static
// colliders; destroying a collider rebuilds its body's shape; destroying a body also destroys its
// joints. Stale handles passed to Destroy* are ignored; passed to anything else they throw
// PhysicsError.

#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "engine/math/quaternion.h"
#include "engine/math/vector.h"
#include "engine/physics/layer_table.h"
#include "engine/physics/physics_types.h"

namespace engine {

class PhysicsWorld {
public:
    explicit PhysicsWorld(const LayerTable& layers = LayerTable());
    ~PhysicsWorld();
    PhysicsWorld(const PhysicsWorld&) = delete;
    PhysicsWorld& operator=(const PhysicsWorld&) = delete;

    // --- World -------------------------------------------------------------------------------

    /// Gravity acceleration [m/s²]; default (0, -9.81, 0).
    void SetGravity(const Vector3& gravity);
    Vector3 Gravity() const;
    /// Replaces the layer names and collision matrix; existing pairs are re-filtered.
    void SetLayers(const LayerTable& layers);
    const LayerTable& Layers() const;
    /// Speeds below which a body counts as still; a body still for 2 s sleeps [m/s, rad/s].
    void SetSleepThresholds(float linear, float angular);
    /// Advances exactly one step of dt [s, > 0]; no substeps, no interpolation.
    void Step(float dt);

    // --- Bodies ------------------------------------------------------------------------------

    BodyHandle CreateBody(const BodyDesc& desc);
    /// Destroys the body and its joints; its colliders stay where they are as static colliders.
    void DestroyBody(BodyHandle body);
    bool IsAlive(BodyHandle body) const;

    void SetBodyType(BodyHandle body, BodyType type);
    /// Kinematic on, or back to dynamic.
    void SetKinematic(BodyHandle body, bool kinematic);
    bool IsKinematic(BodyHandle body) const;

    /// Mass of a dynamic body [kg, > 0].
    void SetMass(BodyHandle body, float mass);
    float GetMass(BodyHandle body) const;

    /// Pose of the body's own frame (its colliders' local poses are relative to it).
    Vector3 GetPosition(BodyHandle body) const;
    Quaternion GetRotation(BodyHandle body) const;
    /// Both at once (what a component layer copies back to its objects after a step).
    void GetPose(BodyHandle body, Vector3& position, Quaternion& rotation) const;
    /// Teleports: a kinematic body teleported this way reports no velocity for the jump.
    void SetPose(BodyHandle body, const Vector3& position, const Quaternion& rotation);
    void SetPosition(BodyHandle body, const Vector3& position);
    void SetRotation(BodyHandle body, const Quaternion& rotation);
    /// Moves a kinematic body to this pose during the next step; its velocity reads as the motion
    /// divided by that step's length, and it pushes dynamic bodies on the way. Other bodies teleport.
    void MoveKinematic(BodyHandle body, const Vector3& position, const Quaternion& rotation);

    /// Velocity of the centre of mass [m/s].
    Vector3 GetLinearVelocity(BodyHandle body) const;
    /// Sets a dynamic body's velocity [m/s] (frozen position axes keep 0) and wakes it.
    void SetLinearVelocity(BodyHandle body, const Vector3& velocity);
    /// Angular velocity [rad/s] about world axes.
    Vector3 GetAngularVelocity(BodyHandle body) const;
    void SetAngularVelocity(BodyHandle body, const Vector3& velocity);

    void SetUseGravity(BodyHandle body, bool useGravity);
    /// World axes about which the body never turns.
    void SetFreezeRotation(BodyHandle body, AxisFlags axes);
    AxisFlags GetFreezeRotation(BodyHandle body) const;
    /// World axes along which the body never moves.
    void SetFreezePosition(BodyHandle body, AxisFlags axes);
    /// Fractions of linear and angular velocity lost per second [0..1].
    void SetDamping(BodyHandle body, float linear, float angular);

    /// Pushes a dynamic body through its centre of mass; other bodies ignore it.
    void AddForce(BodyHandle body, const Vector3& force, ForceMode mode = ForceMode::Force);
    /// Turns a dynamic body about world axes ([N·m], [rad/s²], [N·m·s] or [rad/s] by mode).
    void AddTorque(BodyHandle body, const Vector3& torque, ForceMode mode = ForceMode::Force);

    void WakeUp(BodyHandle body);
    bool IsSleeping(BodyHandle body) const;
    /// A disabled body and its colliders leave simulation, queries and events until re-enabled.
    void SetBodyEnabled(BodyHandle body, bool enabled);

    void SetBodyUserData(BodyHandle body, void* userData);
    /// Colliders attached to the body (enabled or not).
    std::vector<ColliderHandle> GetBodyColliders(BodyHandle body) const;

    // --- Colliders ---------------------------------------------------------------------------

    /// Attaches a collider to a body, or places a static one in the world when body is null.
    ColliderHandle CreateCollider(const ColliderDesc& desc, BodyHandle body = {});
    void DestroyCollider(ColliderHandle collider);
    bool IsAlive(ColliderHandle collider) const;

    /// The description as currently set (shape, pose, flags).
    const ColliderDesc& GetColliderDesc(ColliderHandle collider) const;

    void SetColliderEnabled(ColliderHandle collider, bool enabled);
    void SetTrigger(ColliderHandle collider, bool trigger);
    bool IsTrigger(ColliderHandle collider) const;
    /// Layer [0..31].
    void SetColliderLayer(ColliderHandle collider, int layer);
    int GetColliderLayer(ColliderHandle collider) const;
    void SetColliderUserData(ColliderHandle collider, void* userData);

    /// Pose relative to the body (world pose without one). Cheap for triggers, meshes and
    /// colliders without a body; a solid collider of a body rebuilds the body's shape.
    void SetColliderLocalPose(ColliderHandle collider, const Vector3& position, const Quaternion& rotation);
    /// Position of the collider's frame in the world [m].
    Vector3 GetColliderWorldPosition(ColliderHandle collider) const;
    /// World-space box around the collider [m].
    void GetColliderBounds(ColliderHandle collider, Vector3& min, Vector3& max) const;

    /// Reshapes a collider (no effect when nothing changes) [m].
    void SetBox(ColliderHandle collider, const Vector3& center, const Vector3& size);
    void SetSphere(ColliderHandle collider, const Vector3& center, float radius);
    void SetCapsule(ColliderHandle collider, const Vector3& center, float radius, float height, Axis axis);

    // --- Joints ------------------------------------------------------------------------------

    JointHandle CreateJoint(const JointDesc& desc);
    void DestroyJoint(JointHandle joint);
    bool IsAlive(JointHandle joint) const;

    // --- Queries -----------------------------------------------------------------------------
    // A ray or sphere that starts inside a collider does not report that collider.

    /// Closest hit along a ray of maxDistance [m]; direction need not be unit (zero hits nothing).
    std::optional<RaycastHit> Raycast(const Vector3& origin, const Vector3& direction, float maxDistance,
                                      const QueryFilter& filter = {}) const;
    /// Every collider the ray crosses, nearest first, one hit per collider.
    std::vector<RaycastHit> RaycastAll(const Vector3& origin, const Vector3& direction, float maxDistance,
                                       const QueryFilter& filter = {}) const;
    void RaycastAll(const Vector3& origin, const Vector3& direction, float maxDistance, std::vector<RaycastHit>& out,
                    const QueryFilter& filter = {}) const;
    /// Closest hit of a sphere of radius [m] swept maxDistance [m] along direction.
    std::optional<RaycastHit> SphereCast(const Vector3& origin, float radius, const Vector3& direction,
                                         float maxDistance, const QueryFilter& filter = {}) const;
    /// Several sphere casts from one origin along one direction in a single walk of the broadphase,
    /// each answered exactly as SphereCast answers it alone (out[i] for queries[i]). At most
    /// kMaxSphereCasts queries; more throw std::invalid_argument.
    static constexpr int kMaxSphereCasts = 4;
    void SphereCasts(const Vector3& origin, const Vector3& direction, float maxDistance,
                     std::span<const SphereCastQuery> queries, std::span<std::optional<RaycastHit>> out) const;
    /// Every collider the swept sphere meets, nearest first, one hit per collider.
    std::vector<RaycastHit> SphereCastAll(const Vector3& origin, float radius, const Vector3& direction,
                                          float maxDistance, const QueryFilter& filter = {}) const;
    /// Colliders touching or inside a sphere [m], in the broadphase's (repeatable) order.
    std::vector<OverlapHit> OverlapSphere(const Vector3& center, float radius, const QueryFilter& filter = {}) const;
    void OverlapSphere(const Vector3& center, float radius, std::vector<OverlapHit>& out,
                       const QueryFilter& filter = {}) const;
    /// Whether any collider touches the sphere; stops at the first.
    bool CheckSphere(const Vector3& center, float radius, const QueryFilter& filter = {}) const;

    // --- Contact events ----------------------------------------------------------------------

    /// Takes the oldest pending trigger event; false when none is left.
    bool PollTriggerEvent(TriggerEvent& out);
    /// Takes the oldest pending collision event; false when none is left.
    bool PollCollisionEvent(CollisionEvent& out);
    /// Drops every pending event.
    void ClearEvents();

    struct Impl;
    /// The implementation, for the folder's own tools (the benchmarks' access to the library).
    Impl& Internal() { return *m_Impl; }

private:
    std::unique_ptr<Impl> m_Impl;
};

}  // namespace engine
