#pragma once
// Colliders: the shape an object takes up in the physics world.
//
// A collider joins the physics world when it becomes live (enabled, on an active object, in a
// world with a PhysicsSystem; in fact at the next step, query or accessor, so that a Rigidbody
// enabled just after it is joined without rebuilding) and leaves it when disabled, deactivated or
// destroyed. It moves with
// the nearest Rigidbody on its object or above it (several colliders of one body form a compound,
// each placed by its object's pose relative to the body's object); without one it is static, and
// moving its object re-places it at the next physics step. Its layer is its object's layer. The
// shape is scaled by the object's lossy scale (skew is ignored).
//
// Field changes (IsTrigger, Center, Size...) and a new object layer take effect at the next physics
// step, or at once through the setters or Refresh(). In a world without a PhysicsSystem colliders
// do nothing.

#include <cstdint>
#include <memory>

#include "engine/core/component.h"
#include "engine/math/quaternion.h"
#include "engine/physics/physics_owner.h"
#include "engine/physics/physics_types.h"

namespace engine {

class PhysicsSystem;
class Rigidbody;
class Transform;

/// A collider's shape as its fields describe it: in the object's frame, before the object's scale.
struct ColliderShape {
    ShapeType Type = ShapeType::Box;
    Vector3 Center;
    /// Box: full size [m].
    Vector3 Size{1, 1, 1};
    /// Sphere and capsule [m].
    float Radius = 0.5f;
    /// Capsule: total height, caps included [m].
    float Height = 2.0f;
    /// Capsule axis: 0 x, 1 y, 2 z.
    int Direction = 1;
    const TriangleMesh* Mesh = nullptr;
    bool operator==(const ColliderShape&) const = default;
};

class Collider : public Component {
    TETHER_COMPONENT(Collider)
public:
    /// A trigger pushes nothing; it reports what enters and leaves it.
    bool IsTrigger = false;
    void Describe(FieldVisitor& v) override { v.Field("IsTrigger", IsTrigger); }

    /// The body this collider moves with: the nearest Rigidbody on this object or above it, when
    /// that one is enabled; null for a static collider.
    Rigidbody* AttachedRigidbody() const;
    /// World-space box around the collider [m].
    void Bounds(Vector3& min, Vector3& max) const;
    /// The point of the collider nearest p [m] (p itself when inside). A mesh answers with its bounds.
    Vector3 ClosestPoint(const Vector3& p) const;
    void SetTrigger(bool trigger);
    /// Applies changed fields, layer and placement now instead of at the next physics step.
    void Refresh();
    /// Whether it is in the physics world now (live, with a physics system and a usable shape).
    bool InSimulation() const { return !NativeHandle().IsNull(); }
    ColliderHandle NativeHandle() const;

    /// The shape as the fields describe it.
    virtual ColliderShape Shape() const = 0;

    void OnEnable() final;
    void OnDisable() final;

protected:
    /// A mesh collider's triangles, shared with the physics world.
    virtual std::shared_ptr<const TriangleMesh> SharedMesh() const { return nullptr; }

private:
    friend class PhysicsSystem;

    PhysicsSystem* m_System = nullptr;
    int m_SystemIndex = -1;
    Transform* m_Transform = nullptr;  // the object's, kept at hand for the per-step checks
    ColliderHandle m_Handle;
    /// The body it belongs to while registered (it may still lack a handle, e.g. a bad shape).
    Rigidbody* m_Body = nullptr;
    // What the physics world was last given, to spot changes.
    ColliderShape m_AppliedShape;
    Vector3 m_AppliedScale{1, 1, 1};
    Vector3 m_AppliedPosition;
    Quaternion m_AppliedRotation;
    int m_AppliedLayer = 0;
    bool m_AppliedTrigger = false;
    bool m_RebindQueued = false;
    std::uint32_t m_SyncedCount = 0;
    std::shared_ptr<const TriangleMesh> m_ScaledMesh;
    detail::PhysicsOwner m_Owner{detail::PhysicsOwner::Kind::Collider, this};
};

}  // namespace engine
