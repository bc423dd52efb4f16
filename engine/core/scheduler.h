#pragma once
// Keeps the runs of timed sequences that wait, and resumes them at their moment of the frame.

#include <string_view>
#include <vector>

#include "engine/core/sequence.h"

namespace engine {

struct GameTime;

class Scheduler {
public:
    explicit Scheduler(const GameTime& time) : m_Time(time) {}
    ~Scheduler();
    Scheduler(const Scheduler&) = delete;
    Scheduler& operator=(const Scheduler&) = delete;

    /// Starts a run for owner (may be null for runs owned by nobody) and runs it to its first wait.
    SequenceRef Start(Component* owner, Sequence sequence, std::string_view name, bool byName);
    /// Stops a run; a run that is executing stops at its next wait.
    void Stop(SequencePromise* run);

    /// Step 4 of the frame: next-frame waits, due timers and conditions.
    void ResumeFrame();
    /// Step 8 of the frame: end-of-frame waits.
    void ResumeEndOfFrame();

    /// Number of runs waiting in any list.
    int WaitingCount() const;

    // Used by the awaiters.
    void Wait(SequencePromise* run, WaitKind kind);
    /// Starts child as a run of parent's owner; true when parent must wait for it.
    bool StartChild(SequencePromise* parent, Sequence::Handle child);
    const GameTime& Time() const { return m_Time; }

private:
    void Resume(SequencePromise* run);
    void Finish(SequencePromise* run);
    void Drain(std::vector<SequencePromise*>& list, std::vector<SequencePromise*>& spare);

    const GameTime& m_Time;
    std::vector<SequencePromise*> m_NextFrame, m_EndOfFrame, m_Scaled, m_Unscaled, m_Conditions;
    std::vector<SequencePromise*> m_Spare;
};

}  // namespace engine
