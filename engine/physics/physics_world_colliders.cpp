// Colliders: shapes, placement changes and the collider interface.

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/physics/physics_world_impl.h"

namespace engine {

using bt::FromBt;
using bt::ToBt;

namespace {

// Bullet's default box margin; thin boxes get a smaller one so the margin never exceeds them.
constexpr float kBoxMargin = 0.04f;

bool Finite(const Vector3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// Throws on the first bad value. CreateCollider and ReshapeCollider call it before changing
// anything, so a refused description has no effect. Sizes are tested as "not above 0", which also
// catches NaN, and the finite test catches infinity. Only the fields the chosen shape uses are
// checked.
void Validate(const ColliderDesc& d) {
    if (d.Layer < 0 || d.Layer >= kPhysicsLayerCount)
        throw PhysicsError("physics: collider layer " + std::to_string(d.Layer) + " is outside 0..31");
    if (!Finite(d.Center) || !Finite(d.LocalPosition))
        throw PhysicsError("physics: collider centre or position is not finite");
    switch (d.Shape) {
        case ShapeType::Box:
            if (!(d.Size.x > 0 && d.Size.y > 0 && d.Size.z > 0) || !Finite(d.Size))
                throw PhysicsError("physics: box size must be above 0 on every axis");
            break;
        case ShapeType::Sphere:
        case ShapeType::Capsule:
            if (!(d.Radius > 0) || !std::isfinite(d.Radius))
                throw PhysicsError("physics: sphere or capsule radius must be above 0");
            // Only finiteness is required: a height shorter than the two caps is accepted here and
            // handled in BuildShape.
            if (d.Shape == ShapeType::Capsule && !std::isfinite(d.Height))
                throw PhysicsError("physics: capsule height is not finite");
            break;
        case ShapeType::Mesh: {
            // Three indices make a triangle, so 6 indices pass as two triangles and 7 are refused.
            if (!d.Mesh || d.Mesh->Indices.empty() || d.Mesh->Indices.size() % 3 != 0)
                throw PhysicsError("physics: a mesh collider needs whole triangles");
            // Bullet reads vertices through raw pointers without checking the index, so an index
            // past the end would read foreign memory.
            for (uint32_t i : d.Mesh->Indices)
                if (i >= d.Mesh->Vertices.size())
                    throw PhysicsError("physics: mesh index " + std::to_string(i) + " is past its " +
                                       std::to_string(d.Mesh->Vertices.size()) + " vertices");
            break;
        }
    }
}

// Center is applied inside the collider's own rotated frame. At position (1, 0, 0), turned 180°
// about Y, a Center of (0, 0, 2) puts the shape at (1, 0, -2).
btTransform ShapeFrame(const ColliderDesc& d) {
    return ToBt(d.LocalPosition, d.LocalRotation) * btTransform(btQuaternion::getIdentity(), ToBt(d.Center));
}

}  // namespace

// Fills in Shape, MeshArray and ShapeInOwner from the description but puts nothing in the world;
// the caller must follow with RebuildBody or PlaceStandalone. The description must have passed
// Validate. Any shape still held by the slot is freed here, so ReshapeCollider moves the old one
// out first.
void PhysicsWorld::Impl::BuildShape(uint32_t c) {
    ColliderSlot& cs = Colliders[c];
    const ColliderDesc& d = cs.Desc;
    std::unique_ptr<btCollisionShape> shape;
    std::unique_ptr<btTriangleIndexVertexArray> array;
    switch (d.Shape) {
        case ShapeType::Box: {
            btVector3 half = ToBt(d.Size) * 0.5f;
            auto box = std::make_unique<btBoxShape>(half);
            // A box 0.1 thick has a half extent of 0.05 and gets a margin of 0.025; one 1 m on
            // every side keeps 0.04. Bullet takes the margin out of the box's inside, so its outer
            // size stays the same.
            box->setMargin(std::min(kBoxMargin, half[half.minAxis()] * 0.5f));
            shape = std::move(box);
            break;
        }
        case ShapeType::Sphere: shape = std::make_unique<btSphereShape>(d.Radius); break;
        // Height counts the round caps: height 2 with radius 0.5 leaves a straight part of 1.
        // Height 0.8 with the same radius would give -0.2, which is raised to 0, so the capsule
        // acts as a sphere.
        case ShapeType::Capsule: {
            // Bullet's capsule height is the straight part only.
            float cylinder = std::max(0.0f, d.Height - 2.0f * d.Radius);
            switch (d.CapsuleAxis) {
                case Axis::X: shape = std::make_unique<btCapsuleShapeX>(d.Radius, cylinder); break;
                case Axis::Y: shape = std::make_unique<btCapsuleShape>(d.Radius, cylinder); break;
                case Axis::Z: shape = std::make_unique<btCapsuleShapeZ>(d.Radius, cylinder); break;
            }
            break;
        }
        // Bullet does not copy the mesh: it keeps pointers into the Indices and Vertices buffers.
        // They must neither move nor be freed while this shape exists.
        case ShapeType::Mesh: {
            btIndexedMesh part;
            part.m_numTriangles = static_cast<int>(d.Mesh->Indices.size() / 3);
            part.m_triangleIndexBase = reinterpret_cast<const unsigned char*>(d.Mesh->Indices.data());
            // Strides are in bytes: three 32-bit indices take 12 bytes per triangle, matching
            // PHY_INTEGER below.
            part.m_triangleIndexStride = 3 * sizeof(uint32_t);
            part.m_numVertices = static_cast<int>(d.Mesh->Vertices.size());
            part.m_vertexBase = reinterpret_cast<const unsigned char*>(d.Mesh->Vertices.data());
            part.m_vertexStride = sizeof(Vector3);
            part.m_indexType = PHY_INTEGER;
            part.m_vertexType = PHY_FLOAT;
            array = std::make_unique<btTriangleIndexVertexArray>();
            array->addIndexedMesh(part, PHY_INTEGER);
            // The tree shape keeps a pointer to the array, which is why the slot stores the array
            // next to the shape.
            shape = std::make_unique<btBvhTriangleMeshShape>(array.get(), true);
            break;
        }
    }
    // The shape carries its slot number, so a solid collider can be told from the others in its
    // body's compound, where they share one collision object.
    shape->setUserIndex(static_cast<int>(c));
    cs.Shape = std::move(shape);
    cs.MeshArray = std::move(array);
    cs.ShapeInOwner = ShapeFrame(d);
}

// Works from the shape and the present pose rather than from the broadphase, so it also answers
// for a collider that is not in the world.
void PhysicsWorld::Impl::ColliderBounds(const ColliderSlot& c, btVector3& min, btVector3& max) const {
    c.Shape->getAabb(ColliderWorld(c), min, max);
}

// Replaces a collider's shape or pose; the old shape stays alive until nothing refers to it.
void PhysicsWorld::Impl::ReshapeCollider(uint32_t c, const ColliderDesc& desc) {
    ColliderSlot& cs = Colliders[c];
    Validate(desc);
    // Decided from the old description, since it says where the old shape is in use now: inside
    // the body's compound or on the collider's own object.
    const bool solid = InBodyShape(cs) && cs.Desc.Enabled;
    if (solid)
        RemoveBodyFromWorld(cs.Body);
    else
        RemoveStandalone(c);
    // Held in locals until the method returns. BuildShape would otherwise free the old shape while
    // the compound or collision object still points to it; the rebuild or placement below replaces
    // those pointers first.
    std::unique_ptr<btCollisionShape> oldShape = std::move(cs.Shape);
    std::unique_ptr<btTriangleIndexVertexArray> oldArray = std::move(cs.MeshArray);
    cs.Desc = desc;
    cs.Desc.LocalRotation = desc.LocalRotation.Normalized();
    BuildShape(c);
    if (cs.Body != kNoSlot && InBodyShape(cs))
        RebuildBody(cs.Body);
    else
        PlaceStandalone(c);
}

// All checks, including the body handle, come before TakeSlot, so a throw leaves no half-made
// collider. The shape is built next, and the collider joins the body's list before the body is
// rebuilt.
ColliderHandle PhysicsWorld::CreateCollider(const ColliderDesc& desc, BodyHandle body) {
    Impl& w = *m_Impl;
    Validate(desc);
    uint32_t owner = kNoSlot;
    if (!body.IsNull()) {
        BodySlot& s = w.BodyAt(body);
        // A mesh is accepted on a dynamic body only as a trigger; SetBodyType and SetTrigger guard
        // the same rule from their sides.
        if (desc.Shape == ShapeType::Mesh && !desc.Trigger && s.Desc.Type == BodyType::Dynamic)
            throw PhysicsError("physics: a mesh collider cannot belong to a dynamic body");
        owner = body.Index;
    }
    const uint32_t slot = TakeSlot(w.Colliders, w.FreeColliders);
    ColliderSlot& cs = w.Colliders[slot];
    cs.Desc = desc;
    cs.Desc.LocalRotation = desc.LocalRotation.Normalized();
    cs.Body = owner;
    cs.Moved = false;
    w.BuildShape(slot);
    if (owner != kNoSlot) {
        BodySlot& s = w.Bodies[owner];
        s.Colliders.push_back(slot);
        if (w.InBodyShape(cs)) {
            w.RebuildBody(owner);
        } else {
            // A collider outside the body's shape needs its own object, and the flag marks that
            // this body now has such colliders to carry along.
            s.HasFollowers = true;
            w.PlaceStandalone(slot);
        }
    } else {
        w.PlaceStandalone(slot);
    }
    return {slot, cs.Generation};
}

void PhysicsWorld::DestroyCollider(ColliderHandle collider) {
    Impl& w = *m_Impl;
    if (!IsAlive(collider)) return;
    const uint32_t c = collider.Index;
    ColliderSlot& cs = w.Colliders[c];
    // Pairs, bounds and the wake decision all depend on the slot's description and shape, so they
    // are dealt with before anything is cleared.
    w.ForgetPairs(c, false);
    const bool solidInWorld = !cs.Desc.Trigger && w.ShouldBeInWorld(cs);
    btVector3 min, max;
    w.ColliderBounds(cs, min, max);
    w.RemoveStandalone(c);
    if (cs.Body != kNoSlot) {
        BodySlot& s = w.Bodies[cs.Body];
        s.Colliders.erase(std::find(s.Colliders.begin(), s.Colliders.end(), c));
        // The collider has left the list but its shape is still alive, because the body's old
        // compound points to it until the rebuild is done. Resetting the shape earlier would leave
        // that pointer dangling.
        if (w.InBodyShape(cs) && cs.Desc.Enabled) w.RebuildBody(cs.Body);
    }
    cs.Object.reset();
    cs.Shape.reset();
    cs.MeshArray.reset();
    cs.Desc = ColliderDesc{};
    cs.Body = kNoSlot;
    cs.Alive = false;
    w.FreeColliders.push_back(c);
    // Bodies asleep on a solid collider must wake to fall; a trigger held nothing up, so its
    // removal wakes nobody.
    if (solidInWorld) w.WakeInBounds(min, max);
}

bool PhysicsWorld::IsAlive(ColliderHandle collider) const {
    const Impl& w = *m_Impl;
    // Generation 0 marks a null handle. The index is tested before the slot is read, and the
    // generation rejects a handle whose slot was given to a newer collider.
    return collider.Generation != 0 && collider.Index < w.Colliders.size() && w.Colliders[collider.Index].Alive &&
           w.Colliders[collider.Index].Generation == collider.Generation;
}

const ColliderDesc& PhysicsWorld::GetColliderDesc(ColliderHandle collider) const { return m_Impl->ColliderAt(collider).Desc; }

void PhysicsWorld::SetColliderEnabled(ColliderHandle collider, bool enabled) {
    Impl& w = *m_Impl;
    ColliderSlot& cs = w.ColliderAt(collider);
    if (cs.Desc.Enabled == enabled) return;
    const uint32_t c = collider.Index;
    btVector3 min, max;
    w.ColliderBounds(cs, min, max);
    // Must be asked before Enabled changes, since it concerns whether the collider was holding
    // anything up until now.
    const bool wake = !enabled && !cs.Desc.Trigger && w.ShouldBeInWorld(cs);
    if (!enabled) w.ForgetPairs(c, true);
    cs.Desc.Enabled = enabled;
    if (w.InBodyShape(cs))
        w.RebuildBody(cs.Body);
    else
        w.PlaceStandalone(c);
    if (wake) w.WakeInBounds(min, max);
}

// Switching moves the collider between the body's compound and an object of its own. Pairs are
// forgotten first because contacts made as a solid mean something else than overlaps of a trigger.
void PhysicsWorld::SetTrigger(ColliderHandle collider, bool trigger) {
    Impl& w = *m_Impl;
    ColliderSlot& cs = w.ColliderAt(collider);
    if (cs.Desc.Trigger == trigger) return;
    if (!trigger && cs.Desc.Shape == ShapeType::Mesh && cs.Body != kNoSlot &&
        w.Bodies[cs.Body].Desc.Type == BodyType::Dynamic)
        throw PhysicsError("physics: a mesh collider cannot be solid on a dynamic body");
    const uint32_t c = collider.Index;
    w.ForgetPairs(c, true);
    const bool wasSolid = w.InBodyShape(cs);
    cs.Desc.Trigger = trigger;
    // Membership is checked both before and after the switch, since the body must be rebuilt when
    // the collider leaves its shape as well as when it enters.
    if (cs.Body != kNoSlot && (wasSolid || w.InBodyShape(cs)))
        w.RebuildBody(cs.Body);
    else
        w.PlaceStandalone(c);
    if (trigger) {
        // What rested on it must fall through now.
        btVector3 min, max;
        w.ColliderBounds(cs, min, max);
        w.WakeInBounds(min, max);
    }
}

bool PhysicsWorld::IsTrigger(ColliderHandle collider) const { return m_Impl->ColliderAt(collider).Desc.Trigger; }

void PhysicsWorld::SetColliderLayer(ColliderHandle collider, int layer) {
    Impl& w = *m_Impl;
    ColliderSlot& cs = w.ColliderAt(collider);
    if (layer < 0 || layer >= kPhysicsLayerCount)
        throw PhysicsError("physics: collider layer " + std::to_string(layer) + " is outside 0..31");
    if (cs.Desc.Layer == layer) return;
    cs.Desc.Layer = layer;
    // A layer change needs new filter bits, not a new shape. A solid collider shares its body's
    // object, so group and mask are worked out for the body as a whole; one with its own object
    // uses a single bit, for example layer 3 gives 1 << 3 = 8. Outside the world, storing the
    // layer is enough.
    if (w.InBodyShape(cs)) {
        BodySlot& s = w.Bodies[cs.Body];
        if (s.InWorld) w.Refilter(s.Body.get(), w.BodyGroup(s), w.BodyMask(s));
    } else if (cs.InWorld) {
        w.Refilter(cs.Object.get(), 1u << layer, w.Layers.CollisionMask(layer));
    }
}

int PhysicsWorld::GetColliderLayer(ColliderHandle collider) const { return m_Impl->ColliderAt(collider).Desc.Layer; }

void PhysicsWorld::SetColliderUserData(ColliderHandle collider, void* userData) {
    m_Impl->ColliderAt(collider).Desc.UserData = userData;
}

void PhysicsWorld::SetColliderLocalPose(ColliderHandle collider, const Vector3& position, const Quaternion& rotation) {
    Impl& w = *m_Impl;
    ColliderSlot& cs = w.ColliderAt(collider);
    if (cs.Desc.LocalPosition == position && cs.Desc.LocalRotation == rotation) return;
    if (!Finite(position)) throw PhysicsError("physics: collider position is not finite");
    if (w.InBodyShape(cs)) {
        // Works on a copy so that ReshapeCollider can validate the new values and still see the
        // old description while it takes the old shape out.
        ColliderDesc d = cs.Desc;
        d.LocalPosition = position;
        d.LocalRotation = rotation;
        w.ReshapeCollider(collider.Index, d);
        return;
    }
    // Triggers, meshes and colliders without a body only move their own object.
    btVector3 oldMin, oldMax;
    w.ColliderBounds(cs, oldMin, oldMax);
    cs.Desc.LocalPosition = position;
    cs.Desc.LocalRotation = rotation.Normalized();
    cs.ShapeInOwner = ShapeFrame(cs.Desc);
    // Outside the world there is no object to move; the stored pose and ShapeInOwner are kept for
    // when it is placed.
    if (!cs.InWorld) return;
    cs.Object->setWorldTransform(w.ColliderWorld(cs));
    w.World->updateSingleAabb(cs.Object.get());
    if (cs.Body == kNoSlot) {
        // Moved by code: stay awake so sleeping bodies it reaches are still tested against it.
        cs.Moved = true;
        cs.Object->forceActivationState(ACTIVE_TAG);
        // The old bounds wake what rested on the collider, the new ones what it was moved into.
        // Triggers neither carry nor push, so they skip this.
        if (!cs.Desc.Trigger) {
            btVector3 newMin, newMax;
            w.ColliderBounds(cs, newMin, newMax);
            w.WakeInBounds(oldMin, oldMax);
            w.WakeInBounds(newMin, newMax);
        }
    }
}

// Gives the collider's frame without its Center offset, so the result can differ from the middle
// of the box that GetColliderBounds returns.
Vector3 PhysicsWorld::GetColliderWorldPosition(ColliderHandle collider) const {
    const ColliderSlot& cs = m_Impl->ColliderAt(collider);
    btTransform local = ToBt(cs.Desc.LocalPosition, cs.Desc.LocalRotation);
    if (cs.Body == kNoSlot) return FromBt(local.getOrigin());
    return FromBt((m_Impl->ObjectPose(m_Impl->Bodies[cs.Body]) * local).getOrigin());
}

void PhysicsWorld::GetColliderBounds(ColliderHandle collider, Vector3& min, Vector3& max) const {
    btVector3 lo, hi;
    m_Impl->ColliderBounds(m_Impl->ColliderAt(collider), lo, hi);
    min = FromBt(lo);
    max = FromBt(hi);
}

// Also turns a sphere, capsule or mesh into a box. The other fields, such as pose, layer, trigger
// flag and user data, carry over through the copy. An invalid size throws in ReshapeCollider
// before the collider changes.
void PhysicsWorld::SetBox(ColliderHandle collider, const Vector3& center, const Vector3& size) {
    ColliderSlot& cs = m_Impl->ColliderAt(collider);
    if (cs.Desc.Shape == ShapeType::Box && cs.Desc.Center == center && cs.Desc.Size == size) return;
    ColliderDesc d = cs.Desc;
    d.Shape = ShapeType::Box;
    d.Center = center;
    d.Size = size;
    m_Impl->ReshapeCollider(collider.Index, d);
}

// The early return matters to callers that set the same values repeatedly, because a reshape takes
// the collider or its whole body out of the world and puts it back.
void PhysicsWorld::SetSphere(ColliderHandle collider, const Vector3& center, float radius) {
    ColliderSlot& cs = m_Impl->ColliderAt(collider);
    if (cs.Desc.Shape == ShapeType::Sphere && cs.Desc.Center == center && cs.Desc.Radius == radius) return;
    ColliderDesc d = cs.Desc;
    d.Shape = ShapeType::Sphere;
    d.Center = center;
    d.Radius = radius;
    m_Impl->ReshapeCollider(collider.Index, d);
}

// Height runs from tip to tip along the axis, caps included, and all five values must match for
// the call to do nothing.
void PhysicsWorld::SetCapsule(ColliderHandle collider, const Vector3& center, float radius, float height, Axis axis) {
    ColliderSlot& cs = m_Impl->ColliderAt(collider);
    if (cs.Desc.Shape == ShapeType::Capsule && cs.Desc.Center == center && cs.Desc.Radius == radius &&
        cs.Desc.Height == height && cs.Desc.CapsuleAxis == axis)
        return;
    ColliderDesc d = cs.Desc;
    d.Shape = ShapeType::Capsule;
    d.Center = center;
    d.Radius = radius;
    d.Height = height;
    d.CapsuleAxis = axis;
    m_Impl->ReshapeCollider(collider.Index, d);
}

}  // namespace engine
