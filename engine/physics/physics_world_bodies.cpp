// Bodies: placement of rigid bodies and their colliders in the Bullet world, and the body interface.

#include <algorithm>
#include <cmath>

#include "engine/physics/physics_world_impl.h"

namespace engine {

using bt::FromBt;
using bt::ToBt;

namespace {

// Bullet multiplies the two frictions of a contact; this gives the usual 0.6 between two objects.
constexpr float kFriction = 0.7746f;

float Volume(const ColliderDesc& d) {
    switch (d.Shape) {
        case ShapeType::Box: return std::abs(d.Size.x * d.Size.y * d.Size.z);
        case ShapeType::Sphere: return 4.0f / 3.0f * kPi * d.Radius * d.Radius * d.Radius;
        case ShapeType::Capsule: {
            float cylinder = std::max(0.0f, d.Height - 2.0f * d.Radius);
            return kPi * d.Radius * d.Radius * cylinder + 4.0f / 3.0f * kPi * d.Radius * d.Radius * d.Radius;
        }
        case ShapeType::Mesh: return 0.0f;
    }
    return 0.0f;
}

btVector3 Factor(AxisFlags frozen) { return {frozen.X ? 0.0f : 1.0f, frozen.Y ? 0.0f : 1.0f, frozen.Z ? 0.0f : 1.0f}; }

bool IsFinite(const Vector3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

void CheckPose(const Vector3& position, const Quaternion& rotation, const char* what) {
    if (!IsFinite(position) || !std::isfinite(rotation.x) || !std::isfinite(rotation.y) || !std::isfinite(rotation.z) ||
        !std::isfinite(rotation.w))
        throw PhysicsError(std::string("physics: ") + what + " was given a pose that is not finite");
}

}  // namespace

// --- placement ----------------------------------------------------------------------------------------

btTransform PhysicsWorld::Impl::ColliderWorld(const ColliderSlot& c) const {
    if (c.Body == kNoSlot) return c.ShapeInOwner;
    return ObjectPose(Bodies[c.Body]) * c.ShapeInOwner;
}

bool PhysicsWorld::Impl::InBodyShape(const ColliderSlot& c) const {
    return c.Body != kNoSlot && !c.Desc.Trigger && c.Desc.Shape != ShapeType::Mesh;
}

bool PhysicsWorld::Impl::ShouldBeInWorld(const ColliderSlot& c) const {
    return c.Desc.Enabled && (c.Body == kNoSlot || Bodies[c.Body].Desc.Enabled);
}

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

void PhysicsWorld::Impl::ApplyMassProps(BodySlot& s) {
    btRigidBody* rb = s.Body.get();
    int flags = rb->getCollisionFlags() & ~(btCollisionObject::CF_STATIC_OBJECT | btCollisionObject::CF_KINEMATIC_OBJECT);
    if (s.Desc.Type != BodyType::Dynamic) {
        rb->setMassProps(0.0f, btVector3(0, 0, 0));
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
            for (int i = 0; i < n; ++i) total += Volume(Colliders[compound->getChildShape(i)->getUserIndex()].Desc);
            btMatrix3x3 sum(0, 0, 0, 0, 0, 0, 0, 0, 0);
            for (int i = 0; i < n; ++i) {
                const btCollisionShape* child = compound->getChildShape(i);
                float share = total > 0 ? Volume(Colliders[child->getUserIndex()].Desc) / total : 1.0f / n;
                float m = mass * share;
                btVector3 local;
                child->calculateLocalInertia(m, local);
                const btTransform& t = compound->getChildTransform(i);
                btMatrix3x3 rotated = t.getBasis().scaled(local) * t.getBasis().transpose();
                const btVector3& d = t.getOrigin();
                btMatrix3x3 shift(d.dot(d) - d.x() * d.x(), -d.x() * d.y(), -d.x() * d.z(),  //
                                  -d.y() * d.x(), d.dot(d) - d.y() * d.y(), -d.y() * d.z(),  //
                                  -d.z() * d.x(), -d.z() * d.y(), d.dot(d) - d.z() * d.z());
                for (int r = 0; r < 3; ++r) sum[r] += rotated[r] + shift[r] * m;
            }
            inertia = btVector3(sum[0][0], sum[1][1], sum[2][2]);
        }
    } else {
        shape->calculateLocalInertia(mass, inertia);
    }
    const AxisFlags& frozen = s.Desc.FreezeRotation;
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
        rb->setGravity(GravityValue);
    } else {
        rb->setFlags(rb->getFlags() | BT_DISABLE_WORLD_GRAVITY);
        rb->setGravity(btVector3(0, 0, 0));
    }
}

void PhysicsWorld::Impl::RemoveBodyFromWorld(uint32_t b) {
    BodySlot& s = Bodies[b];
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

void PhysicsWorld::Impl::RebuildBody(uint32_t b) {
    BodySlot& s = Bodies[b];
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
        s.BodyFromObject = Colliders[parts[0]].ShapeInOwner;
        shape = Colliders[parts[0]].Shape.get();
    } else {
        btVector3 centre(0, 0, 0);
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
        s.Compound = std::make_unique<btCompoundShape>(true, static_cast<int>(parts.size()));
        btTransform toBody(btQuaternion::getIdentity(), -centre);
        for (uint32_t c : parts) s.Compound->addChildShape(toBody * Colliders[c].ShapeInOwner, Colliders[c].Shape.get());
        shape = s.Compound.get();
    }
    s.ObjectFromBody = s.BodyFromObject.inverse();

    if (!s.Body) {
        btRigidBody::btRigidBodyConstructionInfo info(0.0f, nullptr, shape);
        info.m_friction = kFriction;
        s.Body = std::make_unique<btRigidBody>(info);
        s.Body->setUserIndex(static_cast<int>(b));
    } else {
        s.Body->setCollisionShape(shape);
    }
    oldCompound.reset();

    btRigidBody* rb = s.Body.get();
    ApplyMassProps(s);
    btTransform t = pose * s.BodyFromObject;
    rb->setWorldTransform(t);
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
            rb->forceActivationState(ACTIVE_TAG);
            rb->setDeactivationTime(0.0f);
        }
    }
    for (uint32_t c : s.Colliders)
        if (!InBodyShape(Colliders[c])) PlaceStandalone(c);
    s.FollowersAwake = rb->isActive();
    for (uint32_t j : s.Joints) {
        UpdateJointFrames(j);
        SyncJoint(j);
    }
}

void PhysicsWorld::Impl::RemoveStandalone(uint32_t c) {
    ColliderSlot& cs = Colliders[c];
    if (!cs.InWorld) return;
    World->removeCollisionObject(cs.Object.get());
    cs.InWorld = false;
}

void PhysicsWorld::Impl::PlaceStandalone(uint32_t c) {
    ColliderSlot& cs = Colliders[c];
    RemoveStandalone(c);
    if (!cs.Object) {
        cs.Object = std::make_unique<btCollisionObject>();
        cs.Object->setFriction(kFriction);
    }
    btCollisionObject* obj = cs.Object.get();
    obj->setCollisionShape(cs.Shape.get());
    const bool staticOwner = cs.Body == kNoSlot || Bodies[cs.Body].Desc.Type == BodyType::Static;
    int flags = staticOwner ? btCollisionObject::CF_STATIC_OBJECT : btCollisionObject::CF_KINEMATIC_OBJECT;
    if (cs.Desc.Trigger) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
    obj->setCollisionFlags(flags);
    obj->setUserIndex(cs.Body == kNoSlot ? -1 : static_cast<int>(cs.Body));
    obj->setWorldTransform(ColliderWorld(cs));
    if (!ShouldBeInWorld(cs)) return;
    World->addCollisionObject(obj, static_cast<int>(1u << cs.Desc.Layer),
                              static_cast<int>(Layers.CollisionMask(cs.Desc.Layer)));
    cs.InWorld = true;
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
        World->updateSingleAabb(cs.Object.get());
        if (cs.Object->isActive() != awake) cs.Object->forceActivationState(awake ? ACTIVE_TAG : ISLAND_SLEEPING);
    }
    s.FollowersAwake = awake;
}

void PhysicsWorld::Impl::SyncAllFollowers() {
    for (uint32_t b = 0; b < Bodies.size(); ++b) {
        BodySlot& s = Bodies[b];
        if (!s.Alive || !s.InWorld || !s.HasFollowers || s.Desc.Type != BodyType::Dynamic) continue;
        if (s.Body->isActive() || s.FollowersAwake) SyncFollowers(b);
    }
}

void PhysicsWorld::Impl::Refilter(btCollisionObject* object, uint32_t group, uint32_t mask) {
    btBroadphaseProxy* proxy = object->getBroadphaseHandle();
    if (!proxy) return;
    proxy->m_collisionFilterGroup = static_cast<int>(group);
    proxy->m_collisionFilterMask = static_cast<int>(mask);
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
            if (rb && !rb->isStaticOrKinematicObject()) rb->activate(true);
            return true;
        }
    } waker;
    Broadphase->aabbTest(min, max, waker);
}

void PhysicsWorld::Impl::RecordStepVelocities() {
    const auto& bodies = World->NonStaticBodies();
    for (int i = 0; i < bodies.size(); ++i) Bodies[bodies[i]->getUserIndex()].StepVelocity = bodies[i]->getLinearVelocity();
}

// --- bodies -------------------------------------------------------------------------------------------

BodyHandle PhysicsWorld::CreateBody(const BodyDesc& desc) {
    Impl& w = *m_Impl;
    CheckPose(desc.Position, desc.Rotation, "CreateBody");
    if (desc.Type == BodyType::Dynamic && !(desc.Mass > 0.0f && std::isfinite(desc.Mass)))
        throw PhysicsError("physics: a dynamic body needs a mass above 0, not " + std::to_string(desc.Mass));
    uint32_t slot;
    if (!w.FreeBodies.empty()) {
        slot = w.FreeBodies.back();
        w.FreeBodies.pop_back();
    } else {
        slot = static_cast<uint32_t>(w.Bodies.size());
        w.Bodies.emplace_back();
    }
    BodySlot& s = w.Bodies[slot];
    s.Alive = true;
    if (++s.Generation == 0) s.Generation = 1;
    s.Desc = desc;
    s.Desc.Rotation = desc.Rotation.Normalized();
    w.RebuildBody(slot);
    return {slot, s.Generation};
}

void PhysicsWorld::DestroyBody(BodyHandle body) {
    Impl& w = *m_Impl;
    uint32_t b = w.BodySlotOf(body);
    if (b == kNoSlot) return;
    BodySlot& s = w.Bodies[b];
    while (!s.Joints.empty()) w.DestroyJointSlot(s.Joints.back());
    const btTransform pose = w.ObjectPose(s);
    btVector3 min, max;
    s.Body->getAabb(min, max);
    const bool wasInWorld = s.InWorld;
    w.RemoveBodyFromWorld(b);
    std::vector<uint32_t> colliders = std::move(s.Colliders);
    s.Colliders.clear();
    s.Body.reset();
    s.Compound.reset();
    s.Alive = false;
    w.FreeBodies.push_back(b);
    // The colliders stay behind as static colliders where they were.
    for (uint32_t c : colliders) {
        ColliderSlot& cs = w.Colliders[c];
        btTransform local = pose * bt::ToBt(cs.Desc.LocalPosition, cs.Desc.LocalRotation);
        cs.Desc.LocalPosition = FromBt(local.getOrigin());
        cs.Desc.LocalRotation = FromBt(local.getRotation());
        cs.ShapeInOwner = pose * cs.ShapeInOwner;
        cs.Body = kNoSlot;
        w.PlaceStandalone(c);
    }
    if (wasInWorld) w.WakeInBounds(min, max);
}

bool PhysicsWorld::IsAlive(BodyHandle body) const { return m_Impl->BodySlotOf(body) != kNoSlot; }

BodyType PhysicsWorld::GetBodyType(BodyHandle body) const { return m_Impl->BodyAt(body).Desc.Type; }

void PhysicsWorld::SetBodyType(BodyHandle body, BodyType type) {
    Impl& w = *m_Impl;
    BodySlot& s = w.BodyAt(body);
    if (s.Desc.Type == type) return;
    if (type == BodyType::Dynamic) {
        for (uint32_t c : s.Colliders)
            if (w.Colliders[c].Desc.Shape == ShapeType::Mesh && !w.Colliders[c].Desc.Trigger)
                throw PhysicsError("physics: a body with a mesh collider cannot be dynamic");
        if (!(s.Desc.Mass > 0.0f)) s.Desc.Mass = 1.0f;
    }
    s.Desc.Type = type;
    w.RebuildBody(body.Index);
}

void PhysicsWorld::SetKinematic(BodyHandle body, bool kinematic) {
    SetBodyType(body, kinematic ? BodyType::Kinematic : BodyType::Dynamic);
}

bool PhysicsWorld::IsKinematic(BodyHandle body) const { return m_Impl->BodyAt(body).Desc.Type == BodyType::Kinematic; }

void PhysicsWorld::SetMass(BodyHandle body, float mass) {
    Impl& w = *m_Impl;
    BodySlot& s = w.BodyAt(body);
    if (!(mass > 0.0f && std::isfinite(mass))) throw PhysicsError("physics: mass must be above 0");
    s.Desc.Mass = mass;
    if (s.Desc.Type == BodyType::Dynamic) w.ApplyMassProps(s);
}

float PhysicsWorld::GetMass(BodyHandle body) const { return m_Impl->BodyAt(body).Desc.Mass; }

Vector3 PhysicsWorld::GetPosition(BodyHandle body) const {
    const Impl& w = *m_Impl;
    return FromBt(w.ObjectPose(w.BodyAt(body)).getOrigin());
}

Quaternion PhysicsWorld::GetRotation(BodyHandle body) const {
    const Impl& w = *m_Impl;
    return FromBt(w.ObjectPose(w.BodyAt(body)).getRotation());
}

void PhysicsWorld::GetPose(BodyHandle body, Vector3& position, Quaternion& rotation) const {
    const Impl& w = *m_Impl;
    const btTransform pose = w.ObjectPose(w.BodyAt(body));
    position = FromBt(pose.getOrigin());
    rotation = FromBt(pose.getRotation());
}

void PhysicsWorld::SetPose(BodyHandle body, const Vector3& position, const Quaternion& rotation) {
    Impl& w = *m_Impl;
    BodySlot& s = w.BodyAt(body);
    CheckPose(position, rotation, "SetPose");
    btRigidBody* rb = s.Body.get();
    btVector3 oldMin, oldMax;
    rb->getAabb(oldMin, oldMax);
    btTransform t = ToBt(position, rotation.Normalized()) * s.BodyFromObject;
    rb->setWorldTransform(t);
    rb->setInterpolationWorldTransform(t);
    if (s.Desc.Type == BodyType::Kinematic) {
        rb->setLinearVelocity(btVector3(0, 0, 0));
        rb->setAngularVelocity(btVector3(0, 0, 0));
    }
    if (s.Desc.Type != BodyType::Static) rb->activate(true);
    if (s.InWorld) {
        w.World->updateSingleAabb(rb);
        // Whatever slept against the old or new place must notice the jump.
        btVector3 newMin, newMax;
        rb->getAabb(newMin, newMax);
        // A dynamic body that only shifted within reach of its old bounds is awake and wakes whatever
        // it touches through the step's islands; a jump or a static move must wake sleepers itself.
        if (s.Desc.Type != BodyType::Dynamic || !TestAabbAgainstAabb2(oldMin, oldMax, newMin, newMax)) {
            w.WakeInBounds(oldMin, oldMax);
            w.WakeInBounds(newMin, newMax);
        }
    }
    w.SyncFollowers(body.Index);
}

void PhysicsWorld::SetPosition(BodyHandle body, const Vector3& position) { SetPose(body, position, GetRotation(body)); }

void PhysicsWorld::SetRotation(BodyHandle body, const Quaternion& rotation) { SetPose(body, GetPosition(body), rotation); }

void PhysicsWorld::MoveKinematic(BodyHandle body, const Vector3& position, const Quaternion& rotation) {
    Impl& w = *m_Impl;
    BodySlot& s = w.BodyAt(body);
    if (s.Desc.Type != BodyType::Kinematic) {
        SetPose(body, position, rotation);
        return;
    }
    CheckPose(position, rotation, "MoveKinematic");
    btRigidBody* rb = s.Body.get();
    // Only the current transform moves: Bullet derives the velocity from the last step's pose.
    rb->setWorldTransform(ToBt(position, rotation.Normalized()) * s.BodyFromObject);
    rb->activate(true);
    if (s.InWorld) w.World->updateSingleAabb(rb);
    w.SyncFollowers(body.Index);
}

Vector3 PhysicsWorld::GetLinearVelocity(BodyHandle body) const {
    return FromBt(m_Impl->BodyAt(body).Body->getLinearVelocity());
}

void PhysicsWorld::SetLinearVelocity(BodyHandle body, const Vector3& velocity) {
    BodySlot& s = m_Impl->BodyAt(body);
    if (s.Desc.Type != BodyType::Dynamic) return;
    btRigidBody* rb = s.Body.get();
    btVector3 v = ToBt(velocity) * rb->getLinearFactor();
    rb->setLinearVelocity(v);
    if (!v.fuzzyZero()) rb->activate(true);
}

Vector3 PhysicsWorld::GetAngularVelocity(BodyHandle body) const {
    return FromBt(m_Impl->BodyAt(body).Body->getAngularVelocity());
}

void PhysicsWorld::SetAngularVelocity(BodyHandle body, const Vector3& velocity) {
    BodySlot& s = m_Impl->BodyAt(body);
    if (s.Desc.Type != BodyType::Dynamic) return;
    btRigidBody* rb = s.Body.get();
    btVector3 v = ToBt(velocity) * rb->getAngularFactor();
    rb->setAngularVelocity(v);
    if (!v.fuzzyZero()) rb->activate(true);
}

void PhysicsWorld::SetUseGravity(BodyHandle body, bool useGravity) {
    BodySlot& s = m_Impl->BodyAt(body);
    if (s.Desc.UseGravity == useGravity) return;
    s.Desc.UseGravity = useGravity;
    m_Impl->ApplyGravity(s);
    if (s.Desc.Type == BodyType::Dynamic) s.Body->activate(true);
}

bool PhysicsWorld::GetUseGravity(BodyHandle body) const { return m_Impl->BodyAt(body).Desc.UseGravity; }

void PhysicsWorld::SetFreezeRotation(BodyHandle body, AxisFlags axes) {
    Impl& w = *m_Impl;
    BodySlot& s = w.BodyAt(body);
    if (s.Desc.FreezeRotation == axes) return;
    s.Desc.FreezeRotation = axes;
    w.ApplyMassProps(s);
    w.ApplyFactors(s);
}

AxisFlags PhysicsWorld::GetFreezeRotation(BodyHandle body) const { return m_Impl->BodyAt(body).Desc.FreezeRotation; }

void PhysicsWorld::SetFreezePosition(BodyHandle body, AxisFlags axes) {
    Impl& w = *m_Impl;
    BodySlot& s = w.BodyAt(body);
    s.Desc.FreezePosition = axes;
    w.ApplyFactors(s);
}

void PhysicsWorld::SetDamping(BodyHandle body, float linear, float angular) {
    BodySlot& s = m_Impl->BodyAt(body);
    s.Desc.LinearDamping = std::clamp(linear, 0.0f, 1.0f);
    s.Desc.AngularDamping = std::clamp(angular, 0.0f, 1.0f);
    s.Body->setDamping(s.Desc.LinearDamping, s.Desc.AngularDamping);
}

void PhysicsWorld::AddForce(BodyHandle body, const Vector3& force, ForceMode mode) {
    BodySlot& s = m_Impl->BodyAt(body);
    if (s.Desc.Type != BodyType::Dynamic || !s.InWorld) return;
    btRigidBody* rb = s.Body.get();
    btVector3 f = ToBt(force);
    switch (mode) {
        case ForceMode::Force: rb->applyCentralForce(f); break;
        case ForceMode::Acceleration: rb->applyCentralForce(f * s.Desc.Mass); break;
        case ForceMode::Impulse: rb->applyCentralImpulse(f); break;
        case ForceMode::VelocityChange: rb->setLinearVelocity(rb->getLinearVelocity() + f * rb->getLinearFactor()); break;
    }
    if (!f.fuzzyZero()) rb->activate(true);
}

void PhysicsWorld::AddTorque(BodyHandle body, const Vector3& torque, ForceMode mode) {
    BodySlot& s = m_Impl->BodyAt(body);
    if (s.Desc.Type != BodyType::Dynamic || !s.InWorld) return;
    btRigidBody* rb = s.Body.get();
    btVector3 t = ToBt(torque);
    switch (mode) {
        case ForceMode::Force: rb->applyTorque(t); break;
        case ForceMode::Acceleration: {
            // Torque that gives this angular acceleration: world inertia × acceleration.
            const btMatrix3x3& inverse = rb->getInvInertiaTensorWorld();
            if (inverse.determinant() != 0.0f) rb->applyTorque(inverse.inverse() * t);
            break;
        }
        case ForceMode::Impulse: rb->applyTorqueImpulse(t); break;
        case ForceMode::VelocityChange: rb->setAngularVelocity(rb->getAngularVelocity() + t * rb->getAngularFactor()); break;
    }
    if (!t.fuzzyZero()) rb->activate(true);
}

void PhysicsWorld::WakeUp(BodyHandle body) {
    BodySlot& s = m_Impl->BodyAt(body);
    if (s.Desc.Type != BodyType::Static) s.Body->activate(true);
}

bool PhysicsWorld::IsSleeping(BodyHandle body) const {
    const BodySlot& s = m_Impl->BodyAt(body);
    return s.Desc.Type != BodyType::Static && !s.Body->isActive();
}

void PhysicsWorld::SetBodyEnabled(BodyHandle body, bool enabled) {
    Impl& w = *m_Impl;
    BodySlot& s = w.BodyAt(body);
    if (s.Desc.Enabled == enabled) return;
    s.Desc.Enabled = enabled;
    if (!enabled) {
        for (uint32_t c : s.Colliders) w.ForgetPairs(c, true);
        btVector3 min, max;
        s.Body->getAabb(min, max);
        w.RemoveBodyFromWorld(body.Index);
        w.WakeInBounds(min, max);
    } else {
        w.RebuildBody(body.Index);
    }
}

bool PhysicsWorld::IsBodyEnabled(BodyHandle body) const { return m_Impl->BodyAt(body).Desc.Enabled; }

void PhysicsWorld::SetBodyUserData(BodyHandle body, void* userData) { m_Impl->BodyAt(body).Desc.UserData = userData; }

void* PhysicsWorld::GetBodyUserData(BodyHandle body) const { return m_Impl->BodyAt(body).Desc.UserData; }

std::vector<ColliderHandle> PhysicsWorld::GetBodyColliders(BodyHandle body) const {
    const BodySlot& s = m_Impl->BodyAt(body);
    std::vector<ColliderHandle> out;
    out.reserve(s.Colliders.size());
    for (uint32_t c : s.Colliders) out.push_back(m_Impl->ColliderHandleOf(c));
    return out;
}

}  // namespace engine
