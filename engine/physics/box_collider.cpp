/*
 * The setters store a value and then call Refresh; Shape() packs the current fields into a box
 * description.
 */
#include "engine/physics/box_collider.h"

namespace engine {

void BoxCollider::SetCenter(const Vector3& center) {
    Center = center;
    Refresh();
}

void BoxCollider::SetSize(const Vector3& size) {
    Size = size;
    Refresh();
}

ColliderShape BoxCollider::Shape() const {
    ColliderShape s;
    s.Type = ShapeType::Box;
    s.Center = Center;
    s.Size = Size;
    return s;
}

}  // namespace engine
