#pragma once
// A box collider (see collider.h for how colliders join the physics world).

#include "engine/physics/collider.h"

namespace engine {

class BoxCollider final : public Collider {
    TETHER_COMPONENT(BoxCollider)
public:
    /// Centre in the object's frame [m].
    Vector3 Center;
    /// Full size along each axis of the object [m].
    Vector3 Size{1, 1, 1};
    void Describe(FieldVisitor& v) override {
        Collider::Describe(v);
        v.Field("Center", Center);
        v.Field("Size", Size);
    }

    void SetCenter(const Vector3& center);
    void SetSize(const Vector3& size);
    ColliderShape Shape() const override;
};

}  // namespace engine
