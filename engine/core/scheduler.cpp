/*
 * Drives timed sequences as coroutines: Start takes the frame over from its Sequence and runs it
 * to its first wait, where an awaiter parks it in one of five lists. The frame passes empty those
 * lists and resume what is due, and Finish destroys an ended run and wakes its parent. A run
 * waiting for a child sits in no list; the child's continuation wakes it. Stopping a listed or
 * executing run only marks it, so the pointers held by a pass or by Resume stay valid until that
 * code destroys the run.
 */
#include "engine/core/scheduler.h"

#include <algorithm>
#include <cassert>

#include "engine/core/object.h"
#include "engine/core/time.h"
#include "engine/core/world.h"
#include "engine/log/log.h"

namespace engine {

// The token outlives the coroutine frame, so a reference can be asked after its run has ended; a
// default reference has no token and gives false.
bool SequenceRef::Running() const { return m_Token && m_Token->run && !m_Token->run->cancelled; }

Sequence& Sequence::operator=(Sequence&& o) noexcept {
    // Without this check a self-move would destroy the coroutine it is meant to keep.
    if (this != &o) {
        if (m_Handle) m_Handle.destroy();
        m_Handle = o.m_Handle;
        o.m_Handle = {};
    }
    return *this;
}

Sequence::~Sequence() {
    if (m_Handle) m_Handle.destroy();
}

// A false result lets the parent carry on without suspending, as with an empty sequence or a child
// that ended before its first wait.
bool Sequence::await_suspend(std::coroutine_handle<SequencePromise> parent) {
    auto& p = parent.promise();
    return p.scheduler->StartChild(&p, Release());
}

// Rethrows to reach the message. Once this returns, the coroutine goes to its final suspend, so
// Resume sees it as done and a waiting parent goes on as after a normal end.
void SequencePromise::unhandled_exception() {
    try {
        throw;
    } catch (const std::exception& e) {
        if (owner && owner->GetObject()) owner->GetWorld().ReportComponentFault(owner, "timed sequence", e.what());
        else Log().error("timed sequence failed: {}", e.what());
    }
}

bool NextFrameAwaiter::await_suspend(std::coroutine_handle<SequencePromise> h) {
    h.promise().scheduler->Wait(&h.promise(), WaitKind::NextFrame);
    // True even when Wait ignored a stopped run: suspending hands control back to Resume, which
    // destroys it.
    return true;
}

bool EndOfFrameAwaiter::await_suspend(std::coroutine_handle<SequencePromise> h) {
    h.promise().scheduler->Wait(&h.promise(), WaitKind::EndOfFrame);
    return true;
}

bool SecondsAwaiter::await_suspend(std::coroutine_handle<SequencePromise> h) {
    auto& p = h.promise();
    const GameTime& t = p.scheduler->Time();
    // The deadline is fixed here on the chosen clock: waiting 0.5 s from time 2.0 gives due 2.5.
    p.due = (unscaled ? t.unscaledTime : t.time) + static_cast<double>(seconds);
    p.scheduler->Wait(&p, unscaled ? WaitKind::UnscaledSeconds : WaitKind::ScaledSeconds);
    return true;
}

bool ConditionAwaiter::await_suspend(std::coroutine_handle<SequencePromise> h) {
    auto& p = h.promise();
    p.condition = std::move(condition);
    p.conditionWhile = waitWhile;
    p.scheduler->Wait(&p, WaitKind::Condition);
    return true;
}

bool RunAwaiter::await_suspend(std::coroutine_handle<SequencePromise> h) {
    auto& p = h.promise();
    SequencePromise* other = run.Get();
    if (!other || other->cancelled) return false;
    // Polled rather than chained, so stopping either run never leaves the other pointing at it.
    std::shared_ptr<RunToken> token = other->token;
    // Captures the token instead of the promise, so the check still works once the other run's
    // frame is gone.
    p.condition = [token] { return !token->run || token->run->cancelled; };
    p.conditionWhile = false;
    p.scheduler->Wait(&p, WaitKind::Condition);
    return true;
}

Scheduler::~Scheduler() {
    auto destroyAll = [](std::vector<SequencePromise*>& list) {
        for (auto* p : list) {
            if (p->token) p->token->run = nullptr;
            p->Handle().destroy();
        }
        list.clear();
    };
    destroyAll(m_NextFrame);
    destroyAll(m_EndOfFrame);
    destroyAll(m_Scaled);
    destroyAll(m_Unscaled);
    destroyAll(m_Conditions);
}

SequenceRef Scheduler::Start(Component* owner, Sequence sequence, std::string_view name, bool byName) {
    if (!sequence) return {};
    // A refused sequence still belongs to the parameter, whose destructor frees it with none of
    // its body run.
    if (owner && owner->GetObject() && !owner->GetObject()->ActiveInHierarchy()) {
        Log().warn("Coroutine couldn't be started because the game object '{}' is inactive!",
                   owner->GetObject()->Name());
        return {};
    }
    auto h = sequence.Release();
    auto& p = h.promise();
    p.scheduler = this;
    p.owner = owner;
    p.name = std::string(name);
    p.byName = byName;
    p.token = std::make_shared<RunToken>();
    p.token->run = &p;
    if (owner) owner->m_Runs.push_back(&p);
    // Taken before Resume, which may run the sequence to its end and destroy p.
    SequenceRef ref(p.token);
    Resume(&p);
    return ref;
}

bool Scheduler::StartChild(SequencePromise* parent, Sequence::Handle child) {
    if (!child) return false;
    auto& c = child.promise();
    c.scheduler = this;
    c.owner = parent->owner;
    c.token = std::make_shared<RunToken>();
    c.token->run = &c;
    if (c.owner) c.owner->m_Runs.push_back(&c);
    parent->child = &c;
    parent->wait = WaitKind::Child;
    std::shared_ptr<RunToken> token = c.token;
    Resume(&c);
    if (!token->run) {
        // Finished (or stopped) synchronously: the parent goes straight on.
        parent->child = nullptr;
        parent->wait = WaitKind::None;
        return false;
    }
    // Set only after Resume, so a child that ends inside it cannot resume the parent, which is
    // still executing its co_await.
    c.continuation = parent;
    return true;
}

void Scheduler::Wait(SequencePromise* run, WaitKind kind) {
    if (run->cancelled) return;  // stopped while executing: Resume destroys it
    run->wait = kind;
    switch (kind) {
        case WaitKind::NextFrame: m_NextFrame.push_back(run); break;
        case WaitKind::EndOfFrame: m_EndOfFrame.push_back(run); break;
        case WaitKind::ScaledSeconds: m_Scaled.push_back(run); break;
        case WaitKind::UnscaledSeconds: m_Unscaled.push_back(run); break;
        case WaitKind::Condition: m_Conditions.push_back(run); break;
        default: assert(false && "not a list wait"); break;
    }
}

// The run cannot be destroyed during h.resume(), because Stop leaves an executing run alone; that
// is why its fields can be read afterwards.
void Scheduler::Resume(SequencePromise* run) {
    run->wait = WaitKind::None;
    auto h = run->Handle();
    run->executing = true;
    h.resume();
    run->executing = false;
    if (h.done()) {
        Finish(run);
    } else if (run->cancelled && (run->wait == WaitKind::None || run->wait == WaitKind::Child)) {
        // Stopped while it was executing: it must not wait any longer.
        Finish(run);
    }
}

void Scheduler::Finish(SequencePromise* run) {
    bool completed = !run->cancelled;
    if (run->child) {
        SequencePromise* child = run->child;
        run->child = nullptr;
        // Unlinked first, so that stopping the child cannot wake this run while it is being
        // destroyed.
        child->continuation = nullptr;
        Stop(child);
    }
    if (Component* owner = run->owner) {
        auto& runs = owner->m_Runs;
        auto it = std::find(runs.begin(), runs.end(), run);
        if (it != runs.end()) {
            *it = runs.back();
            runs.pop_back();
        }
    }
    if (run->token) run->token->run = nullptr;
    SequencePromise* cont = run->continuation;
    run->Handle().destroy();
    if (cont && !cont->cancelled && cont->wait == WaitKind::Child) {
        if (cont->child == run) cont->child = nullptr;
        // A child that ended by itself resumes its parent at once; after a stopped child the
        // parent goes on through the next-frame list.
        if (completed) Resume(cont);
        else Wait(cont, WaitKind::NextFrame);
    }
}

void Scheduler::Stop(SequencePromise* run) {
    if (!run || run->cancelled) return;
    run->cancelled = true;
    if (Component* owner = run->owner) {
        auto& runs = owner->m_Runs;
        auto it = std::find(runs.begin(), runs.end(), run);
        if (it != runs.end()) {
            *it = runs.back();
            runs.pop_back();
        }
        // The owner may be gone by the time a drain reaches this run, so Finish must find no
        // pointer to it.
        run->owner = nullptr;
    }
    if (run->token) run->token->run = nullptr;
    if (run->executing) return;  // ends when control comes back to Resume
    if (run->wait == WaitKind::Child) {
        // Not in any list: nothing else will ever see it.
        Finish(run);
    }
    // Runs in a list are dropped when the list is next drained; an executing run ends at its next wait.
}

// Swapping first means runs that wait again land in the emptied list, not in the one being walked.
// A loop around NextFrame thus advances once per pass instead of spinning forever.
void Scheduler::Drain(std::vector<SequencePromise*>& list, std::vector<SequencePromise*>& spare) {
    spare.clear();
    spare.swap(list);
    for (auto* p : spare) {
        if (p->cancelled) Finish(p);
        else Resume(p);
    }
    spare.clear();
}

// The lists are handled in a fixed order: next frame, scaled, unscaled, conditions. A run that
// moves to a later list is checked again in this same pass, while one that returns to its own or
// an earlier list waits for the next.
void Scheduler::ResumeFrame() {
    Drain(m_NextFrame, m_Spare);

    auto timers = [this](std::vector<SequencePromise*>& list, double now) {
        if (list.empty()) return;
        std::vector<SequencePromise*> current;
        current.swap(list);
        for (auto* p : current) {
            if (p->cancelled) Finish(p);
            else if (now >= p->due) Resume(p);
            else list.push_back(p);
        }
    };
    timers(m_Scaled, m_Time.time);
    timers(m_Unscaled, m_Time.unscaledTime);

    if (!m_Conditions.empty()) {
        std::vector<SequencePromise*> current;
        current.swap(m_Conditions);
        for (auto* p : current) {
            if (p->cancelled) {
                Finish(p);
                continue;
            }
            bool holds = p->condition();
            // WaitUntil stores false and resumes on true; WaitWhile stores true and resumes on
            // false.
            if (holds != p->conditionWhile) {
                // Cleared before Resume, since p may no longer exist after it.
                p->condition = nullptr;
                Resume(p);
            } else {
                m_Conditions.push_back(p);
            }
        }
    }
}

void Scheduler::ResumeEndOfFrame() {
    std::vector<SequencePromise*> spare;
    Drain(m_EndOfFrame, spare);
}

// Counts stopped runs until a pass drops them, but not parents waiting for a child.
int Scheduler::WaitingCount() const {
    return static_cast<int>(m_NextFrame.size() + m_EndOfFrame.size() + m_Scaled.size() + m_Unscaled.size() +
                            m_Conditions.size());
}

}  // namespace engine
