// Placement: where rigid bodies and their colliders sit in the Bullet world, how they are filtered and woken.

#include <algorithm>
#include <cmath>

#include "engine/physics/physics_world_impl.h"

namespace engine {

using bt::FromBt;
using bt::ToBt;

namespace {

// Bullet multiplies the two frictions of a contact; this gives the usual 0.6 between two objects.
constexpr float kFriction = 0.7746f;

// Serves as a weight for sharing out a body's mass and finding its centre, so only the ratios
// between parts matter.
float Volume(const ColliderDesc& d) {
    switch (d.Shape) {
        case ShapeType::Box: return std::abs(d.Size.x * d.Size.y * d.Size.z);
        case ShapeType::Sphere: return 4.0f / 3.0f * kPi * d.Radius * d.Radius * d.Radius;
        case ShapeType::Capsule: {
            // Height includes the two round ends: height 2 and radius 0.5 leave a cylinder of
            // length 1. A height below twice the radius counts as a plain sphere.
            float cylinder = std::max(0.0f, d.Height - 2.0f * d.Radius);
            return kPi * d.Radius * d.Radius * cylinder + 4.0f / 3.0f * kPi * d.Radius * d.Radius * d.Radius;
        }
        case ShapeType::Mesh: return 0.0f;
    }
    return 0.0f;
}

// Bullet multiplies velocity changes by these factors, so 0 stops an axis and 1 leaves it free.
btVector3 Factor(AxisFlags frozen) { return {frozen.X ? 0.0f : 1.0f, frozen.Y ? 0.0f : 1.0f, frozen.Z ? 0.0f : 1.0f}; }

}  // namespace

// ObjectPose gives the pose of the body's own frame, not of the rigid body, and ShapeInOwner is
// relative to that same frame.
btTransform PhysicsWorld::Impl::ColliderWorld(const ColliderSlot& c) const {
    if (c.Body == kNoSlot) return c.ShapeInOwner;
    return ObjectPose(Bodies[c.Body]) * c.ShapeInOwner;
}

// Enabled is left out on purpose of the answer: code that builds shapes or filters must test it as
// well, while a disabled trigger still counts as a follower.
bool PhysicsWorld::Impl::InBodyShape(const ColliderSlot& c) const {
    return c.Body != kNoSlot && !c.Desc.Trigger && c.Desc.Shape != ShapeType::Mesh;
}

bool PhysicsWorld::Impl::ShouldBeInWorld(const ColliderSlot& c) const {
    return c.Desc.Enabled && (c.Body == kNoSlot || Bodies[c.Body].Desc.Enabled);
}

// Parts on layers 2 and 5 give 4 | 32 = 36. The union can let through a pair of parts whose own
// layers do not collide, which is why GatherContacts checks the layers again. A body without
// enabled solid parts gets 0.
uint32_t PhysicsWorld::Impl::BodyGroup(const BodySlot& s) const {
    uint32_t group = 0;
    for (uint32_t c : s.Colliders) {
        const ColliderSlot& cs = Colliders[c];
        if (cs.Desc.Enabled && InBodyShape(cs)) group |= 1u << cs.Desc.Layer;
    }
    return group;
}

uint32_t PhysicsWorld::Impl::BodyMask(const BodySlot& s) const {
    uint32_t mask = 0;
    for (uint32_t c : s.Colliders) {
        const ColliderSlot& cs = Colliders[c];
        if (cs.Desc.Enabled && InBodyShape(cs)) mask |= Layers.CollisionMask(cs.Desc.Layer);
    }
    return mask;
}

// Reads the shape from the rigid body, so the shape must be set first. RebuildBody calls it before
// addRigidBody, which sorts bodies into static and non-static by the flags set here.
void PhysicsWorld::Impl::ApplyMassProps(BodySlot& s) {
    btRigidBody* rb = s.Body.get();
    int flags = rb->getCollisionFlags() & ~(btCollisionObject::CF_STATIC_OBJECT | btCollisionObject::CF_KINEMATIC_OBJECT);
    if (s.Desc.Type != BodyType::Dynamic) {
        rb->setMassProps(0.0f, btVector3(0, 0, 0));
        // setMassProps marks a body of zero mass as static by itself, so the flags go on after it.
        // In the other order a kinematic body would end up marked static as well.
        rb->setCollisionFlags(flags | (s.Desc.Type == BodyType::Static ? btCollisionObject::CF_STATIC_OBJECT
                                                                          : btCollisionObject::CF_KINEMATIC_OBJECT));
        rb->updateInertiaTensor();
        return;
    }
    const float mass = s.Desc.Mass;
    btVector3 inertia(0, 0, 0);
    const btCollisionShape* shape = rb->getCollisionShape();
    if (shape->isCompound()) {
        const auto* compound = static_cast<const btCompoundShape*>(shape);
        const int n = compound->getNumChildShapes();
        if (n == 0) {
            inertia = btVector3(0.1f, 0.1f, 0.1f) * mass;  // a 0.5 m ball of that mass
        } else {
            float total = 0.0f;
            // The child's user index leads back to its collider slot, whose description gives the
            // volume.
            for (int i = 0; i < n; ++i) total += Volume(Colliders[compound->getChildShape(i)->getUserIndex()].Desc);
            btMatrix3x3 sum(0, 0, 0, 0, 0, 0, 0, 0, 0);
            for (int i = 0; i < n; ++i) {
                const btCollisionShape* child = compound->getChildShape(i);
                // Mass is shared by volume: parts of volume 3 and 1 in a body of mass 8 get 6 and
                // 2. When no part has volume it is split evenly, which avoids dividing by zero.
                float share = total > 0 ? Volume(Colliders[child->getUserIndex()].Desc) / total : 1.0f / n;
                float m = mass * share;
                btVector3 local;
                child->calculateLocalInertia(m, local);
                const btTransform& t = compound->getChildTransform(i);
                // Turns the child's diagonal inertia into the compound's axes, as R · diag(local)
                // · Rᵀ; scaled() multiplies the columns of R.
                btMatrix3x3 rotated = t.getBasis().scaled(local) * t.getBasis().transpose();
                const btVector3& d = t.getOrigin();
                // Parallel axis theorem: a part away from the compound's origin adds m · (|d|² I −
                // d dᵀ). For d = (2, 0, 0) and m = 3 that is 0, 12 and 12 on the diagonal. It
                // holds because RebuildBody puts a dynamic compound's origin at its centre of
                // mass.
                btMatrix3x3 shift(d.dot(d) - d.x() * d.x(), -d.x() * d.y(), -d.x() * d.z(),  //
                                  -d.y() * d.x(), d.dot(d) - d.y() * d.y(), -d.y() * d.z(),  //
                                  -d.z() * d.x(), -d.z() * d.y(), d.dot(d) - d.z() * d.z());
                for (int r = 0; r < 3; ++r) sum[r] += rotated[r] + shift[r] * m;
            }
            // setMassProps takes one value for each local axis, so only the diagonal goes on.
            inertia = btVector3(sum[0][0], sum[1][1], sum[2][2]);
        }
    } else {
        shape->calculateLocalInertia(mass, inertia);
    }
    const AxisFlags& frozen = s.Desc.FreezeRotation;
    // setMassProps turns a zero component into a zero inverse. With just one or two axes frozen
    // the inertia stays as it is, and the angular factor from ApplyFactors does the work.
    if (frozen.X && frozen.Y && frozen.Z) inertia = btVector3(0, 0, 0);  // infinite inertia: nothing turns it
    rb->setCollisionFlags(flags);
    rb->setMassProps(mass, inertia);
    rb->updateInertiaTensor();
}

void PhysicsWorld::Impl::ApplyFactors(BodySlot& s) {
    btRigidBody* rb = s.Body.get();
    btVector3 linear = Factor(s.Desc.FreezePosition), angular = Factor(s.Desc.FreezeRotation);
    rb->setLinearFactor(linear);
    rb->setAngularFactor(angular);
    // A body nothing can turn has no spin to keep: the solver's gyroscopic term would be worked out
    // for it every step only to come to nothing.
    const AxisFlags& frozen = s.Desc.FreezeRotation;
    if (frozen.X && frozen.Y && frozen.Z)
        rb->setFlags(rb->getFlags() & ~BT_ENABLE_GYROSCOPIC_FORCE_IMPLICIT_BODY);
    else
        rb->setFlags(rb->getFlags() | BT_ENABLE_GYROSCOPIC_FORCE_IMPLICIT_BODY);
    // The factors act on later changes only, so speed the body already has along a frozen axis is
    // removed here: (3, 2, 0) with X frozen becomes (0, 2, 0).
    if (s.Desc.Type == BodyType::Dynamic) {
        rb->setLinearVelocity(rb->getLinearVelocity() * linear);
        rb->setAngularVelocity(rb->getAngularVelocity() * angular);
    }
}

void PhysicsWorld::Impl::ApplyGravity(BodySlot& s) {
    if (s.Desc.Type != BodyType::Dynamic) return;
    btRigidBody* rb = s.Body.get();
    if (s.Desc.UseGravity) {
        rb->setFlags(rb->getFlags() & ~BT_DISABLE_WORLD_GRAVITY);
        // Bullet stores gravity as a force, worked out from the mass at the time of the call, so
        // this must follow ApplyMassProps whenever the mass changes.
        rb->setGravity(GravityValue);
    } else {
        // addRigidBody gives the world's gravity to every dynamic body without this flag, so
        // setting zero gravity alone would be undone as soon as RebuildBody adds the body.
        rb->setFlags(rb->getFlags() | BT_DISABLE_WORLD_GRAVITY);
        rb->setGravity(btVector3(0, 0, 0));
    }
}

void PhysicsWorld::Impl::RemoveBodyFromWorld(uint32_t b) {
    BodySlot& s = Bodies[b];
    // Constraints go first, while the bodies they refer to are still in the world. Clearing
    // InWorld lets SyncJoint add them back later; the constraints themselves are kept.
    for (uint32_t j : s.Joints) {
        if (Joints[j].InWorld) {
            World->removeConstraint(Joints[j].Constraint.get());
            Joints[j].InWorld = false;
        }
    }
    if (s.InWorld) {
        World->removeRigidBody(s.Body.get());
        s.InWorld = false;
    }
    for (uint32_t c : s.Colliders)
        if (Colliders[c].InWorld) RemoveStandalone(c);
}

// Builds a body for the first time and also applies any later change to its colliders or
// description. The order matters: save the motion, take everything out of the world, swap the
// shape and frames, then put back the body, its followers and its joints. The colliders' Shape and
// ShapeInOwner must be up to date before the call.
void PhysicsWorld::Impl::RebuildBody(uint32_t b) {
    BodySlot& s = Bodies[b];
    // Has to be read before BodyFromObject and ObjectFromBody change, as ObjectPose depends on
    // them. The description's pose is used only while there is no rigid body yet.
    btTransform pose = s.Body ? ObjectPose(s) : ToBt(s.Desc.Position, s.Desc.Rotation);
    btVector3 linear = s.Body ? s.Body->getLinearVelocity() : btVector3(0, 0, 0);
    btVector3 angular = s.Body ? s.Body->getAngularVelocity() : btVector3(0, 0, 0);
    RemoveBodyFromWorld(b);

    std::vector<uint32_t> parts;
    for (uint32_t c : s.Colliders)
        if (Colliders[c].Desc.Enabled && InBodyShape(Colliders[c])) parts.push_back(c);

    // The old compound may only go once the body no longer refers to it.
    std::unique_ptr<btCompoundShape> oldCompound = std::move(s.Compound);
    btCollisionShape* shape = nullptr;
    if (parts.size() == 1) {
        // A single part needs no compound: the rigid body takes over the part's frame, offset and
        // rotation included.
        s.BodyFromObject = Colliders[parts[0]].ShapeInOwner;
        shape = Colliders[parts[0]].Shape.get();
    } else {
        btVector3 centre(0, 0, 0);
        // Bullet turns a body about its object's origin, so for a dynamic one that must be the
        // centre of mass. Volumes 1 and 3 at x = 0 and x = 4 give 12 / 4 = 3. Other bodies are not
        // turned by forces and keep their own origin.
        if (s.Desc.Type == BodyType::Dynamic && !parts.empty()) {
            float total = 0.0f;
            for (uint32_t c : parts) {
                float v = Volume(Colliders[c].Desc);
                centre += Colliders[c].ShapeInOwner.getOrigin() * v;
                total += v;
            }
            centre = total > 0 ? centre / total : btVector3(0, 0, 0);
        }
        s.BodyFromObject = btTransform(btQuaternion::getIdentity(), centre);
        // With no parts at all this is an empty compound, so the rigid body still has a shape;
        // ApplyMassProps has a case for it.
        s.Compound = std::make_unique<btCompoundShape>(true, static_cast<int>(parts.size()));
        // Shifts the parts the other way to make up for the moved origin. In the example above
        // they land at x = -3 and x = 1, so in the world nothing moves.
        btTransform toBody(btQuaternion::getIdentity(), -centre);
        for (uint32_t c : parts) s.Compound->addChildShape(toBody * Colliders[c].ShapeInOwner, Colliders[c].Shape.get());
        shape = s.Compound.get();
    }
    s.ObjectFromBody = s.BodyFromObject.inverse();

    if (!s.Body) {
        btRigidBody::btRigidBodyConstructionInfo info(0.0f, nullptr, shape);
        info.m_friction = kFriction;
        s.Body = std::make_unique<btRigidBody>(info);
        // RecordStepVelocities uses this index to find the slot again.
        s.Body->setUserIndex(static_cast<int>(b));
    } else {
        s.Body->setCollisionShape(shape);
    }
    oldCompound.reset();

    btRigidBody* rb = s.Body.get();
    ApplyMassProps(s);
    // The reverse of ObjectPose: with the new frames it yields the saved pose again, so the body's
    // reported position does not jump when its centre of mass shifts.
    btTransform t = pose * s.BodyFromObject;
    rb->setWorldTransform(t);
    // Bullet works out a kinematic body's velocity from the difference between this transform and
    // the world transform. Left at its old value, the rebuild would look like movement.
    rb->setInterpolationWorldTransform(t);
    if (s.Desc.Type == BodyType::Dynamic) {
        rb->setLinearVelocity(linear);
        rb->setAngularVelocity(angular);
    } else {
        rb->setLinearVelocity(btVector3(0, 0, 0));
        rb->setAngularVelocity(btVector3(0, 0, 0));
    }
    rb->setInterpolationLinearVelocity(rb->getLinearVelocity());
    rb->setInterpolationAngularVelocity(rb->getAngularVelocity());
    rb->setDamping(s.Desc.LinearDamping, s.Desc.AngularDamping);
    rb->setSleepingThresholds(SleepLinear, SleepAngular);
    ApplyFactors(s);
    ApplyGravity(s);

    s.HasFollowers = false;
    for (uint32_t c : s.Colliders)
        if (!InBodyShape(Colliders[c])) s.HasFollowers = true;

    if (s.Desc.Enabled) {
        World->addRigidBody(rb, static_cast<int>(BodyGroup(s)), static_cast<int>(BodyMask(s)));
        s.InWorld = true;
        if (s.Desc.Type != BodyType::Static) {
            // The body may have been asleep before the rebuild. It is woken and its sleep timer
            // restarted so that it reacts to its new shape or settings.
            rb->forceActivationState(ACTIVE_TAG);
            rb->setDeactivationTime(0.0f);
        }
    }
    // Comes after the body has its new pose and activation state, since PlaceStandalone reads
    // both.
    for (uint32_t c : s.Colliders)
        if (!InBodyShape(Colliders[c])) PlaceStandalone(c);
    s.FollowersAwake = rb->isActive();
    for (uint32_t j : s.Joints) {
        // The frames must be renewed before SyncJoint puts the constraint back, because
        // ObjectFromBody may have changed. SyncJoint in turn needs the body's InWorld to be
        // settled.
        UpdateJointFrames(j);
        SyncJoint(j);
    }
}

// The object itself is kept, so PlaceStandalone can use it again.
void PhysicsWorld::Impl::RemoveStandalone(uint32_t c) {
    ColliderSlot& cs = Colliders[c];
    if (!cs.InWorld) return;
    World->removeCollisionObject(cs.Object.get());
    cs.InWorld = false;
}

void PhysicsWorld::Impl::PlaceStandalone(uint32_t c) {
    ColliderSlot& cs = Colliders[c];
    // Taken out first so that adding it again below registers the new shape, flags and layer with
    // the broadphase.
    RemoveStandalone(c);
    if (!cs.Object) {
        cs.Object = std::make_unique<btCollisionObject>();
        cs.Object->setFriction(kFriction);
    }
    btCollisionObject* obj = cs.Object.get();
    obj->setCollisionShape(cs.Shape.get());
    const bool staticOwner = cs.Body == kNoSlot || Bodies[cs.Body].Desc.Type == BodyType::Static;
    int flags = staticOwner ? btCollisionObject::CF_STATIC_OBJECT : btCollisionObject::CF_KINEMATIC_OBJECT;
    // Bullet still finds contacts for such an object, which GatherContacts needs for trigger
    // events, but the solver does not push anything with them.
    if (cs.Desc.Trigger) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
    obj->setCollisionFlags(flags);
    obj->setUserIndex(cs.Body == kNoSlot ? -1 : static_cast<int>(cs.Body));
    obj->setWorldTransform(ColliderWorld(cs));
    // A disabled collider leaves here with its object fully set up but outside the world.
    if (!ShouldBeInWorld(cs)) return;
    World->addCollisionObject(obj, static_cast<int>(1u << cs.Desc.Layer),
                              static_cast<int>(Layers.CollisionMask(cs.Desc.Layer)));
    cs.InWorld = true;
    // A follower of a moving body sleeps and wakes with it. One with a static body or none sleeps
    // unless it was moved.
    bool awake = staticOwner ? cs.Moved : Bodies[cs.Body].Body->isActive();
    obj->forceActivationState(awake ? ACTIVE_TAG : ISLAND_SLEEPING);
}

void PhysicsWorld::Impl::SyncFollowers(uint32_t b) {
    BodySlot& s = Bodies[b];
    const btTransform pose = ObjectPose(s);
    const bool awake = s.Body->isActive() || s.Desc.Type == BodyType::Kinematic;
    for (uint32_t c : s.Colliders) {
        ColliderSlot& cs = Colliders[c];
        if (!cs.InWorld) continue;
        cs.Object->setWorldTransform(pose * cs.ShapeInOwner);
        // Must follow the new transform, from which the bounds are computed; Bullet's own pass
        // over all bounds is skipped in this world.
        World->updateSingleAabb(cs.Object.get());
        if (cs.Object->isActive() != awake) cs.Object->forceActivationState(awake ? ACTIVE_TAG : ISLAND_SLEEPING);
    }
    s.FollowersAwake = awake;
}

void PhysicsWorld::Impl::SyncAllFollowers() {
    for (uint32_t b = 0; b < Bodies.size(); ++b) {
        BodySlot& s = Bodies[b];
        if (!s.Alive || !s.InWorld || !s.HasFollowers || s.Desc.Type != BodyType::Dynamic) continue;
        // FollowersAwake buys one more pass after the body falls asleep. That pass moves the
        // followers to the final pose, puts them to sleep and clears the flag, and from then on
        // the body is skipped until it wakes.
        if (s.Body->isActive() || s.FollowersAwake) SyncFollowers(b);
    }
}

void PhysicsWorld::Impl::Refilter(btCollisionObject* object, uint32_t group, uint32_t mask) {
    btBroadphaseProxy* proxy = object->getBroadphaseHandle();
    // An object outside the world has no proxy; it gets its filter when it is next added.
    if (!proxy) return;
    proxy->m_collisionFilterGroup = static_cast<int>(group);
    proxy->m_collisionFilterMask = static_cast<int>(mask);
    // Destroys the proxy and makes a new one from the group and mask just written, so old pairs
    // are dropped and found afresh. The local proxy pointer must not be used after this.
    World->refreshBroadphaseProxy(object);
}

void PhysicsWorld::Impl::RefilterAll() {
    for (BodySlot& s : Bodies)
        if (s.Alive && s.InWorld) Refilter(s.Body.get(), BodyGroup(s), BodyMask(s));
    for (ColliderSlot& c : Colliders)
        if (c.Alive && c.InWorld) Refilter(c.Object.get(), 1u << c.Desc.Layer, Layers.CollisionMask(c.Desc.Layer));
}

void PhysicsWorld::Impl::WakeInBounds(const btVector3& min, const btVector3& max) {
    struct Waker : btBroadphaseAabbCallback {
        bool process(const btBroadphaseProxy* proxy) override {
            btRigidBody* rb = btRigidBody::upcast(static_cast<btCollisionObject*>(proxy->m_clientObject));
            // The upcast gives null for the plain collision objects of triggers, meshes and
            // colliders without a body. Returning true carries the search on to the next object.
            if (rb && !rb->isStaticOrKinematicObject()) rb->activate(true);
            return true;
        }
    } waker;
    Broadphase->aabbTest(min, max, waker);
}

void PhysicsWorld::Impl::SetBounds(btCollisionObject& object, const btVector3& min, const btVector3& max) {
    // Bounds grow by the contact breaking distance on each side, so pairs are found slightly
    // before they touch. At 0.02 a box 1 m wide is entered as 1.04 m.
    const btVector3 pad(gContactBreakingThreshold, gContactBreakingThreshold, gContactBreakingThreshold);
    const btVector3 lo = min - pad, hi = max + pad;
    // Bullet takes a huge moving object out of the simulation with a warning; let it do so itself.
    if (!object.isStaticObject() && (hi - lo).length2() >= btScalar(1e12)) {
        World->updateSingleAabb(&object);
        return;
    }
    Broadphase->setAabb(object.getBroadphaseHandle(), lo, hi, Dispatcher.get());
}

void PhysicsWorld::Impl::RecordStepVelocities() {
    const auto& bodies = World->NonStaticBodies();
    // Must run before the solver changes the velocities, or ContactVelocity would report speeds
    // from after the impact. Static bodies are not in this list and need no entry, as
    // ContactVelocity gives zero for them.
    for (int i = 0; i < bodies.size(); ++i) Bodies[bodies[i]->getUserIndex()].StepVelocity = bodies[i]->getLinearVelocity();
}

}  // namespace engine
