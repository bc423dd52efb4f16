/*
 * Both setters store their field before calling Refresh; Shape packs the current centre and
 * radius, unscaled, into a sphere description.
 */
#include "engine/physics/sphere_collider.h"

namespace engine {

void SphereCollider::SetCenter(const Vector3& center) {
    Center = center;
    Refresh();
}

void SphereCollider::SetRadius(float radius) {
    Radius = radius;
    Refresh();
}

ColliderShape SphereCollider::Shape() const {
    ColliderShape s;
    s.Type = ShapeType::Sphere;
    s.Center = Center;
    s.Radius = Radius;
    return s;
}

}  // namespace engine
