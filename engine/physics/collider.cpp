/*
 * Connects a collider to the physics system and answers questions about it. OnEnable hands it to
 * the world's system, and the handle and body accessors flush that system before reading what it
 * keeps here. With no system set, body and bounds come from the hierarchy and the shape fields.
 */
#include "engine/physics/collider.h"

#include "engine/core/object.h"
#include "engine/core/world.h"
#include "engine/physics/collider_geometry.h"
#include "engine/physics/physics_owner.h"
#include "engine/physics/physics_system.h"
#include "engine/physics/rigidbody.h"

namespace engine {

void Collider::OnEnable() {
    if (PhysicsSystem* system = PhysicsSystem::Of(GetWorld())) system->AddCollider(*this);
}

void Collider::OnDisable() {
    if (m_System) m_System->RemoveCollider(*this);
}

ColliderHandle Collider::NativeHandle() const {
    if (m_System) m_System->Flush();
    return m_Handle;
}

// Without a system the nearest Rigidbody alone decides: if it is disabled the answer is null, even
// when an enabled one sits higher up.
Rigidbody* Collider::AttachedRigidbody() const {
    if (m_System) {
        m_System->Flush();
        return m_Body;
    }
    // No physics: the same rule, read from the hierarchy.
    for (const Object* o = GetObject(); o; o = o->Parent())
        if (Rigidbody* rb = o->GetComponent<Rigidbody>()) return rb->IsActiveAndEnabled() ? rb : nullptr;
    return nullptr;
}

void Collider::Bounds(Vector3& min, Vector3& max) const {
    // NativeHandle flushes first, so m_Handle is current for the call below; a null handle falls
    // through to bounds worked out from the fields.
    if (!NativeHandle().IsNull()) {
        m_System->Native().GetColliderBounds(m_Handle, min, max);
        return;
    }
    const Transform& t = GetTransform();
    detail::ShapeBounds(detail::ScaleShape(Shape(), t.LossyScale()), t.Position(), t.Rotation(), min, max);
}

Vector3 Collider::ClosestPoint(const Vector3& p) const {
    const Transform& t = GetTransform();
    return detail::ShapeClosestPoint(detail::ScaleShape(Shape(), t.LossyScale()), t.Position(), t.Rotation(), p);
}

void Collider::SetTrigger(bool trigger) {
    IsTrigger = trigger;
    Refresh();
}

void Collider::Refresh() {
    if (m_System) m_System->SyncCollider(*this);
}

Collider* detail::ColliderOf(void* userData) {
    auto* owner = static_cast<PhysicsOwner*>(userData);
    if (!owner || owner->kind != PhysicsOwner::Kind::Collider) return nullptr;
    return static_cast<Collider*>(owner->component);
}

}  // namespace engine
