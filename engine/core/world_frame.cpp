/*
 * Advances the world by one frame and keeps the bookkeeping that lets callbacks change the world
 * while it is being walked. Tick moves the clock, then interleaves component callbacks with system
 * phases, scheduled calls and sequences, and ends with destruction and scene loading. RefreshLive
 * decides which components sit in the dispatch lists and queues their first start. Callbacks may
 * enable, disable, schedule or destroy, so the walks use indices and removed entries are only
 * marked until the walk is over.
 */
#include "engine/core/world.h"

#include <algorithm>

#include "engine/log/log.h"

// The frame, the per-frame dispatch lists behind it, scheduled calls and the deferred work at
// its end.

namespace engine {

namespace {
// These values index kListMask, kListCallback and m_Lists alike, so all of them must keep the same
// order.
constexpr int kUpdate = 0, kFixed = 1, kLate = 2;
constexpr std::uint32_t kListMask[3] = {kCallsUpdate, kCallsFixedUpdate, kCallsLateUpdate};
constexpr const char* kListCallback[3] = {"Update", "FixedUpdate", "LateUpdate"};
}  // namespace

// --- Frame -----------------------------------------------------------------------------

void World::Tick(float realDeltaTime) {
    // AdoptSystem clears this flag, so the check repeats after each added system. It throws on a
    // missing dependency before the clock has moved.
    if (!m_SystemDependenciesChecked) CheckSystemDependencies();
    // The cap also limits how many fixed steps one slow frame can cause. With a maximum of 0.1, a
    // stall of 2 s counts as 0.1 s, in unscaled time too.
    float dt = std::clamp(realDeltaTime, 0.0f, m_Time.maximumDeltaTime);
    // Runs before the clock moves, so these systems still see the previous frame's times.
    RunPhase(FramePhase::FrameBegin, dt);

    m_Time.unscaledDeltaTime = dt;
    m_Time.deltaTime = dt * m_Time.timeScale;
    m_Time.unscaledTime += dt;
    m_Time.time += m_Time.deltaTime;
    m_Time.timeSinceLevelLoad += m_Time.deltaTime;
    ++m_Time.frameCount;

    // Fixed steps catch up with scaled time; none while the time scale is 0.
    if (m_Time.fixedDeltaTime > 0.0f) {
        m_Time.inFixedStep = true;
        // With a step of 0.02, fixedTime 0 and time 0.05, two steps run and fixedTime ends at
        // 0.04; the remaining 0.01 carries over to later frames. The small tolerance keeps
        // rounding error from delaying a step that is just due.
        while (m_Time.fixedTime + m_Time.fixedDeltaTime <= m_Time.time + 1e-7) {
            Dispatch(kFixed, [](Component* c) { c->FixedUpdate(); });
            RunPhase(FramePhase::FixedStep, m_Time.fixedDeltaTime);
            m_Time.fixedTime += m_Time.fixedDeltaTime;
        }
        m_Time.inFixedStep = false;
    }

    // Dispatch skips components that have not started, so this has to come before Update. A
    // component that goes live after this point gets its Start, and its first Update, next frame.
    RunPendingStarts();
    Dispatch(kUpdate, [](Component* c) { c->Update(); });
    RunPhase(FramePhase::Update, m_Time.deltaTime);
    RunInvokes();
    m_Scheduler.ResumeFrame();
    RunPhase(FramePhase::Navigate, m_Time.deltaTime);
    RunPhase(FramePhase::Animate, m_Time.deltaTime);
    RunPhase(FramePhase::Audio, m_Time.deltaTime);
    Dispatch(kLate, [](Component* c) { c->LateUpdate(); });
    RunPhase(FramePhase::LateUpdate, m_Time.deltaTime);
    RunPhase(FramePhase::Render, m_Time.deltaTime);
    m_Scheduler.ResumeEndOfFrame();
    RunPhase(FramePhase::EndOfFrame, m_Time.deltaTime);
    RunDeferred();
}

// --- Lifecycle -------------------------------------------------------------------------

void World::RefreshLive(Component* c) {
    Object* o = c->m_Object;
    if (c->m_Destroyed || o->m_Constructing || o->m_Destroyed) return;
    if (o->m_ActiveInHierarchy && !c->m_Awoken) {
        c->m_Awoken = true;
        Guarded(c, "Awake", [&] { c->Awake(); });
        if (c->m_Destroyed) return;
    }
    // Worked out after Awake, which may have disabled the component or deactivated its object.
    bool shouldLive = o->m_ActiveInHierarchy && c->m_Enabled && !o->m_Destroyed && !c->m_RemovalQueued;
    if (shouldLive && !c->m_Live) {
        c->m_Live = true;
        for (int l = 0; l < 3; ++l)
            if (c->m_Callbacks & kListMask[l]) AddToList(l, c);
        if (!c->m_Started && !c->m_StartQueued) {
            c->m_StartQueued = true;
            m_PendingStart.push_back(c);
        }
        Guarded(c, "OnEnable", [&] { c->OnEnable(); });
    } else if (!shouldLive && c->m_Live) {
        c->m_Live = false;
        for (int l = 0; l < 3; ++l) RemoveFromList(l, c);
        Guarded(c, "OnDisable", [&] { c->OnDisable(); });
    }
}

void World::OnObjectActiveChanged(Object* o) {
    for (std::size_t i = 0; i < o->m_Components.size(); ++i) {
        Component* c = o->m_Components[i].get();
        RefreshLive(c);
        if (!o->m_ActiveInHierarchy) c->StopAllSequences();
    }
}

void World::AddToList(int list, Component* c) {
    auto& l = m_Lists[list];
    c->m_ListIndex[list] = static_cast<int>(l.items.size());
    l.items.push_back(c);
}

void World::RemoveFromList(int list, Component* c) {
    int index = c->m_ListIndex[list];
    if (index < 0) return;
    auto& l = m_Lists[list];
    c->m_ListIndex[list] = -1;
    // A walk is in progress, so shifting entries could make it skip or repeat a component. Leave a
    // null for Dispatch to pass over and Compact to close.
    if (l.iterating) {
        l.items[static_cast<std::size_t>(index)] = nullptr;
        l.hasHoles = true;
        return;
    }
    Component* last = l.items.back();
    l.items[static_cast<std::size_t>(index)] = last;
    if (last) last->m_ListIndex[list] = index;
    l.items.pop_back();
}

// Closes the holes while keeping the order, and renumbers each component to match its new slot.
void World::Compact(int list) {
    auto& l = m_Lists[list];
    std::size_t w = 0;
    for (std::size_t r = 0; r < l.items.size(); ++r) {
        Component* c = l.items[r];
        if (!c) continue;
        c->m_ListIndex[list] = static_cast<int>(w);
        l.items[w++] = c;
    }
    l.items.resize(w);
    l.hasHoles = false;
}

template <class Fn>
void World::Dispatch(int list, Fn&& fn) {
    auto& l = m_Lists[list];
    l.iterating = true;
    // Components added during the walk land beyond this count and wait for the next dispatch.
    const std::size_t n = l.items.size();
    for (std::size_t i = 0; i < n; ++i) {
        Component* c = l.items[i];
        if (!c || !c->m_Started) continue;
        Guarded(c, kListCallback[list], [&] { fn(c); });
    }
    l.iterating = false;
    if (l.hasHoles) Compact(list);
}

void World::RunPendingStarts() {
    // Starts may enable further components; those start in this same pass.
    for (std::size_t i = 0; i < m_PendingStart.size(); ++i) {
        Component* c = m_PendingStart[i];
        if (!c) continue;
        m_PendingStart[i] = nullptr;
        // Cleared before the live check, so a component disabled before its start can be queued
        // again when it is next enabled.
        c->m_StartQueued = false;
        if (!c->m_Live || c->m_Started) continue;  // disabled again before its first frame
        c->m_Started = true;
        Guarded(c, "Start", [&] { c->Start(); });
    }
    m_PendingStart.clear();
}

// --- Scheduled calls -------------------------------------------------------------------

void World::Invoke(Component* component, NameId method, float delay, float repeatRate) {
    if (!component) return;
    if (!component->Type().methods.Find(method)) {
        Log().warn("Trying to Invoke method: {}.{} couldn't be called.", component->Type().name, NameOf(method));
        return;
    }
    m_Invokes.push_back({Handle<Component>(component), method, m_Time.time + std::max(0.0f, delay), repeatRate, false});
}

void World::CancelInvoke(const Component* component, NameId method) {
    // A negative method matches all of the component's calls. During RunInvokes entries are only
    // marked, because erasing would shift the ones still to be visited.
    for (auto& p : m_Invokes)
        if (p.target.Get() == component && (method < 0 || p.method == method)) p.dead = true;
    if (!m_RunningInvokes) std::erase_if(m_Invokes, [](const PendingInvoke& p) { return p.dead; });
}

int World::PendingInvokeCount() const {
    int n = 0;
    for (const auto& p : m_Invokes)
        if (!p.dead && p.target) ++n;
    return n;
}

bool World::IsInvoking(const Component* component, NameId method) const {
    for (const auto& p : m_Invokes)
        if (!p.dead && p.target.Get() == component && p.method == method) return true;
    return false;
}

void World::RunInvokes() {
    if (m_Invokes.empty()) return;
    // Calls may schedule or cancel others: walk by index (the vector may grow) and sweep after.
    m_RunningInvokes = true;
    // Calls scheduled from here on wait for the next frame.
    const std::size_t n = m_Invokes.size();
    for (std::size_t i = 0; i < n; ++i) {
        PendingInvoke& p = m_Invokes[i];
        if (p.dead) continue;
        Component* c = p.target.Get();
        if (!c || c->m_Destroyed) {
            p.dead = true;
            continue;
        }
        if (m_Time.time < p.due) continue;
        // The entry is settled before the call: the call may grow the vector and leave p dangling,
        // and a CancelInvoke made inside it must not be overwritten.
        NameId method = p.method;
        // At most one call per frame. Due at 1.0 with a repeat of 0.1 and time at 1.35, it runs
        // once, moves to 1.1 and catches up over the following frames.
        if (p.repeat > 0.0f) p.due += p.repeat;
        else p.dead = true;
        if (const MethodEntry* entry = c->Type().methods.Find(method)) {
            Guarded(c, NameOf(method), [&] { entry->call(*c, nullptr); });
        }
    }
    m_RunningInvokes = false;
    std::erase_if(m_Invokes, [](const PendingInvoke& p) { return p.dead; });
}

// --- Deferred work -------------------------------------------------------------------

void World::RunDeferred() {
    if (!m_DelayedDestroys.empty()) {
        std::vector<DelayedDestroy> current;
        // Swapped out so that entries not yet due can be put back into the member while this copy
        // is walked.
        current.swap(m_DelayedDestroys);
        for (auto& d : current) {
            Object* o = d.target.Get();
            if (!o || o->m_Destroyed) continue;
            if (m_Time.time >= d.due) Destroy(o);
            else m_DelayedDestroys.push_back(d);
        }
    }
    // Destroying may queue more work, so both queues are drained in rounds until they stay empty.
    // Handles that no longer resolve are skipped, which covers an entry queued twice.
    while (!m_ComponentRemovals.empty() || !m_DestroyQueue.empty()) {
        std::vector<Handle<Component>> removals;
        removals.swap(m_ComponentRemovals);
        for (auto& h : removals) {
            Component* c = h.Get();
            if (!c) continue;
            Object* o = c->m_Object;
            DestroyComponentNow(c);
            // Searched for only after DestroyComponentNow, as its position may have changed by
            // then.
            auto& cs = o->m_Components;
            for (auto it = cs.begin(); it != cs.end(); ++it)
                if (it->get() == c) {
                    cs.erase(it);
                    break;
                }
        }
        std::vector<Handle<Object>> queue;
        queue.swap(m_DestroyQueue);
        for (auto& h : queue)
            if (Object* o = h.Get()) DestroyNow(o);
    }
    if (m_ObjectsHaveHoles) {
        std::size_t w = 0;
        for (std::size_t r = 0; r < m_Objects.size(); ++r) {
            if (!m_Objects[r]) continue;
            // m_WorldIndex must follow each object to its new slot: in [A, null, B], B moves from
            // 2 to 1 and the list shrinks to two.
            m_Objects[r]->m_WorldIndex = w;
            if (w != r) m_Objects[w] = std::move(m_Objects[r]);
            ++w;
        }
        m_Objects.resize(w);
        m_ObjectsHaveHoles = false;
    }
    // Comes last, so the queues are already drained when a load replaces the scene.
    RunPendingLoad();
}

}  // namespace engine
