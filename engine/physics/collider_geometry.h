#pragma once
// Private to engine/physics: collider shapes with their object's scale applied, and the geometry
// computed from them without the physics world (bounds, closest points, triangles for navigation).

#include <vector>

#include "engine/math/quaternion.h"
#include "engine/physics/collider.h"

namespace engine::detail {

/// A collider's shape in its object's unscaled frame: the object's lossy scale is folded in.
struct ScaledShape {
    ShapeType Type = ShapeType::Box;
    Vector3 Center;
    Vector3 Size{1, 1, 1};
    float Radius = 0.5f;
    float Height = 2.0f;
    Axis CapsuleAxis = Axis::Y;
    const TriangleMesh* Mesh = nullptr;
    /// The object's scale, for mesh vertices.
    Vector3 Scale{1, 1, 1};
};

/// Folds the scale in: box size and centre per axis, sphere radius by the largest axis, capsule
/// height by its own axis and radius by the larger cross axis. Sizes are kept above a millimetre.
ScaledShape ScaleShape(const ColliderShape& shape, const Vector3& lossyScale);

/// Capsule axis from a Direction field (0 x, 1 y, 2 z; anything else is y).
Axis CapsuleAxisOf(int direction);

/// World box around a shape placed at (position, rotation) [m].
void ShapeBounds(const ScaledShape& s, const Vector3& position, const Quaternion& rotation, Vector3& min, Vector3& max);

/// The point of the shape nearest p; p when inside. A mesh answers with its bounds.
Vector3 ShapeClosestPoint(const ScaledShape& s, const Vector3& position, const Quaternion& rotation, const Vector3& p);

/// Appends the shape's triangles in world space (outward winding, see PhysicsSystem::CollectStaticGeometry).
void AppendTriangles(const ScaledShape& s, const Vector3& position, const Quaternion& rotation,
                     std::vector<Vector3>& vertices, std::vector<int>& indices);

}  // namespace engine::detail
