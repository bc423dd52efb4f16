#pragma once
// Exact sphere sweeps against our primitive collider shapes (private to engine/physics).
// Bullet sweeps a sphere with a conservative-advancement GJK loop, microseconds a shape; a car's
// look-ahead runs two sweeps every step, so boxes, spheres and capsules are answered in closed form.

#include <btBulletDynamicsCommon.h>

namespace engine {

struct SphereSweepHit {
    /// Distance the centre travelled to first contact [m]; 0 when the sphere starts touching.
    float Distance = 0;
    /// Surface normal of the shape at the contact, pointing towards the sphere (shape frame).
    btVector3 Normal{0, 1, 0};
    /// The contact point on the shape's surface (shape frame).
    btVector3 Point{0, 0, 0};
};

/// True when the shape type has a closed-form sweep here (box, sphere, capsule).
bool HasExactSphereSweep(const btCollisionShape& shape);

/// Sweeps a sphere of the given radius from start along the unit direction dir for up to length,
/// all in the shape's frame. Only for shapes HasExactSphereSweep accepts.
bool SweepSphere(const btCollisionShape& shape, const btVector3& start, const btVector3& dir, float length,
                 float radius, SphereSweepHit& hit);

}  // namespace engine
