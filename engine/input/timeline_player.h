#pragma once
// Plays an input timeline into the input system as its own source, and hands the events that
// are not input (clicks, placements, camera turns, quit) to handlers the app installs.
//
// Call Advance once per frame after InputSystem::BeginFrame with the unscaled time since the
// timeline started. An event fires in the first frame whose time has reached its "at" (within
// 0.1 ms, so a frame clock built by adding 1/60 s still fires at the frame it names).
// A press always shows for one frame and an axis interval for at least one frame, even when a
// long frame steps over them.

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "engine/input/input_system.h"
#include "engine/input/input_timeline.h"

namespace engine {

class TimelinePlayer {
public:
    using Handler = std::function<void(const TimelineEvent&)>;

    /// Adds a "timeline" source to input and declares the timeline's names; input must outlive this.
    TimelinePlayer(InputSystem& input, InputTimeline timeline);
    TimelinePlayer(const TimelinePlayer&) = delete;
    TimelinePlayer& operator=(const TimelinePlayer&) = delete;

    /// Clicks an interface button by Path or Label.
    Handler OnClick;
    /// Places the object at Path at Position (with Rotation if set).
    Handler OnPlace;
    /// Turns the camera to (or by, when Relative) Yaw and/or Pitch.
    Handler OnCamera;
    /// Sends the named Message to the object at Path.
    Handler OnMessage;
    /// Ends the run.
    Handler OnQuit;
    /// Clones Template at Position (turned by Rotation if set), named Name when not empty.
    Handler OnSpawn;

    /// Feeds everything due by unscaledTime [s since the timeline started; never decreasing].
    void Advance(double unscaledTime);
    /// True once every event has started and every hold and interval has ended.
    bool Finished() const;
    /// Plays the timeline again from its start (time 0 is the caller's next Advance origin),
    /// on the same input source: everything held is let go first.
    void Restart();
    /// True once a quit event has fired.
    bool QuitRequested() const { return m_Quit; }
    /// The timeline being played.
    const InputTimeline& Timeline() const { return m_Timeline; }
    /// The source this feeds into the input system.
    InputSourceId Source() const { return m_Source; }

private:
    struct Hold {
        std::string Button;
        double ReleaseAt;
    };
    struct Interval {
        const TimelineEvent* Event;
        bool Shown;  // has been fed for at least one frame
    };

    void Start(const TimelineEvent& e);
    void Dispatch(const Handler& handler, const TimelineEvent& e);

    InputSystem& m_Input;
    InputTimeline m_Timeline;
    InputSourceId m_Source;
    std::size_t m_Next = 0;
    std::vector<Hold> m_Holds;
    std::map<std::string, int> m_HoldCounts;
    std::vector<Interval> m_Intervals;
    std::vector<std::string> m_AxisNames;
    std::vector<TimelineEventType> m_WarnedUnhandled;
    bool m_Quit = false;
};

}  // namespace engine
