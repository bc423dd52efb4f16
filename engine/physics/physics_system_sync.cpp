// Keeping the physics world in step with the components: binding colliders to bodies, pushing
// moved objects and changed fields in before a step, writing dynamic poses back after it.

#include <algorithm>
#include <cmath>

#include "engine/core/object.h"
#include "engine/log/log.h"
#include "engine/physics/collider.h"
#include "engine/physics/collider_geometry.h"
#include "engine/physics/physics_system.h"
#include "engine/physics/ragdoll_skeleton.h"
#include "engine/physics/rigidbody.h"

namespace engine {

namespace {

// Lower bound for the mass handed to the physics world: a Mass field of 0 or below becomes 1e-4.
constexpr float kMinMass = 1e-4f;
// Poses of colliders relative to their body come from world poses and carry rounding noise; a
// solid collider that moves rebuilds its body's shape, so only real moves count.
constexpr float kPoseTolerance = 1e-5f;

// Turns a drag rate into the share of velocity lost per second, 1 - e^-drag: drag 2 gives about
// 0.865, leaving 0.135 of the speed after a second. Zero, negative and NaN drag give 0.
float DragToDamping(float drag) { return drag > 0 ? std::clamp(1.0f - std::exp(-drag), 0.0f, 1.0f) : 0.0f; }

AxisFlags Flags(const bool (&axes)[3]) { return {axes[0], axes[1], axes[2]}; }

bool FarApart(const Vector3& p, const Quaternion& q, const Vector3& p2, const Quaternion& q2) {
    if ((p - p2).SqrMagnitude() > kPoseTolerance * kPoseTolerance) return true;
    // q and -q are the same rotation, so the second is flipped when the dot product is negative.
    // Without it (0, 0, 0, 1) and (0, 0, 0, -1) would count as a real move.
    const float sign = Quaternion::Dot(q, q2) < 0 ? -1.0f : 1.0f;
    return std::abs(q.x - sign * q2.x) > kPoseTolerance || std::abs(q.y - sign * q2.y) > kPoseTolerance ||
           std::abs(q.z - sign * q2.z) > kPoseTolerance || std::abs(q.w - sign * q2.w) > kPoseTolerance;
}

// A collider's frame relative to its body's object (in the world without a body).
void PoseFor(const Collider& c, const Rigidbody* body, Vector3& position, Quaternion& rotation) {
    const Transform& t = c.GetTransform();
    if (!body) {
        position = t.Position();
        rotation = t.Rotation();
        return;
    }
    const Transform& bt = body->GetTransform();
    // On the body's own object the answer is exactly identity; computing it through the inverse
    // would add rounding noise.
    if (&bt == &t) {
        position = Vector3::Zero();
        rotation = Quaternion::Identity();
        return;
    }
    // Undoes the body's position and rotation but not its scale, which goes into the shape
    // instead. A body at (0, 3, 0) without rotation and a collider at (0, 3.6, 0) give (0, 0.6,
    // 0).
    const Quaternion inverse = bt.Rotation().Inverse();
    position = inverse * (t.Position() - bt.Position());
    rotation = (inverse * t.Rotation()).Normalized();
}

}  // namespace

// Describes the body from its current fields but sets no pose. Mass and drag are converted just as
// in ApplySettings, so creating a body and changing it later agree.
BodyDesc PhysicsSystem::BodyDescFor(const Rigidbody& rb) {
    const Rigidbody::Settings s = rb.CurrentSettings();
    BodyDesc d;
    d.Type = s.Kinematic ? BodyType::Kinematic : BodyType::Dynamic;
    d.Mass = std::max(s.Mass, kMinMass);
    d.UseGravity = s.UseGravity;
    d.LinearDamping = DragToDamping(s.Drag);
    d.AngularDamping = DragToDamping(s.AngularDrag);
    d.FreezePosition = Flags(s.FreezePosition);
    d.FreezeRotation = Flags(s.FreezeRotation);
    return d;
}

Rigidbody* PhysicsSystem::FindBody(const Collider& c) const {
    // The nearest Rigidbody decides, even a disabled one (its colliders are then static).
    for (const Object* o = c.GetObject(); o; o = o->Parent()) {
        for (const auto& component : o->Components()) {
            if (&component->Type() != &TypeOf<Rigidbody>() || component->IsDestroyed()) continue;
            auto* rb = static_cast<Rigidbody*>(component.get());
            // Ends the search even when the answer is null: a Rigidbody further up must not take
            // over colliders below one that is not simulated by this system.
            return rb->m_System == this && !rb->m_Handle.IsNull() ? rb : nullptr;
        }
    }
    return nullptr;
}

// Expects an unbound collider, since it appends to the body's list without looking for a
// duplicate. The applied values are recorded before anything can fail, so a collider left without
// a handle is not tried again each step but waits for a change that SyncCollider or ApplySettings
// reacts to.
void PhysicsSystem::BindCollider(Collider& c) {
    c.m_RebindQueued = false;
    Transform& t = *c.m_Transform;
    Rigidbody* body = FindBody(c);
    c.m_Body = body;
    // Listed even if no handle results below; ApplySettings searches this list for left-out meshes
    // when the body turns kinematic.
    if (body) body->m_Colliders.push_back(&c);
    c.m_SyncedCount = t.ChangeCount();
    c.m_AppliedShape = c.Shape();
    c.m_AppliedLayer = c.GetObject()->Layer();
    c.m_AppliedTrigger = c.IsTrigger;
    c.m_AppliedScale = t.LossyScale();

    const detail::ScaledShape s = detail::ScaleShape(c.m_AppliedShape, c.m_AppliedScale);
    ColliderDesc d;
    d.Shape = s.Type;
    d.Center = s.Center;
    d.Size = s.Size;
    d.Radius = s.Radius;
    d.Height = s.Height;
    d.CapsuleAxis = s.CapsuleAxis;
    if (s.Type == ShapeType::Mesh) {
        std::shared_ptr<const TriangleMesh> mesh = c.SharedMesh();
        if (!mesh || mesh->Indices.empty()) return;  // nothing to collide with until a mesh is set
        // Asks for the mode last applied to the physics body, not the field, which may already
        // hold a change not yet pushed.
        if (body && !c.IsTrigger && !body->m_Applied.Kinematic) {
            Log().warn("MeshCollider on '{}' is left out: a mesh cannot move with a dynamic Rigidbody",
                       c.GetObject()->Path());
            return;
        }
        if (s.Scale == Vector3::One()) {
            d.Mesh = std::move(mesh);
        } else {
            // Scaled on a copy, because the shared mesh may serve other colliders with other
            // scales.
            auto scaled = std::make_shared<TriangleMesh>(*mesh);
            for (Vector3& v : scaled->Vertices) v = Vector3::Scale(v, s.Scale);
            // The product is negative when an odd number of axes is mirrored: (-1, 1, 1) flips the
            // winding, so two indices of each triangle are swapped, while (-1, -1, 1) is only a
            // half turn and keeps it.
            if (s.Scale.x * s.Scale.y * s.Scale.z < 0)  // mirrored: keep the faces facing out
                for (size_t i = 0; i + 2 < scaled->Indices.size(); i += 3) std::swap(scaled->Indices[i + 1], scaled->Indices[i + 2]);
            c.m_ScaledMesh = scaled;
            d.Mesh = std::move(scaled);
        }
    }
    PoseFor(c, body, c.m_AppliedPosition, c.m_AppliedRotation);
    d.LocalPosition = c.m_AppliedPosition;
    d.LocalRotation = c.m_AppliedRotation;
    d.Trigger = c.IsTrigger;
    d.Layer = c.m_AppliedLayer;
    // Points into the component itself, so the handle has to be destroyed before the component
    // goes away.
    d.UserData = &c.m_Owner;
    try {
        c.m_Handle = m_Physics->CreateCollider(d, body ? body->m_Handle : BodyHandle{});
    } catch (const PhysicsError& e) {
        Log().warn("{} on '{}': {}", c.Type().name, c.GetObject()->Path(), e.what());
        c.m_Handle = {};
    }
}

// Works on a collider that is only partly bound: handle, body and scaled mesh are each released if
// present. It erases from the body's list, so a caller must not be iterating over that list.
void PhysicsSystem::UnbindCollider(Collider& c) {
    if (!c.m_Handle.IsNull()) m_Physics->DestroyCollider(c.m_Handle);
    c.m_Handle = {};
    if (c.m_Body) {
        auto& list = c.m_Body->m_Colliders;
        list.erase(std::remove(list.begin(), list.end(), &c), list.end());
        c.m_Body = nullptr;
    }
    c.m_ScaledMesh.reset();
}

// Looks the body up again, so the collider may end on another body or on none. Even on the same
// body its handle is new and it moves to the end of the list.
void PhysicsSystem::RebindCollider(Collider& c) {
    UnbindCollider(c);
    BindCollider(c);
}

// Compares the collider with what was last applied and picks the cheapest way to catch up:
// nothing, setters on the existing handle, or a full rebind when the body or the mesh is a
// different one.
void PhysicsSystem::SyncCollider(Collider& c) {
    Transform& t = *c.m_Transform;
    const std::uint32_t count = t.ChangeCount();
    const ColliderShape shape = c.Shape();
    const int layer = c.GetObject()->Layer();
    const bool moved = count != c.m_SyncedCount;
    if (!moved && shape == c.m_AppliedShape && layer == c.m_AppliedLayer && c.IsTrigger == c.m_AppliedTrigger &&
        !c.m_RebindQueued)
        return;
    // Re-parenting may have given it another body; a missing handle may be fixed by new fields.
    if (c.m_RebindQueued || (moved && FindBody(c) != c.m_Body) ||
        (c.m_Handle.IsNull() && (shape != c.m_AppliedShape || c.IsTrigger != c.m_AppliedTrigger)) ||
        (shape.Type == ShapeType::Mesh && shape != c.m_AppliedShape)) {
        RebindCollider(c);
        return;
    }
    c.m_SyncedCount = count;
    c.m_AppliedLayer = layer;
    // Still nothing to update: a change of shape or trigger would have led to the rebind above,
    // and a mere move cannot give it a handle.
    if (c.m_Handle.IsNull()) return;
    const ColliderHandle h = c.m_Handle;
    // Asks the physics world for the old layer because m_AppliedLayer was overwritten just above.
    if (layer != m_Physics->GetColliderLayer(h)) m_Physics->SetColliderLayer(h, layer);
    if (c.IsTrigger != c.m_AppliedTrigger) {
        try {
            m_Physics->SetTrigger(h, c.IsTrigger);
        } catch (const PhysicsError& e) {
            Log().warn("{} on '{}': {}", c.Type().name, c.GetObject()->Path(), e.what());
            // Puts the field back to what the physics world still has; otherwise the refused
            // change would be tried and logged at every step.
            c.IsTrigger = c.m_AppliedTrigger;
        }
        c.m_AppliedTrigger = c.IsTrigger;
    }
    const Vector3 scale = moved ? t.LossyScale() : c.m_AppliedScale;
    if (shape != c.m_AppliedShape || scale != c.m_AppliedScale) {
        // A changed mesh was rebound earlier, so only the scale can differ here. The scaled
        // vertices have to be built anew.
        if (shape.Type == ShapeType::Mesh) {
            RebindCollider(c);
            return;
        }
        const detail::ScaledShape s = detail::ScaleShape(shape, scale);
        switch (s.Type) {
            case ShapeType::Box: m_Physics->SetBox(h, s.Center, s.Size); break;
            case ShapeType::Sphere: m_Physics->SetSphere(h, s.Center, s.Radius); break;
            case ShapeType::Capsule: m_Physics->SetCapsule(h, s.Center, s.Radius, s.Height, s.CapsuleAxis); break;
            case ShapeType::Mesh: break;
        }
        c.m_AppliedShape = shape;
        c.m_AppliedScale = scale;
    }
    if (!moved) return;
    Vector3 position;
    Quaternion rotation;
    PoseFor(c, c.m_Body, position, rotation);
    // Relative poses go through an inverse and need the tolerance; world poses of static colliders
    // are read directly and compared exactly. When a whole body is moved, its colliders count as
    // moved too but keep their relative pose and stop here.
    const bool changed = c.m_Body ? FarApart(position, rotation, c.m_AppliedPosition, c.m_AppliedRotation)
                                  : (position != c.m_AppliedPosition || !(rotation == c.m_AppliedRotation));
    // The applied pose stays as it was, so small drifts add up against it: steps of 4e-6 m are
    // pushed at the third, when the sum of 1.2e-5 passes the tolerance.
    if (!changed) return;
    m_Physics->SetColliderLocalPose(h, position, rotation);
    c.m_AppliedPosition = position;
    c.m_AppliedRotation = rotation;
}

// Pushes only the fields that differ from m_Applied, which mirrors what the physics body was last
// given.
void PhysicsSystem::ApplySettings(Rigidbody& rb) {
    if (rb.m_Handle.IsNull()) return;
    Rigidbody::Settings s = rb.CurrentSettings();
    Rigidbody::Settings& a = rb.m_Applied;
    if (s == a) return;
    const BodyHandle h = rb.m_Handle;
    if (s.Kinematic != a.Kinematic) {
        try {
            m_Physics->SetKinematic(h, s.Kinematic);
            // Has to be set before the rebinding below, since BindCollider reads it to decide
            // whether a mesh may join.
            a.Kinematic = s.Kinematic;
            // A mesh left out while the body was dynamic may join now.
            if (s.Kinematic) {
                // A copy, because RebindCollider erases from and appends to the list being walked.
                std::vector<Collider*> colliders = rb.m_Colliders;
                for (Collider* c : colliders)
                    if (c->m_Handle.IsNull()) RebindCollider(*c);
            }
        } catch (const PhysicsError& e) {
            Log().warn("Rigidbody on '{}': {}", rb.GetObject()->Path(), e.what());
            // Resets both the field and the local copy, so the final assignment records the mode
            // the body really has and the other settings still go through.
            rb.IsKinematic = s.Kinematic = a.Kinematic;
        }
    }
    if (s.Mass != a.Mass) m_Physics->SetMass(h, std::max(s.Mass, kMinMass));
    if (s.Drag != a.Drag || s.AngularDrag != a.AngularDrag)
        m_Physics->SetDamping(h, DragToDamping(s.Drag), DragToDamping(s.AngularDrag));
    if (s.UseGravity != a.UseGravity) m_Physics->SetUseGravity(h, s.UseGravity);
    if (!std::equal(std::begin(s.FreezeRotation), std::end(s.FreezeRotation), std::begin(a.FreezeRotation)))
        m_Physics->SetFreezeRotation(h, Flags(s.FreezeRotation));
    if (!std::equal(std::begin(s.FreezePosition), std::end(s.FreezePosition), std::begin(a.FreezePosition)))
        m_Physics->SetFreezePosition(h, Flags(s.FreezePosition));
    // Keeps the mass as written, not the clamped one, so a field below the minimum compares equal
    // next time and is not sent again.
    a = s;
}

// Settings go first: the applied mode decides below whether a new pose is a kinematic move, which
// gives the body a velocity, or a teleport, which leaves a dynamic body's velocity alone.
void PhysicsSystem::SyncBody(Rigidbody& rb) {
    if (rb.m_Handle.IsNull()) return;
    if (!(rb.CurrentSettings() == rb.m_Applied)) ApplySettings(rb);
    Transform& t = *rb.m_Transform;
    const std::uint32_t count = t.ChangeCount();
    if (count == rb.m_SyncedCount) return;
    rb.m_SyncedCount = count;
    // Code placed the object: that wins over a MovePosition of the same frame.
    rb.m_WriteBack = false;
    if (rb.m_Applied.Kinematic)
        m_Physics->MoveKinematic(rb.m_Handle, t.Position(), t.Rotation());
    else
        m_Physics->SetPose(rb.m_Handle, t.Position(), t.Rotation());
}

void PhysicsSystem::SyncRagdoll(RagdollSkeleton& s) {
    // Returns before the count is stored, so movement made while limp is still pending if the
    // skeleton stops being limp.
    if (!s.m_Ragdoll || s.m_Limp) return;
    const Transform& t = s.GetTransform();
    const std::uint32_t count = t.ChangeCount();
    if (count == s.m_SyncedCount) return;
    s.m_SyncedCount = count;
    s.m_Ragdoll->MoveKinematic(t.Position(), t.Rotation());
}

void PhysicsSystem::WriteBack() {
    for (Rigidbody* rb : m_Bodies) {
        if (rb->m_Handle.IsNull()) continue;
        // For a kinematic body this flag is the only reason to write; a dynamic one is also
        // written while it is awake and once after. Awake in step 10 and asleep in step 11, it is
        // written in both and skipped from step 12 on.
        bool write = rb->m_WriteBack;
        if (!rb->m_Applied.Kinematic) {
            // A body that fell asleep in this step still has its last move to hand over.
            const bool awake = !m_Physics->IsSleeping(rb->m_Handle);
            write = write || awake || rb->m_WasAwake;
            rb->m_WasAwake = awake;
        }
        if (!write) continue;
        rb->m_WriteBack = false;
        Vector3 position;
        Quaternion rotation;
        m_Physics->GetPose(rb->m_Handle, position, rotation);
        Transform& t = *rb->m_Transform;
        // Under a parent the world pose has to be converted, so it is simply set. Without one,
        // local and world are the same and can be compared exactly.
        if (t.Parent()) {
            t.SetPositionAndRotation(position, rotation);
        } else if (!(position == t.LocalPosition()) || !(rotation == t.LocalRotation())) {
            // A body that did not move (a parked car, a body resting) leaves its object untouched, so
            // nothing below it is marked moved.
            if (!(position == t.LocalPosition())) t.SetLocalPosition(position);
            if (!(rotation == t.LocalRotation())) t.SetLocalRotation(rotation);  // already unit
        }
        // Not a move by code: the body and its colliders are where the transforms now say.
        rb->m_SyncedCount = t.ChangeCount();
        // Colliders on child objects were carried along by the write above, so their counts
        // changed as well and would otherwise be synced again next step.
        for (Collider* c : rb->m_Colliders) c->m_SyncedCount = c->m_Transform->ChangeCount();
    }
}

}  // namespace engine
