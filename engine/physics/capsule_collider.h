#pragma once
// A capsule collider (see collider.h for how colliders join the physics world). Characters change
// its height and centre while crouching: use the setters (or Refresh) so the change applies at once.

#include "engine/physics/collider.h"

namespace engine {

class CapsuleCollider final : public Collider {
    TETHER_COMPONENT(CapsuleCollider)
public:
    /// Centre in the object's frame [m].
    Vector3 Center;
    /// [m]; scaled by the larger of the two axes across the capsule.
    float Radius = 0.5f;
    /// Total height, both caps included [m]; below 2 × Radius it is a sphere.
    float Height = 2.0f;
    /// Axis the height runs along: 0 x, 1 y, 2 z.
    int Direction = 1;
    void Describe(FieldVisitor& v) override {
        Collider::Describe(v);
        v.Field("Center", Center);
        v.Field("Radius", Radius);
        v.Field("Height", Height);
        v.Field("Direction", Direction);
    }

    void SetCenter(const Vector3& center);
    void SetRadius(float radius);
    void SetHeight(float height);
    void SetDirection(int direction);
    ColliderShape Shape() const override;
};

}  // namespace engine
