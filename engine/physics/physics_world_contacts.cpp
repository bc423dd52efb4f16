// Contact events: after each step, the touching collider pairs are compared with the last step's.

#include <algorithm>

#include "engine/physics/physics_world_impl.h"

namespace engine {

using bt::FromBt;

namespace {

// A pair starts touching when its manifold has a point this close [m]. Once touching, it stays so
// while Bullet keeps any point (up to its breaking distance), so resting contacts do not flicker.
constexpr float kTouchDistance = 0.005f;

// The smaller slot goes in the high half, so (7, 3) and (3, 7) both give 3 << 32 | 7. Bullet may
// list the same two objects in either order, and without this one pair could have two keys.
uint64_t PairKey(uint32_t a, uint32_t b) {
    return a < b ? (uint64_t(a) << 32) | b : (uint64_t(b) << 32) | a;
}

}  // namespace

bool PhysicsWorld::Impl::IsActiveCollider(uint32_t c) const {
    const ColliderSlot& cs = Colliders[c];
    return cs.Desc.Enabled && (cs.Body == kNoSlot || Bodies[cs.Body].Desc.Enabled);
}

btVector3 PhysicsWorld::Impl::ContactVelocity(uint32_t c) const {
    const ColliderSlot& cs = Colliders[c];
    if (cs.Body == kNoSlot) return {0, 0, 0};
    const BodySlot& s = Bodies[cs.Body];
    switch (s.Desc.Type) {
        // The solver has already changed a dynamic body's velocity by the time contacts are
        // gathered, so a hit is reported with the velocity RecordStepVelocities stored, not with
        // what is left after the bounce.
        case BodyType::Dynamic: return s.StepVelocity;
        case BodyType::Kinematic: return s.Body->getLinearVelocity();
        case BodyType::Static: break;
    }
    return {0, 0, 0};
}

// Works from the key alone: the high half is the lower slot, the low half the higher. Handles and
// trigger flags are read from the slots as they are now, so both slots must still hold the
// colliders the key was made for.
void PhysicsWorld::Impl::QueueExit(uint64_t key) {
    const uint32_t lo = static_cast<uint32_t>(key >> 32), hi = static_cast<uint32_t>(key);
    if (Colliders[lo].Desc.Trigger || Colliders[hi].Desc.Trigger) {
        const bool loTrigger = Colliders[lo].Desc.Trigger;
        TriggerQueue.push_back(
            {ContactPhase::Exit, ColliderHandleOf(loTrigger ? lo : hi), ColliderHandleOf(loTrigger ? hi : lo)});
    } else {
        CollisionQueue.push_back({ContactPhase::Exit, ColliderHandleOf(lo), ColliderHandleOf(hi), {}, {}, {}, {}});
    }
}

void PhysicsWorld::Impl::GatherContacts() {
    Current.clear();
    const int manifolds = Dispatcher->getNumManifolds();
    for (int i = 0; i < manifolds; ++i) {
        const btPersistentManifold* m = Dispatcher->getManifoldByIndexInternal(i);
        const int points = m->getNumContacts();
        if (points == 0) continue;
        // Distances are negative when the shapes overlap, so the smallest is the deepest point:
        // 0.01 and -0.002 give nearest = -0.002 and deepest = 1. That one point stands for the
        // whole manifold below.
        int deepest = 0;
        float nearest = m->getContactPoint(0).getDistance();
        for (int k = 1; k < points; ++k) {
            float d = m->getContactPoint(k).getDistance();
            if (d < nearest) {
                nearest = d;
                deepest = k;
            }
        }
        const btManifoldPoint& p = m->getContactPoint(deepest);
        const int a = ColliderOf(m->getBody0(), p.m_index0);
        const int b = ColliderOf(m->getBody1(), p.m_index1);
        // The negative results must go before PairKey, which takes unsigned slots, and before they
        // are used to index Colliders.
        if (a < 0 || b < 0 || a == b) continue;
        const uint64_t key = PairKey(a, b);
        // Touching still holds the last step's keys here. A gap of 0.008 m is skipped for a new
        // pair but kept for one already in the list. The binary search needs Touching sorted,
        // which the merge below and ForgetPairs both preserve.
        if (nearest > kTouchDistance && !std::binary_search(Touching.begin(), Touching.end(), key)) continue;
        // Bodies filter by the union of their colliders' layers; a compound's parts are checked here.
        if (!Layers.Collides(Colliders[a].Desc.Layer, Colliders[b].Desc.Layer)) continue;
        Current.push_back({key, static_cast<uint32_t>(a), static_cast<uint32_t>(b), i, deepest});
    }
    // Several manifolds can give the same pair, for instance through different parts of a
    // compound. Sorting puts them side by side for std::unique, and the merge below relies on keys
    // that rise without repeats.
    std::sort(Current.begin(), Current.end(), [](const CurrentContact& x, const CurrentContact& y) { return x.Key < y.Key; });
    Current.erase(std::unique(Current.begin(), Current.end(),
                              [](const CurrentContact& x, const CurrentContact& y) { return x.Key == y.Key; }),
                  Current.end());

    auto enter = [this](const CurrentContact& c) {
        const ColliderSlot& a = Colliders[c.A];
        const ColliderSlot& b = Colliders[c.B];
        if (a.Desc.Trigger || b.Desc.Trigger) {
            TriggerQueue.push_back({ContactPhase::Enter, ColliderHandleOf(a.Desc.Trigger ? c.A : c.B),
                                    ColliderHandleOf(a.Desc.Trigger ? c.B : c.A)});
            return;
        }
        // The indices saved in Current are good only while the dispatcher's manifolds stay as they
        // were during the loop above. The reported point lies midway between the two surfaces.
        const btManifoldPoint& p = Dispatcher->getManifoldByIndexInternal(c.Manifold)->getContactPoint(c.Point);
        CollisionQueue.push_back({ContactPhase::Enter, ColliderHandleOf(c.A), ColliderHandleOf(c.B),
                                  FromBt((p.getPositionWorldOnA() + p.getPositionWorldOnB()) * 0.5f),
                                  FromBt(p.m_normalWorldOnB), FromBt(ContactVelocity(c.A)), FromBt(ContactVelocity(c.B))});
    };

    NextTouching.clear();
    size_t i = 0, j = 0;
    // Merges two sorted lists. With Current {3, 5} and Touching {5, 8}, 3 enters, 5 is carried
    // over without an event and 8 exits, which leaves NextTouching {3, 5}, again sorted. The end
    // checks come first in each condition so that neither list is read past its end.
    while (i < Current.size() || j < Touching.size()) {
        if (j == Touching.size() || (i < Current.size() && Current[i].Key < Touching[j])) {
            enter(Current[i]);
            NextTouching.push_back(Current[i++].Key);
        } else if (i == Current.size() || Touching[j] < Current[i].Key) {
            QueueExit(Touching[j++]);
        } else {
            NextTouching.push_back(Touching[j]);
            ++i;
            ++j;
        }
    }
    std::swap(Touching, NextTouching);
}

// Compacts Touching in place and keeps its order, so it stays sorted. A forgotten pair that is
// still within kTouchDistance at the next GatherContacts enters again as new.
void PhysicsWorld::Impl::ForgetPairs(uint32_t c, bool reportExit) {
    size_t kept = 0;
    for (uint64_t key : Touching) {
        const uint32_t lo = static_cast<uint32_t>(key >> 32), hi = static_cast<uint32_t>(key);
        if (lo != c && hi != c) {
            Touching[kept++] = key;
            continue;
        }
        if (reportExit) QueueExit(key);
    }
    Touching.resize(kept);
}

}  // namespace engine
