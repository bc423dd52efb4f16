/*
 * Stores each new value in its field as given and then calls the base Refresh, so a registered
 * collider is synced at once; Shape copies the fields, still unscaled, into a ColliderShape.
 */
#include "engine/physics/capsule_collider.h"

namespace engine {

void CapsuleCollider::SetCenter(const Vector3& center) {
    Center = center;
    Refresh();
}

void CapsuleCollider::SetRadius(float radius) {
    Radius = radius;
    Refresh();
}

void CapsuleCollider::SetHeight(float height) {
    Height = height;
    Refresh();
}

void CapsuleCollider::SetDirection(int direction) {
    Direction = direction;
    Refresh();
}

ColliderShape CapsuleCollider::Shape() const {
    ColliderShape s;
    s.Type = ShapeType::Capsule;
    s.Center = Center;
    s.Radius = Radius;
    s.Height = Height;
    s.Direction = Direction;
    return s;
}

}  // namespace engine
