#pragma once
// The physics world system: owns the scene's PhysicsWorld, keeps it in step with the Collider,
// Rigidbody and RagdollSkeleton components, runs one physics step per fixed step and tells
// components about triggers and collisions. Queries (ray and sphere casts, sphere overlaps) go
// through it, or through the Physics:: functions for code that only has its World.
//
// Each fixed step (after FixedUpdate):
// 1. moved objects are pushed into the physics world (see rigidbody.h and collider.h);
// 2. one PhysicsWorld::Step;
// 3. dynamic bodies' poses are written back to their objects;
// 4. events: OnTriggerEnter/OnTriggerExit(other collider) and OnCollisionEnter(collision) go to
//    every enabled component of both objects involved, and of the objects of their colliders'
//    bodies when those are other objects (a collider on a child tells its body's object too).
//    An event is skipped when either collider was disabled or destroyed since the step; a
//    component destroyed or disabled by an earlier callback is not called. Colliders that leave
//    the world (disabled, deactivated, destroyed) while touching send no exit. Contacts need a
//    Rigidbody (kinematic will do) on at least one side: two static colliders never touch.
//
// Queries see what code moved since the last step only after the next step or SyncTransforms().
//
// The system may be added before or after objects exist: components that became live earlier join
// at its first frame hook or the first PhysicsSystem::Of call. Ragdoll bones (RagdollSkeleton) have
// no Collider: they collide, but queries and events leave them out.

#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/handle.h"
#include "engine/core/world.h"
#include "engine/physics/collision.h"
#include "engine/physics/layer_table.h"
#include "engine/physics/physics_world.h"

namespace engine {

class Collider;
class Rigidbody;
class RagdollSkeleton;

/// Reads content/physics/layers.json (see layer_table.h); throws LoadError naming the file.
LayerTable LoadLayerTable(const std::string& path);

class PhysicsSystem final : public WorldSystem {
public:
    explicit PhysicsSystem(LayerTable layers = {});
    ~PhysicsSystem() override;
    PhysicsSystem(const PhysicsSystem&) = delete;
    PhysicsSystem& operator=(const PhysicsSystem&) = delete;

    /// The world's physics system, or null when it has none.
    static PhysicsSystem* Of(World& world);

    PhysicsWorld& Native() { return *m_Physics; }
    const PhysicsWorld& Native() const { return *m_Physics; }

    // --- Layers ------------------------------------------------------------------------------
    const LayerTable& Layers() const { return m_Physics->Layers(); }
    void SetLayers(const LayerTable& layers) { m_Physics->SetLayers(layers); }
    /// Index of a named layer, or -1.
    int NameToLayer(std::string_view name) const { return Layers().IndexOf(name); }
    /// Name of a layer [0..31]; "" when unnamed or out of range.
    std::string_view LayerToName(int layer) const;
    /// Mask of the named layers (bit i = layer i); unknown names add nothing.
    uint32_t GetMask(std::initializer_list<std::string_view> names) const;
    /// Every layer but "Ignore Raycast" (what editors cast against when no mask is given).
    uint32_t DefaultRaycastMask() const { return Layers().DefaultRaycastMask(); }

    /// [m/s²]; default (0, -9.81, 0).
    void SetGravity(const Vector3& gravity) { m_Physics->SetGravity(gravity); }
    Vector3 Gravity() const { return m_Physics->Gravity(); }
    /// Whether queries asked with QueryTriggerInteraction::UseGlobal report triggers.
    bool QueriesHitTriggers = true;

    // --- Queries -----------------------------------------------------------------------------
    // A ray or sphere that starts inside a collider does not report that collider. Direction need
    // not be unit; a zero direction hits nothing. layerMask bit i = layer i.

    /// Nearest hit along the ray within maxDistance [m].
    bool Raycast(const Vector3& origin, const Vector3& direction, RayHit& hit, float maxDistance = INFINITY,
                 uint32_t layerMask = kAllLayers, QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
    /// Whether the ray hits anything within maxDistance [m].
    bool Raycast(const Vector3& origin, const Vector3& direction, float maxDistance = INFINITY,
                 uint32_t layerMask = kAllLayers, QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
    /// Every collider the ray crosses, nearest first, one hit each.
    std::vector<RayHit> RaycastAll(const Vector3& origin, const Vector3& direction, float maxDistance = INFINITY,
                                   uint32_t layerMask = kAllLayers,
                                   QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
    /// Nearest hit of a sphere of radius [m] swept maxDistance [m] along direction; the colliders of
    /// ignore (a body asking about everything but itself) are skipped before any shape test.
    bool SphereCast(const Vector3& origin, float radius, const Vector3& direction, RayHit& hit,
                    float maxDistance = INFINITY, uint32_t layerMask = kAllLayers,
                    QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal,
                    const Rigidbody* ignore = nullptr);
    /// Several SphereCasts from one origin along one direction for the price of about one walk of
    /// the broadphase; found[i] and hits[i] are what SphereCast answers for asks[i] alone.
    void SphereCasts(const Vector3& origin, const Vector3& direction, float maxDistance,
                     std::span<const SphereCastAsk> asks, std::span<RayHit> hits, std::span<bool> found,
                     QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
    /// Every collider the swept sphere meets, nearest first, one hit each.
    std::vector<RayHit> SphereCastAll(const Vector3& origin, float radius, const Vector3& direction,
                                      float maxDistance = INFINITY, uint32_t layerMask = kAllLayers,
                                      QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
    /// Colliders touching or inside the sphere [m].
    std::vector<Collider*> OverlapSphere(const Vector3& center, float radius, uint32_t layerMask = kAllLayers,
                                         QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
    /// The same into out (cleared first), for callers that keep a buffer.
    void OverlapSphere(const Vector3& center, float radius, std::vector<Collider*>& out,
                       uint32_t layerMask = kAllLayers,
                       QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
    /// Whether any collider touches the sphere [m].
    bool CheckSphere(const Vector3& center, float radius, uint32_t layerMask = kAllLayers,
                     QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);

    /// Pushes objects that code moved, and changed fields, into the physics world now, as the next
    /// step would; queries then see everything where the transforms say.
    void SyncTransforms();

    // --- Level geometry ----------------------------------------------------------------------
    /// Appends world-space triangles of the scene's static solid colliders on layerMask: enabled,
    /// not triggers, on active objects, with no Rigidbody on the object or above it (kinematic bodies
    /// move, so they are left out too). Boxes and meshes are exact; spheres and capsules are coarse
    /// (8 segments). Each triangle (a, b, c) winds so that cross(b − a, c − a) points out of the
    /// solid. Works before the objects' Awake (a scene just built), from their fields.
    void CollectStaticGeometry(uint32_t layerMask, std::vector<Vector3>& vertices, std::vector<int>& indices) const;

    /// Components in the physics world now.
    std::size_t ColliderCount() const { return m_Colliders.size(); }
    std::size_t BodyCount() const { return m_Bodies.size(); }
    /// The bodies it simulates (enabled Rigidbodies of active objects), in the order they came.
    const std::vector<Rigidbody*>& Bodies() const { return m_Bodies; }

    SystemOrder Order() const override { return {FramePhase::FixedStep, {}}; }
    /// One physics step of dt [s], then the trigger and collision callbacks.
    void Run(World& world, float dt) override;
    void OnSceneLoaded(World& world) override { Attach(world); }

private:
    friend class Collider;
    friend class Rigidbody;
    friend class RagdollSkeleton;

    template <class T>
    static void Enlist(std::vector<T*>& list, T& item);
    template <class T>
    static void Delist(std::vector<T*>& list, T& item);

    void Attach(World& world);
    void AdoptLiveComponents();
    /// Binds colliders waiting for it: new ones (so a Rigidbody enabled right after them is joined
    /// without rebuilding anything) and those whose body went away (so deactivating a tree does no
    /// waste). Every query, step and accessor that reads the binding calls it first.
    void Flush() {
        if (!m_RebindQueue.empty()) FlushQueue();
    }
    void FlushQueue();
    void QueueBind(Collider& c);

    // Registration (physics_system.cpp).
    void AddCollider(Collider& c);
    void RemoveCollider(Collider& c);
    void AddBody(Rigidbody& rb);
    void RemoveBody(Rigidbody& rb);
    void AddRagdoll(RagdollSkeleton& s);
    void RemoveRagdoll(RagdollSkeleton& s);

    // Keeping the physics world in step (physics_system_sync.cpp).
    Rigidbody* FindBody(const Collider& c) const;
    void BindCollider(Collider& c);
    void UnbindCollider(Collider& c);
    void RebindCollider(Collider& c);
    void SyncCollider(Collider& c);
    void SyncBody(Rigidbody& rb);
    void ApplySettings(Rigidbody& rb);
    /// Type, mass, drag, gravity and freezes from the component's fields.
    static BodyDesc BodyDescFor(const Rigidbody& rb);
    void SyncRagdoll(RagdollSkeleton& s);
    void WriteBack();

    // Events (physics_system_events.cpp).
    void DispatchEvents(World& world);

    // Queries (physics_system_queries.cpp).
    bool HitsTriggers(QueryTriggerInteraction q) const;
    static bool ToRayHit(const RaycastHit& in, RayHit& out);

    std::unique_ptr<PhysicsWorld> m_Physics;
    World* m_World = nullptr;
    std::vector<Collider*> m_Colliders;
    std::vector<Rigidbody*> m_Bodies;
    std::vector<RagdollSkeleton*> m_Ragdolls;
    std::vector<Handle<Collider>> m_RebindQueue;
    std::vector<RaycastHit> m_HitBuffer;
    std::vector<OverlapHit> m_OverlapBuffer;
};

/// Queries for code that only has its World; without a physics system they find nothing.
namespace Physics {
bool Raycast(World& world, const Vector3& origin, const Vector3& direction, RayHit& hit,
             float maxDistance = INFINITY, uint32_t layerMask = kAllLayers,
             QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
bool Raycast(World& world, const Vector3& origin, const Vector3& direction, float maxDistance = INFINITY,
             uint32_t layerMask = kAllLayers, QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
std::vector<RayHit> RaycastAll(World& world, const Vector3& origin, const Vector3& direction,
                               float maxDistance = INFINITY, uint32_t layerMask = kAllLayers,
                               QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
bool SphereCast(World& world, const Vector3& origin, float radius, const Vector3& direction, RayHit& hit,
                float maxDistance = INFINITY, uint32_t layerMask = kAllLayers,
                QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal, const Rigidbody* ignore = nullptr);
void SphereCasts(World& world, const Vector3& origin, const Vector3& direction, float maxDistance,
                 std::span<const SphereCastAsk> asks, std::span<RayHit> hits, std::span<bool> found,
                 QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
std::vector<RayHit> SphereCastAll(World& world, const Vector3& origin, float radius, const Vector3& direction,
                                  float maxDistance = INFINITY, uint32_t layerMask = kAllLayers,
                                  QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
std::vector<Collider*> OverlapSphere(World& world, const Vector3& center, float radius, uint32_t layerMask = kAllLayers,
                                     QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
bool CheckSphere(World& world, const Vector3& center, float radius, uint32_t layerMask = kAllLayers,
                 QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
/// Index of a named layer of the world's physics system, or -1.
int NameToLayer(World& world, std::string_view name);
/// Mask of named layers of the world's physics system; 0 without one.
uint32_t GetMask(World& world, std::initializer_list<std::string_view> names);
}  // namespace Physics

}  // namespace engine
