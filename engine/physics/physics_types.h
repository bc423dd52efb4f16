#pragma once
// Records shared by the physics world's interface: handles, descriptions of bodies, colliders and
// joints, query filters, hits and contact events. Nothing here names the physics library.
//
// Handles are values (slot index + generation). A handle to something destroyed is recognised
// as such (PhysicsWorld::IsAlive) and never reaches whatever later reuses the slot.

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <vector>

#include "engine/math/quaternion.h"
#include "engine/math/vector.h"

namespace engine {

/// Misuse of the physics interface: a stale handle, an impossible shape, a malformed layer table.
class PhysicsError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

inline constexpr int kPhysicsLayerCount = 32;
/// Layer mask with every layer set (bit i = layer i).
inline constexpr uint32_t kAllLayers = 0xFFFFFFFFu;

/// A rigid body of a PhysicsWorld. Generation 0 is "no body".
struct BodyHandle {
    uint32_t Index = 0;
    uint32_t Generation = 0;
    constexpr bool IsNull() const { return Generation == 0; }
    constexpr bool operator==(const BodyHandle&) const = default;
};

/// A collider of a PhysicsWorld. Generation 0 is "no collider".
struct ColliderHandle {
    uint32_t Index = 0;
    uint32_t Generation = 0;
    constexpr bool IsNull() const { return Generation == 0; }
    constexpr bool operator==(const ColliderHandle&) const = default;
};

/// A joint between two bodies (or a body and the world). Generation 0 is "no joint".
struct JointHandle {
    uint32_t Index = 0;
    uint32_t Generation = 0;
    constexpr bool IsNull() const { return Generation == 0; }
    constexpr bool operator==(const JointHandle&) const = default;
};

enum class BodyType {
    Static,     ///< never moves by itself; moving it is a teleport
    Dynamic,    ///< moved by forces, gravity and contacts
    Kinematic,  ///< moved by code (MoveKinematic); pushes dynamic bodies, is never pushed
};

/// How AddForce and AddTorque interpret their vector.
enum class ForceMode {
    Force,           ///< [N] applied over the next step, divided by mass
    Acceleration,    ///< [m/s²] applied over the next step, whatever the mass
    Impulse,         ///< [N·s] instant change of momentum, divided by mass
    VelocityChange,  ///< [m/s] instant change of velocity, whatever the mass
};

enum class ShapeType { Box, Sphere, Capsule, Mesh };

enum class Axis { X, Y, Z };

/// Per-axis switches (rotation or position freezes).
struct AxisFlags {
    bool X = false, Y = false, Z = false;
    static constexpr AxisFlags All() { return {true, true, true}; }
    static constexpr AxisFlags None() { return {false, false, false}; }
    constexpr bool operator==(const AxisFlags&) const = default;
};

struct BodyDesc {
    BodyType Type = BodyType::Dynamic;
    Vector3 Position;
    Quaternion Rotation;
    /// Mass of a dynamic body [kg, > 0]; ignored by static and kinematic bodies.
    float Mass = 1.0f;
    bool UseGravity = true;
    /// Fraction of linear velocity lost per second [0..1].
    float LinearDamping = 0.0f;
    /// Fraction of angular velocity lost per second [0..1].
    float AngularDamping = 0.05f;
    /// World axes about which the body never turns (an upright character freezes all three).
    AxisFlags FreezeRotation;
    /// World axes along which the body never moves.
    AxisFlags FreezePosition;
    /// A disabled body and its colliders take no part in simulation, queries or events.
    bool Enabled = true;
    void* UserData = nullptr;
};

/// Triangles for a static mesh collider, in the collider's frame [m].
struct TriangleMesh {
    std::vector<Vector3> Vertices;
    /// Three vertex indices per triangle.
    std::vector<uint32_t> Indices;
};

struct ColliderDesc {
    ShapeType Shape = ShapeType::Box;
    /// Centre of the shape in the collider's frame [m].
    Vector3 Center;
    /// Box: full size along each axis [m, > 0].
    Vector3 Size{1, 1, 1};
    /// Sphere and capsule radius [m, > 0].
    float Radius = 0.5f;
    /// Capsule: total height along its axis, both caps included [m]; below 2 × radius it is a sphere.
    float Height = 2.0f;
    /// Capsule: the axis its height runs along.
    Axis CapsuleAxis = Axis::Y;
    /// Mesh: the triangles (shared, not copied into the collider). Static or kinematic owners only.
    std::shared_ptr<const TriangleMesh> Mesh;
    /// Pose of the collider's frame relative to its body, or in the world for a collider without one.
    Vector3 LocalPosition;
    Quaternion LocalRotation;
    /// A trigger never pushes anything; it only reports what enters it.
    bool Trigger = false;
    bool Enabled = true;
    /// Layer [0..31].
    int Layer = 0;
    void* UserData = nullptr;

    static ColliderDesc Box(const Vector3& center, const Vector3& size);
    static ColliderDesc Sphere(const Vector3& center, float radius);
    static ColliderDesc Capsule(const Vector3& center, float radius, float height, Axis axis = Axis::Y);
    static ColliderDesc StaticMesh(std::shared_ptr<const TriangleMesh> mesh);
};

/// Which colliders a query may report.
struct QueryFilter {
    /// Layers that can be hit (bit i = layer i).
    uint32_t LayerMask = kAllLayers;
    /// Whether trigger colliders are reported.
    bool HitTriggers = true;
    /// Colliders of this body are skipped (a character asking about everything but itself).
    BodyHandle IgnoreBody;
};

/// One of several sphere casts along the same ray (PhysicsWorld::SphereCasts).
struct SphereCastQuery {
    float Radius = 0.0f;  // [m]
    QueryFilter Filter;
};

/// One hit of a ray or sphere cast. Body is null for a collider without a body.
struct RaycastHit {
    /// Point on the hit collider's surface [m].
    Vector3 Point;
    /// Surface normal at the point (unit, facing the caster).
    Vector3 Normal;
    /// Distance travelled by the ray or by the sphere's centre [m].
    float Distance = 0.0f;
    ColliderHandle Collider;
    void* ColliderUserData = nullptr;
    BodyHandle Body;
    void* BodyUserData = nullptr;
    bool Trigger = false;
};

/// One collider found by an overlap query.
struct OverlapHit {
    ColliderHandle Collider;
    void* ColliderUserData = nullptr;
    BodyHandle Body;
    void* BodyUserData = nullptr;
    bool Trigger = false;
};

enum class ContactPhase { Enter, Exit };

/// A collider entering or leaving a trigger. One event per pair: when both are triggers, Trigger is
/// either of them. The runtime tells both owners.
struct TriggerEvent {
    ContactPhase Phase = ContactPhase::Enter;
    ColliderHandle Trigger;
    void* TriggerUserData = nullptr;
    BodyHandle TriggerBody;
    void* TriggerBodyUserData = nullptr;
    ColliderHandle Other;
    void* OtherUserData = nullptr;
    BodyHandle OtherBody;
    void* OtherBodyUserData = nullptr;
};

/// Two solid colliders starting or ending a contact. One event per pair; Swapped() gives B's view.
struct CollisionEvent {
    ContactPhase Phase = ContactPhase::Enter;
    ColliderHandle ColliderA;
    void* ColliderUserDataA = nullptr;
    BodyHandle BodyA;
    void* BodyUserDataA = nullptr;
    ColliderHandle ColliderB;
    void* ColliderUserDataB = nullptr;
    BodyHandle BodyB;
    void* BodyUserDataB = nullptr;
    /// Deepest contact point [m] (enter only).
    Vector3 Point;
    /// Contact normal pointing from B towards A (enter only).
    Vector3 Normal;
    /// Linear velocity of each body as the contact began [m/s]: a dynamic body's velocity before the
    /// step, a kinematic body's motion over the step; zero without a body.
    Vector3 VelocityA;
    Vector3 VelocityB;
    /// VelocityA − VelocityB [m/s].
    Vector3 RelativeVelocity;

    CollisionEvent Swapped() const;
};

enum class JointType {
    ConeTwist,  ///< ball joint with a swing cone and a twist limit (shoulders, hips, neck)
    Hinge,      ///< one axis with lower and upper limits (elbows, knees)
};

/// Frames of a joint: Axis is the twist axis (cone-twist) or the hinge axis; Normal, perpendicular to
/// Axis, fixes the swing frame. Swing1 turns about Axis × Normal, Swing2 about Normal.
struct JointDesc {
    JointType Type = JointType::ConeTwist;
    BodyHandle BodyA;
    /// Null joins BodyA to the world.
    BodyHandle BodyB;
    /// Point where the bodies are joined, in world space at creation [m].
    Vector3 Pivot;
    Vector3 Axis{1, 0, 0};
    Vector3 Normal{0, 1, 0};
    /// Cone-twist limits [deg, 0..180].
    float SwingSpan1 = 45.0f;
    float SwingSpan2 = 45.0f;
    float TwistSpan = 30.0f;
    /// Hinge limits about Axis [deg], lower ≤ upper.
    float LowerLimit = -90.0f;
    float UpperLimit = 0.0f;
    /// Whether the two joined bodies still collide with each other.
    bool CollideConnected = false;
};

}  // namespace engine
