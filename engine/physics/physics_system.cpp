// The physics system's life: joining a world, registering components, and the fixed step.

#include "engine/physics/physics_system.h"

#include <fstream>

#include <nlohmann/json.hpp>

#include "engine/core/load_error.h"
#include "engine/core/object.h"
#include "engine/log/log.h"
#include "engine/physics/collider.h"
#include "engine/physics/ragdoll_skeleton.h"
#include "engine/physics/rigidbody.h"

namespace engine {

// Appends the item and records its position in it, so that Delist needs no search. The item must
// not be in the list already, or the stored index would describe only the second entry.
template <class T>
void PhysicsSystem::Enlist(std::vector<T*>& list, T& item) {
    item.m_SystemIndex = static_cast<int>(list.size());
    list.push_back(&item);
}

// Removes in constant time by moving the last item into the gap: taking A out of [A, B, C] leaves
// [C, B], so the lists keep no order. The item's index is reset last because the item may itself
// be the last one, which has just been given an index again. An item that is not listed is
// ignored.
template <class T>
void PhysicsSystem::Delist(std::vector<T*>& list, T& item) {
    const int index = item.m_SystemIndex;
    if (index < 0) return;
    T* last = list.back();
    list[static_cast<size_t>(index)] = last;
    last->m_SystemIndex = index;
    list.pop_back();
    item.m_SystemIndex = -1;
}

LayerTable LoadLayerTable(const std::string& path) {
    return LayerTable::FromJson(LoadJsonFile(path), path);
}

PhysicsSystem::PhysicsSystem(LayerTable layers) : m_Physics(std::make_unique<PhysicsWorld>(layers)) {}

// Clears the links in components that outlive the system, so a later Remove call on them returns
// at its first check. This body runs before the members are destroyed, so m_Physics still exists
// while the ragdolls are released.
PhysicsSystem::~PhysicsSystem() {
    // The world destroys its objects before its systems; anything still here belongs to nobody.
    for (Collider* c : m_Colliders) {
        c->m_System = nullptr;
        c->m_Handle = {};
        c->m_Body = nullptr;
        c->m_SystemIndex = -1;
    }
    for (Rigidbody* rb : m_Bodies) {
        rb->m_System = nullptr;
        rb->m_Handle = {};
        rb->m_Colliders.clear();
        rb->m_SystemIndex = -1;
    }
    for (RagdollSkeleton* s : m_Ragdolls) {
        s->m_Ragdoll.reset();
        s->m_System = nullptr;
        s->m_SystemIndex = -1;
    }
}

// Gives the world's system, or null if it has none, and attaches it on first use. Callers can
// therefore reach a working system before the first Run.
PhysicsSystem* PhysicsSystem::Of(World& world) {
    PhysicsSystem* system = world.GetSystem<PhysicsSystem>();
    if (system && system->m_World != &world) system->Attach(world);
    return system;
}

std::string_view PhysicsSystem::LayerToName(int layer) const {
    if (layer < 0 || layer >= kPhysicsLayerCount) return {};
    return Layers().Name(layer);
}

// Names without a layer are skipped, so a list of unknown names gives 0. Names at indexes 1 and 3
// give 2 | 8 = 10.
uint32_t PhysicsSystem::GetMask(std::initializer_list<std::string_view> names) const {
    uint32_t mask = 0;
    for (std::string_view name : names)
        if (int layer = Layers().IndexOf(name); layer >= 0) mask |= 1u << layer;
    return mask;
}

// Repeated calls for the same world do nothing, which lets Run call this on every step. The
// pointer is set before adopting because AdoptLiveComponents reads it.
void PhysicsSystem::Attach(World& world) {
    if (m_World == &world) return;
    m_World = &world;
    AdoptLiveComponents();
}

// Picks up components that were active before the system was attached. Any that have already
// joined are left alone, since the Add methods return when m_System is set.
void PhysicsSystem::AdoptLiveComponents() {
    // Bodies first, so each collider finds its body as it joins; parents before children.
    const std::vector<Object*> objects = m_World->Objects();
    for (Object* o : objects) {
        if (!o->ActiveInHierarchy()) continue;
        for (Rigidbody* rb : o->GetComponents<Rigidbody>())
            if (rb->IsActiveAndEnabled()) AddBody(*rb);
    }
    for (Object* o : objects) {
        if (!o->ActiveInHierarchy()) continue;
        for (Collider* c : o->GetComponents<Collider>())
            if (c->IsActiveAndEnabled()) AddCollider(*c);
        for (RagdollSkeleton* s : o->GetComponents<RagdollSkeleton>())
            if (s->IsActiveAndEnabled()) AddRagdoll(*s);
    }
}

// The flag keeps a collider to one queue entry however many changes ask for a rebind before the
// next flush.
void PhysicsSystem::QueueBind(Collider& c) {
    if (c.m_RebindQueued) return;
    c.m_RebindQueued = true;
    m_RebindQueue.emplace_back(&c);
}

void PhysicsSystem::FlushQueue() {
    std::vector<Handle<Collider>> queue;
    // Takes the entries out first, so anything queued while rebinding goes into a fresh list
    // instead of changing the one being walked.
    queue.swap(m_RebindQueue);
    for (const Handle<Collider>& h : queue) {
        Collider* c = h.Get();
        // Skips colliders that have since been destroyed, have left this system, or had their
        // request cancelled, as RemoveCollider does by clearing the flag.
        if (!c || c->m_System != this || !c->m_RebindQueued) continue;
        RebindCollider(*c);
    }
}

// --- registration ----------------------------------------------------------------------------

void PhysicsSystem::AddCollider(Collider& c) {
    // Joining only queues the collider; the binding happens in a later flush, when bodies added in
    // the meantime can be found.
    if (c.m_System) return;
    c.m_System = this;
    c.m_Transform = &c.GetTransform();
    Enlist(m_Colliders, c);
    QueueBind(c);
}

void PhysicsSystem::RemoveCollider(Collider& c) {
    if (c.m_System != this) return;
    // Unbinding comes first, while the collider still points to this system.
    UnbindCollider(c);
    Delist(m_Colliders, c);
    c.m_System = nullptr;
    c.m_RebindQueued = false;
}

void PhysicsSystem::AddBody(Rigidbody& rb) {
    if (rb.m_System) return;
    rb.m_System = this;
    rb.m_Transform = &rb.GetTransform();
    Enlist(m_Bodies, rb);
    Transform& t = *rb.m_Transform;
    const Rigidbody::Settings s = rb.CurrentSettings();
    BodyDesc desc = BodyDescFor(rb);
    desc.Position = t.Position();
    desc.Rotation = t.Rotation();
    desc.UserData = &rb.m_Owner;
    // If creation fails, the component stays enlisted with a null handle, and RemoveBody checks
    // for that before touching the world.
    try {
        rb.m_Handle = m_Physics->CreateBody(desc);
    } catch (const PhysicsError& e) {
        Log().warn("Rigidbody on '{}': {}", rb.GetObject()->Path(), e.what());
        rb.m_Handle = {};
        return;
    }
    // Records the settings and the transform count the body was created from, as the starting
    // point for later syncing.
    rb.m_Applied = s;
    rb.m_SyncedCount = t.ChangeCount();
    rb.m_WasAwake = true;
    rb.m_WriteBack = false;
    // A kinematic body is not given the stored velocities, but they are cleared below in either
    // case and so cannot return later.
    if (!s.Kinematic) {
        m_Physics->SetLinearVelocity(rb.m_Handle, rb.m_PendingVelocity);
        m_Physics->SetAngularVelocity(rb.m_Handle, rb.m_PendingAngularVelocity);
    }
    rb.m_PendingVelocity = rb.m_PendingAngularVelocity = Vector3::Zero();

    // Colliders already in the world below this object now move with it.
    auto adopt = [&](auto& self, Object* o) -> void {
        for (const auto& component : o->Components()) {
            auto* c = dynamic_cast<Collider*>(component.get());
            // Colliders waiting in the queue are left to the flush, and those whose body has not
            // changed are not rebuilt.
            if (c && c->m_System == this && !c->m_RebindQueued && FindBody(*c) != c->m_Body) RebindCollider(*c);
        }
        for (Transform* child : o->GetTransform().Children()) {
            Object* co = child->GetObject();
            // Stops at a child with its own Rigidbody, since the colliders from there down belong
            // to that body or to one deeper.
            if (co->ActiveInHierarchy() && !co->GetComponent<Rigidbody>()) self(self, co);
        }
    };
    adopt(adopt, rb.GetObject());
}

void PhysicsSystem::RemoveBody(Rigidbody& rb) {
    if (rb.m_System != this) return;
    // Its colliders become static (or join a body further up). When the whole tree is going away,
    // they are about to leave too; the queue lets them do so without being rebuilt first.
    std::vector<Collider*> colliders = std::move(rb.m_Colliders);
    // A moved-from vector has no guaranteed contents, so it is emptied explicitly.
    rb.m_Colliders.clear();
    for (Collider* c : colliders) {
        if (!c->m_Handle.IsNull()) m_Physics->DestroyCollider(c->m_Handle);
        c->m_Handle = {};
        c->m_Body = nullptr;
        QueueBind(*c);
    }
    if (!rb.m_Handle.IsNull()) {
        // Keep what it was doing for a later re-enable, as an object keeps its velocity.
        rb.m_PendingVelocity = m_Physics->GetLinearVelocity(rb.m_Handle);
        rb.m_PendingAngularVelocity = m_Physics->GetAngularVelocity(rb.m_Handle);
        m_Physics->DestroyBody(rb.m_Handle);
    }
    rb.m_Handle = {};
    Delist(m_Bodies, rb);
    rb.m_System = nullptr;
    Object* o = rb.GetObject();
    // If the object lives on, its colliders are rebound at once. Otherwise they stay queued, and
    // those that leave before the next flush are skipped.
    if (o->ActiveInHierarchy() && !o->IsDestroyed()) Flush();
}

void PhysicsSystem::AddRagdoll(RagdollSkeleton& s) {
    if (s.m_System) return;
    s.m_System = this;
    Enlist(m_Ragdolls, s);
    // As with bodies, a failed build is logged and leaves the component enlisted without a
    // ragdoll.
    try {
        s.Build();
    } catch (const PhysicsError& e) {
        Log().warn("RagdollSkeleton on '{}': {}", s.GetObject()->Path(), e.what());
        s.m_Ragdoll.reset();
    }
}

void PhysicsSystem::RemoveRagdoll(RagdollSkeleton& s) {
    if (s.m_System != this) return;
    s.m_Ragdoll.reset();
    Delist(m_Ragdolls, s);
    s.m_System = nullptr;
}

// --- the fixed step --------------------------------------------------------------------------

void PhysicsSystem::SyncTransforms() {
    // Flushing first means that colliders queued since the last step are bound before anything is
    // synced or stepped.
    Flush();
    // Syncing runs no game code, so these lists hold still meanwhile.
    for (Rigidbody* rb : m_Bodies) SyncBody(*rb);
    for (Collider* c : m_Colliders) SyncCollider(*c);
    for (RagdollSkeleton* s : m_Ragdolls) SyncRagdoll(*s);
}

// The order is essential: changes made to transforms go in before the step, and its results are
// written back before events are dispatched, so that handlers do not see poses from before the
// step.
void PhysicsSystem::Run(World& world, float dt) {
    Attach(world);
    SyncTransforms();
    m_Physics->Step(dt);
    WriteBack();
    DispatchEvents(world);
}

}  // namespace engine
