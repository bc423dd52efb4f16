#pragma once
// Private to engine/physics: the state behind PhysicsWorld and the Bullet objects it owns.
//
// Representation:
// - Every body has one btRigidBody. Its solid colliders (enabled, not triggers, not meshes) make its
//   shape: one collider's shape directly, or a compound of several. The rigid body's frame sits at
//   that single collider (or at the compound's centre of mass); BodyFromObject maps it to the body's
//   own frame, which is what the interface reports.
// - Triggers, meshes and colliders without a body have an object of their own. Those belonging to
//   a body ("followers") are moved with it after each step and on every teleport.
// - Each shape's user index is its collider slot; each collision object's user index is its body
//   slot (-1 without one). That is how hits and contacts are mapped back to handles.

#include <memory>
#include <vector>

#include <btBulletDynamicsCommon.h>

#include "engine/physics/grid_broadphase.h"
#include "engine/physics/bullet_convert.h"
#include "engine/physics/capsule_box_contact.h"
#include "engine/physics/physics_world.h"

namespace engine {

inline constexpr uint32_t kNoSlot = 0xFFFFFFFFu;

// Broadphase bounds are refreshed by whoever moves an object: this world after integrating, the
// interface on every teleport or kinematic move. The per-step pass over every object's bounds
// that Bullet would otherwise make is skipped.
class TetherDynamicsWorld : public btDiscreteDynamicsWorld {
public:
    using btDiscreteDynamicsWorld::btDiscreteDynamicsWorld;
    void performDiscreteCollisionDetection() override;
    void createPredictiveContacts(btScalar timeStep) override;
    /// Refreshes the bounds of the dynamic bodies the last step moved.
    void UpdateMovedBounds();
    const btAlignedObjectArray<btRigidBody*>& NonStaticBodies() const { return m_nonStaticRigidBodies; }
};

// Layer matrix (through proxy group/mask), plus pairs that can never matter: two static objects,
// two solid objects that are both static or kinematic, two parts of one body.
struct PairFilter : btOverlapFilterCallback {
    bool needBroadphaseCollision(btBroadphaseProxy* proxy0, btBroadphaseProxy* proxy1) const override;
};

struct ColliderSlot {
    uint32_t Generation = 0;
    bool Alive = false;
    ColliderDesc Desc;
    std::unique_ptr<btCollisionShape> Shape;
    std::unique_ptr<btTriangleIndexVertexArray> MeshArray;
    /// Shape frame in the owner's frame (the world without an owner): local pose × centre offset.
    btTransform ShapeInOwner = btTransform::getIdentity();
    uint32_t Body = kNoSlot;
    /// Own object, for colliders that are not part of their body's shape.
    std::unique_ptr<btCollisionObject> Object;
    bool InWorld = false;
    /// A collider without a body that code has moved: kept awake so sleeping bodies notice it.
    bool Moved = false;
};

struct BodySlot {
    uint32_t Generation = 0;
    bool Alive = false;
    BodyDesc Desc;
    std::unique_ptr<btRigidBody> Body;
    std::unique_ptr<btCompoundShape> Compound;
    btTransform BodyFromObject = btTransform::getIdentity();
    btTransform ObjectFromBody = btTransform::getIdentity();
    std::vector<uint32_t> Colliders;
    std::vector<uint32_t> Joints;
    bool InWorld = false;
    bool HasFollowers = false;
    bool FollowersAwake = false;
    /// Linear velocity at the start of the last step (what a contact begun in it reports).
    btVector3 StepVelocity{0, 0, 0};
};

struct JointSlot {
    uint32_t Generation = 0;
    bool Alive = false;
    JointDesc Desc;
    uint32_t BodyA = kNoSlot;
    uint32_t BodyB = kNoSlot;
    /// Joint frames in each body's own frame (B's in the world when joined to the world).
    btTransform FrameA, FrameB;
    std::unique_ptr<btTypedConstraint> Constraint;
    bool InWorld = false;
};

struct PendingTrigger {
    ContactPhase Phase;
    ColliderHandle Trigger;
    ColliderHandle Other;
};

struct PendingCollision {
    ContactPhase Phase;
    ColliderHandle A, B;
    Vector3 Point, Normal, VelocityA, VelocityB;
};

struct CurrentContact {
    uint64_t Key;
    uint32_t A, B;  // in manifold order (A on body 0)
    int Manifold;
    int Point;
};

// Takes a free slot (or a new one) and makes it alive under a new generation; 0 is never used, so a
// default handle is always null.
template <class Slot>
uint32_t TakeSlot(std::vector<Slot>& slots, std::vector<uint32_t>& free) {
    uint32_t slot;
    if (!free.empty()) {
        slot = free.back();
        free.pop_back();
    } else {
        slot = static_cast<uint32_t>(slots.size());
        slots.emplace_back();
    }
    Slot& s = slots[slot];
    s.Alive = true;
    if (++s.Generation == 0) s.Generation = 1;
    return slot;
}

struct PhysicsWorld::Impl {
    explicit Impl(const LayerTable& layers);
    ~Impl();

    LayerTable Layers;
    btVector3 GravityValue{0, -9.81f, 0};
    float SleepLinear = 0.1f;
    float SleepAngular = 0.1f;

    detail::CapsuleBoxAlgorithm::CreateFunc CapsuleBoxFirst, BoxCapsuleFirst;  // used by Dispatcher
    std::unique_ptr<btDefaultCollisionConfiguration> Config;
    std::unique_ptr<btCollisionDispatcher> Dispatcher;
    std::unique_ptr<detail::GridBroadphase> Broadphase;
    std::unique_ptr<btSequentialImpulseConstraintSolver> Solver;
    std::unique_ptr<TetherDynamicsWorld> World;
    PairFilter Filter;

    std::vector<BodySlot> Bodies;
    std::vector<uint32_t> FreeBodies;
    std::vector<ColliderSlot> Colliders;
    std::vector<uint32_t> FreeColliders;
    std::vector<JointSlot> Joints;
    std::vector<uint32_t> FreeJoints;

    // Contact state: pairs touching after the last step (sorted keys), and the queues to drain.
    std::vector<uint64_t> Touching;
    std::vector<CurrentContact> Current;
    std::vector<uint64_t> NextTouching;
    std::vector<PendingTrigger> TriggerQueue;
    size_t TriggerRead = 0;
    std::vector<PendingCollision> CollisionQueue;
    size_t CollisionRead = 0;

    mutable btSphereShape QuerySphere{1.0f};

    // --- slots (physics_world.cpp) ---
    BodySlot& BodyAt(BodyHandle handle);
    const BodySlot& BodyAt(BodyHandle handle) const;
    ColliderSlot& ColliderAt(ColliderHandle handle);
    const ColliderSlot& ColliderAt(ColliderHandle handle) const;
    BodyHandle BodyHandleOf(uint32_t slot) const;
    /// The body's user data; null for no body (kNoSlot).
    void* BodyUserDataOf(uint32_t slot) const { return slot == kNoSlot ? nullptr : Bodies[slot].Desc.UserData; }
    ColliderHandle ColliderHandleOf(uint32_t slot) const;
    uint32_t BodySlotOf(BodyHandle handle) const;  // kNoSlot when null or stale

    // --- placement (physics_world_placement.cpp) ---
    btTransform ObjectPose(const BodySlot& body) const { return body.Body->getWorldTransform() * body.ObjectFromBody; }
    btTransform ColliderWorld(const ColliderSlot& collider) const;
    bool InBodyShape(const ColliderSlot& collider) const;
    bool ShouldBeInWorld(const ColliderSlot& collider) const;
    void RebuildBody(uint32_t body);
    void RemoveBodyFromWorld(uint32_t body);
    void PlaceStandalone(uint32_t collider);
    void RemoveStandalone(uint32_t collider);
    void SyncFollowers(uint32_t body);
    void SyncAllFollowers();
    void ApplyMassProps(BodySlot& body);
    void ApplyFactors(BodySlot& body);
    void ApplyGravity(BodySlot& body);
    void Refilter(btCollisionObject* object, uint32_t group, uint32_t mask);
    void RefilterAll();
    uint32_t BodyGroup(const BodySlot& body) const;
    uint32_t BodyMask(const BodySlot& body) const;
    void WakeInBounds(const btVector3& min, const btVector3& max);
    /// Hands an object's shape bounds [min, max] for its current pose to the broadphase, as
    /// btCollisionWorld::updateSingleAabb would when its interpolated pose is the same.
    void SetBounds(btCollisionObject& object, const btVector3& min, const btVector3& max);
    void RecordStepVelocities();

    // --- colliders (physics_world_colliders.cpp) ---
    void BuildShape(uint32_t collider);
    void ReshapeCollider(uint32_t collider, const ColliderDesc& desc);
    void ColliderBounds(const ColliderSlot& collider, btVector3& min, btVector3& max) const;

    // --- joints (physics_world_joints.cpp) ---
    void SyncJoint(uint32_t joint);
    void UpdateJointFrames(uint32_t joint);
    void DestroyJointSlot(uint32_t joint);

    // --- queries (physics_world_queries.cpp) ---
    /// Collider slot behind a hit on an object (child = compound child index), or -1.
    int ColliderOf(const btCollisionObject* object, int child) const;
    bool Accepts(const btBroadphaseProxy* proxy, const QueryFilter& filter, int ignoreBody) const;

    // --- contacts (physics_world_contacts.cpp) ---
    void GatherContacts();
    /// Forgets the collider's touching pairs; with reportExit, queues their exits.
    void ForgetPairs(uint32_t collider, bool reportExit);
    void QueueExit(uint64_t key);
    bool IsActiveCollider(uint32_t collider) const;
    btVector3 ContactVelocity(uint32_t collider) const;
};

}  // namespace engine
