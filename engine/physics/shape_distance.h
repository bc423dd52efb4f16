#pragma once
// Distances from a point to the surface of our collider shapes (private to engine/physics).
// Sphere overlaps and the start-inside test of sphere casts use these exact answers instead of
// Bullet's general contact pipeline, which builds contact manifolds the queries never need.

#include <btBulletDynamicsCommon.h>

namespace engine {

/// Distance from a point (in the shape's frame) to the surface of a box, sphere or capsule:
/// negative inside. For a triangle mesh, the unsigned distance to the nearest triangle within
/// searchRadius, or a value above searchRadius when none is that close.
float SurfaceDistance(const btCollisionShape& shape, const btVector3& point, float searchRadius);

/// Closest point to p on triangle abc.
btVector3 ClosestPointOnTriangle(const btVector3& p, const btVector3& a, const btVector3& b, const btVector3& c);

}  // namespace engine
