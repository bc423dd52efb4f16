#pragma once
// A sphere collider (see collider.h for how colliders join the physics world).

#include "engine/physics/collider.h"

namespace engine {

class SphereCollider final : public Collider {
    TETHER_COMPONENT(SphereCollider)
public:
    /// Centre in the object's frame [m].
    Vector3 Center;
    /// [m]; scaled by the largest axis of the object's scale.
    float Radius = 0.5f;
    void Describe(FieldVisitor& v) override {
        Collider::Describe(v);
        v.Field("Center", Center);
        v.Field("Radius", Radius);
    }

    void SetCenter(const Vector3& center);
    void SetRadius(float radius);
    ColliderShape Shape() const override;
};

}  // namespace engine
