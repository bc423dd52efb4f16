// Trigger and collision callbacks, after each step.

#include "engine/core/object.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics_owner.h"
#include "engine/physics/physics_system.h"
#include "engine/physics/rigidbody.h"

namespace engine {

using detail::ColliderOf;

namespace {

// Null counts as not live. ColliderOf gives null for a ragdoll bone, so an event with a bone on
// either side is dropped by this test in DispatchEvents.
bool Live(const Collider* c) { return c && !c->IsDestroyed() && c->IsActiveAndEnabled(); }

// The objects told about a collider's contact: its own, and its body's when that is another one.
struct Receivers {
    Handle<Object> Own, BodyObject;
    // BodyObject stays empty when there is no body or when the body sits on the collider's own
    // object. Notify then returns in its first round, and that object is not told twice.
    Receivers(const Collider& c, const Rigidbody* body) : Own(c.GetObject()) {
        if (body && body->GetObject() != c.GetObject()) BodyObject = body->GetObject();
    }
};

// Calls fn on each enabled component of the object, re-checking everything a callback may destroy.
template <class Fn>
void Notify(World& world, const Handle<Object>& target, const Handle<Collider>& other, const char* callback, Fn&& fn) {
    // Both handles are resolved again in each round, because the callback just made may have
    // destroyed the target or the collider it would be handed. Components that a callback appends
    // are reached by this same loop.
    for (size_t i = 0;; ++i) {
        Object* o = target.Get();
        Collider* arg = other.Get();
        if (!o || o->IsDestroyed() || !arg || arg->IsDestroyed()) return;
        const auto& components = o->Components();  // may grow while we call: index, never iterator
        if (i >= components.size()) return;
        Component* c = components[i].get();
        if (c->IsDestroyed() || !c->IsActiveAndEnabled()) continue;
        try {
            fn(*c, *arg);
        } catch (const std::exception& e) {
            // A throwing callback is reported and the loop goes on, so one faulty component does
            // not keep the event from the ones after it.
            world.ReportComponentFault(c, callback, e.what());
        }
    }
}

}  // namespace

void PhysicsSystem::DispatchEvents(World& world) {
    TriggerEvent te;
    while (m_Physics->PollTriggerEvent(te)) {
        Collider* trigger = ColliderOf(te.TriggerUserData);
        Collider* other = ColliderOf(te.OtherUserData);
        if (!Live(trigger) || !Live(other)) continue;
        // Handles and receivers are taken before the first callback. The raw trigger and other
        // pointers must not be used after that, since a callback may destroy either collider.
        const Handle<Collider> ht(trigger), ho(other);
        const Receivers rt(*trigger, trigger->m_Body), ro(*other, other->m_Body);
        const bool enter = te.Phase == ContactPhase::Enter;
        const char* name = enter ? "OnTriggerEnter" : "OnTriggerExit";
        auto call = [enter](Component& c, Collider& arg) {
            if (enter)
                c.OnTriggerEnter(arg);
            else
                c.OnTriggerExit(arg);
        };
        Notify(world, rt.Own, ho, name, call);
        Notify(world, rt.BodyObject, ho, name, call);
        Notify(world, ro.Own, ht, name, call);
        Notify(world, ro.BodyObject, ht, name, call);
    }

    CollisionEvent ce;
    while (m_Physics->PollCollisionEvent(ce)) {
        // Exits still have to be polled, or the enters queued behind them would not be reached.
        if (ce.Phase != ContactPhase::Enter) continue;  // components have no collision-exit callback
        Collider* a = ColliderOf(ce.ColliderUserDataA);
        Collider* b = ColliderOf(ce.ColliderUserDataB);
        if (!Live(a) || !Live(b)) continue;
        const Handle<Collider> ha(a), hb(b);
        const Receivers ra(*a, a->m_Body), rb(*b, b->m_Body);
        const Handle<Rigidbody> bodyA(a->m_Body), bodyB(b->m_Body);
        // What one side is told about the other; rebuilt per call since callbacks may destroy things.
        auto tell = [&](const Handle<Object>& target, const Handle<Collider>& other, const Handle<Rigidbody>& otherBody,
                        const CollisionEvent& view) {
            Notify(world, target, other, "OnCollisionEnter", [&](Component& c, Collider& arg) {
                Collision collision;
                collision.collider = &arg;
                // Null when the other side has no body, or when an earlier callback destroyed it.
                collision.rigidbody = otherBody.Get();
                collision.gameObject = arg.GetObject();
                collision.relativeVelocity = view.RelativeVelocity;
                collision.point = view.Point;
                collision.normal = view.Normal;
                c.OnCollisionEnter(collision);
            });
        };
        // The event as polled is seen from A. B's receivers get the swapped view, so that velocity
        // and normal fit the side being told.
        const CollisionEvent fromB = ce.Swapped();
        tell(ra.Own, hb, bodyB, ce);
        tell(ra.BodyObject, hb, bodyB, ce);
        tell(rb.Own, ha, bodyA, fromB);
        tell(rb.BodyObject, ha, bodyA, fromB);
    }
}

}  // namespace engine
