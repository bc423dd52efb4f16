#pragma once
// Timed sequences: C++20 coroutines owned by a component and resumed by the world.
//
//   Sequence Blink() {
//       while (true) { Toggle(); co_await WaitSeconds(0.5f); }
//   }
//   StartSequence("Blink", Blink());

#include <coroutine>
#include <functional>
#include <memory>
#include <string>

namespace engine {

class Component;
class Scheduler;
struct SequencePromise;

enum class WaitKind { None, NextFrame, EndOfFrame, ScaledSeconds, UnscaledSeconds, Condition, Child };

/// Shared between a run and the references to it; cleared when the run ends.
struct RunToken {
    SequencePromise* run = nullptr;
};

/// A weak reference to a started run.
class SequenceRef {
public:
    SequenceRef() = default;
    explicit SequenceRef(std::shared_ptr<RunToken> token) : m_Token(std::move(token)) {}
    /// True while the run has neither finished nor been stopped.
    bool Running() const;
    SequencePromise* Get() const { return m_Token ? m_Token->run : nullptr; }

private:
    std::shared_ptr<RunToken> m_Token;
};

/// The return type of a timed sequence. It does nothing until a component starts it.
class Sequence {
public:
    using promise_type = SequencePromise;
    using Handle = std::coroutine_handle<SequencePromise>;

    Sequence() = default;
    explicit Sequence(Handle h) : m_Handle(h) {}
    Sequence(Sequence&& o) noexcept : m_Handle(o.m_Handle) { o.m_Handle = {}; }
    Sequence& operator=(Sequence&& o) noexcept;
    Sequence(const Sequence&) = delete;
    Sequence& operator=(const Sequence&) = delete;
    ~Sequence();

    /// Hands the coroutine over (to the scheduler); the Sequence becomes empty.
    Handle Release() {
        Handle h = m_Handle;
        m_Handle = {};
        return h;
    }
    explicit operator bool() const { return static_cast<bool>(m_Handle); }

    /// `co_await Other()` starts Other as a child run and waits for it to finish.
    bool await_ready() const noexcept { return false; }
    bool await_suspend(std::coroutine_handle<SequencePromise> parent);
    void await_resume() const noexcept {}

private:
    Handle m_Handle;
};

struct SequencePromise {
    Scheduler* scheduler = nullptr;
    Component* owner = nullptr;
    std::string name;
    bool byName = false;
    bool cancelled = false;
    bool executing = false;
    WaitKind wait = WaitKind::None;
    double due = 0;
    std::function<bool()> condition;
    bool conditionWhile = false;
    SequencePromise* continuation = nullptr;  // parent waiting for this run
    SequencePromise* child = nullptr;         // run this one waits for
    std::shared_ptr<RunToken> token;

    Sequence get_return_object() { return Sequence(Sequence::Handle::from_promise(*this)); }
    std::suspend_always initial_suspend() noexcept { return {}; }
    std::suspend_always final_suspend() noexcept { return {}; }
    void return_void() noexcept {}
    void unhandled_exception();
    Sequence::Handle Handle() { return Sequence::Handle::from_promise(*this); }
};

// --- Waits ---

struct NextFrameAwaiter {
    bool await_ready() const noexcept { return false; }
    bool await_suspend(std::coroutine_handle<SequencePromise> h);
    void await_resume() const noexcept {}
};

struct EndOfFrameAwaiter {
    bool await_ready() const noexcept { return false; }
    bool await_suspend(std::coroutine_handle<SequencePromise> h);
    void await_resume() const noexcept {}
};

struct SecondsAwaiter {
    float seconds;
    bool unscaled;
    bool await_ready() const noexcept { return false; }
    bool await_suspend(std::coroutine_handle<SequencePromise> h);
    void await_resume() const noexcept {}
};

struct ConditionAwaiter {
    std::function<bool()> condition;
    bool waitWhile;
    bool await_ready() const { return condition() != waitWhile; }
    bool await_suspend(std::coroutine_handle<SequencePromise> h);
    void await_resume() const noexcept {}
};

struct RunAwaiter {
    SequenceRef run;
    bool await_ready() const noexcept { return !run.Running(); }
    bool await_suspend(std::coroutine_handle<SequencePromise> h);
    void await_resume() const noexcept {}
};

/// Resumes in the next frame, after Update.
inline NextFrameAwaiter NextFrame() { return {}; }
/// Resumes at the end of this frame, after rendering.
inline EndOfFrameAwaiter EndOfFrame() { return {}; }
/// Resumes once `seconds` of scaled time have passed (frozen while the time scale is 0) [s].
inline SecondsAwaiter WaitSeconds(float seconds) { return {seconds, false}; }
/// Resumes once `seconds` of real time have passed, whatever the time scale [s].
inline SecondsAwaiter WaitUnscaledSeconds(float seconds) { return {seconds, true}; }
/// Resumes when the condition holds (checked now, then once per frame).
inline ConditionAwaiter WaitUntil(std::function<bool()> condition) { return {std::move(condition), false}; }
/// Resumes when the condition stops holding.
inline ConditionAwaiter WaitWhile(std::function<bool()> condition) { return {std::move(condition), true}; }
/// Resumes when another, already started run ends.
inline RunAwaiter WaitFor(SequenceRef run) { return {std::move(run)}; }

}  // namespace engine
