#include "engine/physics/physics_world.h"

#include <cmath>
#include <cstring>
#include <string>

#include "engine/physics/native_world.h"
#include "engine/physics/physics_world_impl.h"

namespace engine {

using bt::FromBt;
using bt::ToBt;

// --- records -------------------------------------------------------------------------------------

ColliderDesc ColliderDesc::Box(const Vector3& center, const Vector3& size) {
    ColliderDesc d;
    d.Shape = ShapeType::Box;
    d.Center = center;
    d.Size = size;
    return d;
}

ColliderDesc ColliderDesc::Sphere(const Vector3& center, float radius) {
    ColliderDesc d;
    d.Shape = ShapeType::Sphere;
    d.Center = center;
    d.Radius = radius;
    return d;
}

ColliderDesc ColliderDesc::Capsule(const Vector3& center, float radius, float height, Axis axis) {
    ColliderDesc d;
    d.Shape = ShapeType::Capsule;
    d.Center = center;
    d.Radius = radius;
    d.Height = height;
    d.CapsuleAxis = axis;
    return d;
}

ColliderDesc ColliderDesc::StaticMesh(std::shared_ptr<const TriangleMesh> mesh) {
    ColliderDesc d;
    d.Shape = ShapeType::Mesh;
    d.Mesh = std::move(mesh);
    return d;
}

CollisionEvent CollisionEvent::Swapped() const {
    CollisionEvent e = *this;
    std::swap(e.ColliderA, e.ColliderB);
    std::swap(e.ColliderUserDataA, e.ColliderUserDataB);
    std::swap(e.BodyA, e.BodyB);
    std::swap(e.BodyUserDataA, e.BodyUserDataB);
    std::swap(e.VelocityA, e.VelocityB);
    e.Normal = -Normal;
    e.RelativeVelocity = -RelativeVelocity;
    return e;
}

// --- Bullet world ----------------------------------------------------------------------------------

void TetherDynamicsWorld::performDiscreteCollisionDetection() {
    computeOverlappingPairs();
    if (getDispatcher())
        getDispatcher()->dispatchAllCollisionPairs(m_broadphasePairCache->getOverlappingPairCache(), getDispatchInfo(),
                                                   getDispatcher());
}

void TetherDynamicsWorld::createPredictiveContacts(btScalar timeStep) {
    // Bullet predicts every body's next pose here only to weigh its travel against the body's
    // continuous-collision threshold, and the integration predicts it again. Without a threshold on
    // any body only the bookkeeping is left.
    for (int i = 0; i < m_nonStaticRigidBodies.size(); ++i)
        if (m_nonStaticRigidBodies[i]->getCcdSquareMotionThreshold() != 0) {
            btDiscreteDynamicsWorld::createPredictiveContacts(timeStep);
            return;
        }
    releasePredictiveContacts();
    for (int i = 0; i < m_nonStaticRigidBodies.size(); ++i) m_nonStaticRigidBodies[i]->setHitFraction(1.0f);
}

void TetherDynamicsWorld::UpdateMovedBounds() {
    for (int i = 0; i < m_nonStaticRigidBodies.size(); ++i) {
        btRigidBody* body = m_nonStaticRigidBodies[i];
        if (body->isActive() && !body->isKinematicObject()) updateSingleAabb(body);
    }
}

namespace {

// The broadphase pairs bodies by their padded bounds, so most pairs it hands on (a walker over the
// pavement it hovers above) are apart, and Bullet would run GJK on each every step to find so. The
// bounds each proxy keeps hold its shape (statics that never moved have them unpadded), and Bullet
// keeps contact points only up to the pair's breaking threshold apart: bounds further apart than that
// cannot touch, so skip the narrowphase and drop what points the pair kept, as Bullet's refresh would.
// A shape's relative breaking threshold comes from its bounding sphere, a chain of virtual calls
// asked twice for every pair every step. Our shapes never change once built (a reshaped collider
// or a body's new set of parts gets new ones), so each keeps its answer in its second user index,
// as the float's bits (-1, a NaN's bits, is the shape's "not yet").
btScalar BreakingThreshold(const btCollisionShape& shape) {
    int bits = shape.getUserIndex2();
    float threshold = 0.0f;
    if (bits != -1) {
        std::memcpy(&threshold, &bits, sizeof threshold);
        return threshold;
    }
    threshold = shape.getContactBreakingThreshold(gContactBreakingThreshold);
    std::memcpy(&bits, &threshold, sizeof bits);
    if (bits != -1) const_cast<btCollisionShape&>(shape).setUserIndex2(bits);
    return threshold;
}

void ExactBoundsNearCallback(btBroadphasePair& pair, btCollisionDispatcher& dispatcher, const btDispatcherInfo& info) {
    const btBroadphaseProxy& a = *pair.m_pProxy0;
    const btBroadphaseProxy& b = *pair.m_pProxy1;
    const btCollisionShape* shapeA = static_cast<const btCollisionObject*>(a.m_clientObject)->getCollisionShape();
    const btCollisionShape* shapeB = static_cast<const btCollisionObject*>(b.m_clientObject)->getCollisionShape();
    const btScalar reach =
        dispatcher.getDispatcherFlags() & btCollisionDispatcher::CD_USE_RELATIVE_CONTACT_BREAKING_THRESHOLD
            ? btMin(BreakingThreshold(*shapeA), BreakingThreshold(*shapeB))
            : gContactBreakingThreshold;
    const btVector3 pad(reach, reach, reach);
    if (TestAabbAgainstAabb2(a.m_aabbMin - pad, a.m_aabbMax + pad, b.m_aabbMin, b.m_aabbMax)) {
        btCollisionDispatcher::defaultNearCallback(pair, dispatcher, info);
        return;
    }
    if (!pair.m_algorithm) return;
    // Kept between calls: most steps visit hundreds of such pairs, and a fresh array allocates.
    thread_local btManifoldArray manifolds;
    manifolds.resize(0);
    pair.m_algorithm->getAllContactManifolds(manifolds);
    for (int i = 0; i < manifolds.size(); ++i)
        if (manifolds[i]->getNumContacts() > 0) manifolds[i]->clearManifold();
}

}  // namespace

bool PairFilter::needBroadphaseCollision(btBroadphaseProxy* proxy0, btBroadphaseProxy* proxy1) const {
    uint32_t group0 = static_cast<uint32_t>(proxy0->m_collisionFilterGroup);
    uint32_t group1 = static_cast<uint32_t>(proxy1->m_collisionFilterGroup);
    if (!(group0 & static_cast<uint32_t>(proxy1->m_collisionFilterMask)) ||
        !(group1 & static_cast<uint32_t>(proxy0->m_collisionFilterMask)))
        return false;
    const auto* a = static_cast<const btCollisionObject*>(proxy0->m_clientObject);
    const auto* b = static_cast<const btCollisionObject*>(proxy1->m_clientObject);
    if (a->isStaticObject() && b->isStaticObject()) return false;
    if (a->hasContactResponse() && b->hasContactResponse() && a->isStaticOrKinematicObject() &&
        b->isStaticOrKinematicObject())
        return false;
    return a->getUserIndex() < 0 || a->getUserIndex() != b->getUserIndex();
}

// --- Impl ------------------------------------------------------------------------------------------

PhysicsWorld::Impl::Impl(const LayerTable& layers) : Layers(layers) {
    Config = std::make_unique<btDefaultCollisionConfiguration>();
    Dispatcher = std::make_unique<btCollisionDispatcher>(Config.get());
    Dispatcher->setNearCallback(&ExactBoundsNearCallback);
    detail::UseCapsuleBoxContacts(*Dispatcher, *Config, CapsuleBoxFirst, BoxCapsuleFirst);
    Broadphase = std::make_unique<detail::GridBroadphase>();
    // A moving body's broadphase box reaches half its size ahead, so a walker is re-filed in the
    // tree every few steps instead of every other one; pairs stay exact (ExactBoundsNearCallback).
    Broadphase->setVelocityPrediction(0.5f);
    Solver = std::make_unique<btSequentialImpulseConstraintSolver>();
    World = std::make_unique<TetherDynamicsWorld>(Dispatcher.get(), Broadphase.get(), Solver.get(), Config.get());
    World->setGravity(GravityValue);
    World->setForceUpdateAllAabbs(false);
    World->getPairCache()->setOverlapFilterCallback(&Filter);
}

PhysicsWorld::Impl::~Impl() {
    for (JointSlot& j : Joints)
        if (j.InWorld) World->removeConstraint(j.Constraint.get());
    for (ColliderSlot& c : Colliders)
        if (c.InWorld) World->removeCollisionObject(c.Object.get());
    for (BodySlot& b : Bodies)
        if (b.InWorld) World->removeRigidBody(b.Body.get());
    Joints.clear();
    Bodies.clear();
    Colliders.clear();
    World.reset();
    Solver.reset();
    Broadphase.reset();
    Dispatcher.reset();
    Config.reset();
}

namespace {
template <typename Slot, typename Handle>
bool Matches(const std::vector<Slot>& slots, Handle handle) {
    return handle.Generation != 0 && handle.Index < slots.size() && slots[handle.Index].Alive &&
           slots[handle.Index].Generation == handle.Generation;
}
}  // namespace

BodySlot& PhysicsWorld::Impl::BodyAt(BodyHandle handle) {
    if (!Matches(Bodies, handle)) throw PhysicsError("physics: body handle " + std::to_string(handle.Index) + "/" +
                                                     std::to_string(handle.Generation) + " is null or destroyed");
    return Bodies[handle.Index];
}

const BodySlot& PhysicsWorld::Impl::BodyAt(BodyHandle handle) const {
    return const_cast<Impl*>(this)->BodyAt(handle);
}

ColliderSlot& PhysicsWorld::Impl::ColliderAt(ColliderHandle handle) {
    if (!Matches(Colliders, handle))
        throw PhysicsError("physics: collider handle " + std::to_string(handle.Index) + "/" +
                           std::to_string(handle.Generation) + " is null or destroyed");
    return Colliders[handle.Index];
}

const ColliderSlot& PhysicsWorld::Impl::ColliderAt(ColliderHandle handle) const {
    return const_cast<Impl*>(this)->ColliderAt(handle);
}

BodyHandle PhysicsWorld::Impl::BodyHandleOf(uint32_t slot) const {
    if (slot == kNoSlot) return {};
    return {slot, Bodies[slot].Generation};
}

ColliderHandle PhysicsWorld::Impl::ColliderHandleOf(uint32_t slot) const { return {slot, Colliders[slot].Generation}; }

uint32_t PhysicsWorld::Impl::BodySlotOf(BodyHandle handle) const {
    return Matches(Bodies, handle) ? handle.Index : kNoSlot;
}

// --- PhysicsWorld: world -----------------------------------------------------------------------------

PhysicsWorld::PhysicsWorld(const LayerTable& layers) : m_Impl(std::make_unique<Impl>(layers)) {}

PhysicsWorld::~PhysicsWorld() = default;

void PhysicsWorld::SetGravity(const Vector3& gravity) {
    Impl& w = *m_Impl;
    w.GravityValue = ToBt(gravity);
    w.World->setGravity(w.GravityValue);
    // Bullet only updates awake bodies; sleeping ones would wake with the old gravity.
    for (BodySlot& b : w.Bodies)
        if (b.Alive) w.ApplyGravity(b);
}

Vector3 PhysicsWorld::Gravity() const { return FromBt(m_Impl->GravityValue); }

void PhysicsWorld::SetLayers(const LayerTable& layers) {
    m_Impl->Layers = layers;
    m_Impl->RefilterAll();
}

const LayerTable& PhysicsWorld::Layers() const { return m_Impl->Layers; }

void PhysicsWorld::SetSleepThresholds(float linear, float angular) {
    Impl& w = *m_Impl;
    w.SleepLinear = std::max(0.0f, linear);
    w.SleepAngular = std::max(0.0f, angular);
    for (BodySlot& b : w.Bodies)
        if (b.Alive) b.Body->setSleepingThresholds(w.SleepLinear, w.SleepAngular);
}

void PhysicsWorld::Step(float dt) {
    if (!(dt > 0.0f) || !std::isfinite(dt)) return;
    Impl& w = *m_Impl;
    w.RecordStepVelocities();
    w.World->stepSimulation(dt, 0, dt);
    w.World->UpdateMovedBounds();
    w.SyncAllFollowers();
    w.GatherContacts();
}

// --- PhysicsWorld: events -----------------------------------------------------------------------------

namespace {

// The next queued event whose two colliders still exist (and, for an enter, are both active); once the
// queue is read through it is emptied for the next step.
template <class Pending>
const Pending* NextLiveEvent(const PhysicsWorld::Impl& w, std::vector<Pending>& queue, size_t& read,
                             ColliderHandle Pending::*first, ColliderHandle Pending::*second) {
    while (read < queue.size()) {
        const Pending& e = queue[read++];
        const ColliderHandle a = e.*first, b = e.*second;
        if (!Matches(w.Colliders, a) || !Matches(w.Colliders, b)) continue;
        if (e.Phase == ContactPhase::Enter && (!w.IsActiveCollider(a.Index) || !w.IsActiveCollider(b.Index))) continue;
        return &e;
    }
    queue.clear();
    read = 0;
    return nullptr;
}

// One side of an event: the collider and its user data, its body and the body's user data.
void FillSide(const PhysicsWorld::Impl& w, ColliderHandle handle, ColliderHandle& collider, void*& colliderUserData,
              BodyHandle& body, void*& bodyUserData) {
    const ColliderSlot& slot = w.Colliders[handle.Index];
    collider = handle;
    colliderUserData = slot.Desc.UserData;
    body = w.BodyHandleOf(slot.Body);
    bodyUserData = w.BodyUserDataOf(slot.Body);
}

}  // namespace

bool PhysicsWorld::PollTriggerEvent(TriggerEvent& out) {
    Impl& w = *m_Impl;
    const PendingTrigger* e = NextLiveEvent(w, w.TriggerQueue, w.TriggerRead, &PendingTrigger::Trigger, &PendingTrigger::Other);
    if (!e) return false;
    out = TriggerEvent{};
    out.Phase = e->Phase;
    FillSide(w, e->Trigger, out.Trigger, out.TriggerUserData, out.TriggerBody, out.TriggerBodyUserData);
    FillSide(w, e->Other, out.Other, out.OtherUserData, out.OtherBody, out.OtherBodyUserData);
    return true;
}

bool PhysicsWorld::PollCollisionEvent(CollisionEvent& out) {
    Impl& w = *m_Impl;
    const PendingCollision* e = NextLiveEvent(w, w.CollisionQueue, w.CollisionRead, &PendingCollision::A, &PendingCollision::B);
    if (!e) return false;
    out = CollisionEvent{};
    out.Phase = e->Phase;
    FillSide(w, e->A, out.ColliderA, out.ColliderUserDataA, out.BodyA, out.BodyUserDataA);
    FillSide(w, e->B, out.ColliderB, out.ColliderUserDataB, out.BodyB, out.BodyUserDataB);
    out.Point = e->Point;
    out.Normal = e->Normal;
    out.VelocityA = e->VelocityA;
    out.VelocityB = e->VelocityB;
    out.RelativeVelocity = e->VelocityA - e->VelocityB;
    return true;
}

void PhysicsWorld::ClearEvents() {
    Impl& w = *m_Impl;
    w.TriggerQueue.clear();
    w.TriggerRead = 0;
    w.CollisionQueue.clear();
    w.CollisionRead = 0;
}

btDiscreteDynamicsWorld& NativeWorld(PhysicsWorld& world) { return *world.Internal().World; }

}  // namespace engine
