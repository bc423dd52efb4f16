#pragma once
// What physics callbacks and queries hand to components: the other side of a contact, a hit
// of a ray or sphere cast, and the switch that says whether a query sees trigger colliders.

#include "engine/math/vector.h"

namespace engine {

class Collider;
class Rigidbody;
class Object;
class Transform;

/// What OnCollisionEnter receives, seen from the receiving collider's side.
struct Collision {
    /// The other collider.
    Collider* collider = nullptr;
    /// The other collider's body; null when it is static.
    Rigidbody* rigidbody = nullptr;
    /// The other collider's object.
    Object* gameObject = nullptr;
    /// Receiver's velocity minus the other's as the contact began [m/s] (a kinematic body counts its
    /// motion over the step, a static collider 0). Its length is the impact speed.
    Vector3 relativeVelocity;
    /// Deepest contact point [m].
    Vector3 point;
    /// Unit contact normal, pointing from the other collider towards the receiver.
    Vector3 normal;
};

/// One hit of a ray or sphere cast.
struct RayHit {
    /// Point on the hit collider's surface [m].
    Vector3 point;
    /// Unit surface normal at the point, facing the caster.
    Vector3 normal;
    /// Distance the ray (or the sphere's centre) travelled [m].
    float distance = 0;
    Collider* collider = nullptr;
    /// The hit collider's body; null when it is static.
    Rigidbody* rigidbody = nullptr;
    /// Transform of the hit collider's object.
    Transform* transform = nullptr;
};

/// One of several sphere casts along the same ray (Physics::SphereCasts).
struct SphereCastAsk {
    float Radius = 0;  // [m]
    uint32_t LayerMask = ~0u;
    /// Colliders of this body are skipped.
    const Rigidbody* Ignore = nullptr;
};

/// Whether a query reports trigger colliders.
enum class QueryTriggerInteraction {
    UseGlobal,  ///< as PhysicsSystem::QueriesHitTriggers says (true unless changed)
    Ignore,     ///< never
    Collide,    ///< always
};

}  // namespace engine
