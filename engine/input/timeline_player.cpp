/*
 * Plays a list of timed events against a clock the caller supplies. Each Advance starts the events
 * now due, lets go the holds that have run out, then posts one value per timeline axis; events
 * that aren't input are passed on to handlers as they start. The starting loop stops at the first
 * event still ahead, so playback counts on the list being ordered by At.
 */
#include "engine/input/timeline_player.h"

#include <algorithm>
#include <cmath>

#include "engine/log/log.h"

namespace engine {

namespace {
// Frame clocks are sums of float steps; without this slack an event at 1.0 s could fire one
// frame late at t = 0.99999. Far below any frame time, so nothing fires a frame early.
constexpr double kSlack = 1e-4;
}  // namespace

TimelinePlayer::TimelinePlayer(InputSystem& input, InputTimeline timeline)
    : m_Input(input), m_Timeline(std::move(timeline)), m_Source(input.AddSource("timeline")) {
    for (const auto& e : m_Timeline.Events) {
        if (e.Type == TimelineEventType::Press) m_Input.DeclareButton(e.Button);
        if (e.Type == TimelineEventType::Axis) {
            m_Input.DeclareAxis(e.Axis);
            if (std::find(m_AxisNames.begin(), m_AxisNames.end(), e.Axis) == m_AxisNames.end())
                m_AxisNames.push_back(e.Axis);
        }
    }
}

void TimelinePlayer::Restart() {
    // Held buttons and axis values live in the input system as well, so the source is released
    // along with the player's own record of them. Warnings already given stay noted and aren't
    // repeated in the next run.
    m_Input.ReleaseSource(m_Source);
    m_Next = 0;
    m_Holds.clear();
    m_HoldCounts.clear();
    m_Intervals.clear();
    m_Quit = false;
}

void TimelinePlayer::Advance(double unscaledTime) {
    const double now = unscaledTime + kSlack;
    const auto& events = m_Timeline.Events;
    while (m_Next < events.size() && events[m_Next].At <= now) Start(events[m_Next++]);

    // Releases after starts: a hold that begins and ends within one step still shows as a press.
    for (auto it = m_Holds.begin(); it != m_Holds.end();) {
        if (it->ReleaseAt <= now) {
            // Counted so that overlapping holds act as one press: holds over 1..3 s and 2..4 s on
            // one button release it at 4 s.
            if (--m_HoldCounts[it->Button] == 0) m_Input.SetButton(m_Source, it->Button, false);
            it = m_Holds.erase(it);
        } else {
            ++it;
        }
    }

    for (const auto& name : m_AxisNames) {
        float value = 0;
        for (auto& interval : m_Intervals) {
            const TimelineEvent& e = *interval.Event;
            if (e.Axis != name) continue;
            if (now < e.Until || !interval.Shown) {
                // The interval furthest from 0 wins, -0.9 over 0.5, and on equal size the one
                // started first. An interval not yet shown counts even past its end, so a long
                // frame can't swallow it.
                if (std::fabs(e.Value) > std::fabs(value)) value = e.Value;
                interval.Shown = true;
            }
        }
        m_Input.SetAxis(m_Source, name, value);
    }
    std::erase_if(m_Intervals, [&](const Interval& i) { return i.Shown && i.Event->Until <= now; });
}

void TimelinePlayer::Start(const TimelineEvent& e) {
    switch (e.Type) {
        case TimelineEventType::Press:
            if (e.Duration <= 0) {
                m_Input.TapButton(m_Source, e.Button);
            } else {
                if (m_HoldCounts[e.Button]++ == 0) m_Input.SetButton(m_Source, e.Button, true);
                m_Holds.push_back({e.Button, e.At + e.Duration});
            }
            break;
        // The pointer stays valid because m_Timeline's events aren't changed after construction
        // and the player can't be copied or moved.
        case TimelineEventType::Axis: m_Intervals.push_back({&e, false}); break;
        case TimelineEventType::Click: Dispatch(OnClick, e); break;
        case TimelineEventType::Place: Dispatch(OnPlace, e); break;
        case TimelineEventType::Camera: Dispatch(OnCamera, e); break;
        case TimelineEventType::Message: Dispatch(OnMessage, e); break;
        case TimelineEventType::Spawn: Dispatch(OnSpawn, e); break;
        case TimelineEventType::Quit:
            // Polling QuitRequested() is enough, so no handler is no warning.
            m_Quit = true;
            if (OnQuit) OnQuit(e);
            break;
    }
}

void TimelinePlayer::Dispatch(const Handler& handler, const TimelineEvent& e) {
    if (handler) {
        handler(e);
        return;
    }
    if (std::find(m_WarnedUnhandled.begin(), m_WarnedUnhandled.end(), e.Type) != m_WarnedUnhandled.end()) return;
    m_WarnedUnhandled.push_back(e.Type);
    Log().warn("Input timeline {}: events[{}] at {:.3f} s: nothing handles {} events; skipping them",
               m_Timeline.SourceName, e.Index, e.At, TimelineEventTypeName(e.Type));
}

// A press without a duration leaves no hold, so this can turn true in the same Advance that taps
// the last button.
bool TimelinePlayer::Finished() const {
    return m_Next == m_Timeline.Events.size() && m_Holds.empty() && m_Intervals.empty();
}

}  // namespace engine
