// The static level geometry handed to the navigation mesh build.

#include "engine/core/object.h"
#include "engine/physics/collider.h"
#include "engine/physics/collider_geometry.h"
#include "engine/physics/physics_system.h"
#include "engine/physics/rigidbody.h"

namespace engine {

namespace {

bool UnderAnyBody(const Object* o) {
    for (; o; o = o->Parent())
        if (o->GetComponent<Rigidbody>()) return true;
    return false;
}

void Append(const Collider& c, uint32_t layerMask, std::vector<Vector3>& vertices, std::vector<int>& indices) {
    const Object* o = c.GetObject();
    if (!c.Enabled() || c.IsTrigger || !((1u << o->Layer()) & layerMask) || UnderAnyBody(o)) return;
    const Transform& t = c.GetTransform();
    detail::AppendTriangles(detail::ScaleShape(c.Shape(), t.LossyScale()), t.Position(), t.Rotation(), vertices, indices);
}

}  // namespace

void PhysicsSystem::CollectStaticGeometry(uint32_t layerMask, std::vector<Vector3>& vertices,
                                          std::vector<int>& indices) const {
    if (!m_World) {
        for (const Collider* c : m_Colliders) Append(*c, layerMask, vertices, indices);
        return;
    }
    // From the objects rather than the registered colliders: a scene just built has not woken yet.
    for (const Object* o : m_World->Objects()) {
        if (o->IsTemplate() || !o->ActiveInHierarchy()) continue;
        for (const auto& component : o->Components())
            if (const auto* c = dynamic_cast<const Collider*>(component.get()); c && !c->IsDestroyed())
                Append(*c, layerMask, vertices, indices);
    }
}

}  // namespace engine
