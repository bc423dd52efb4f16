#pragma once
// A scripted input timeline (the --input option): events on the unscaled clock, so they run
// while the game is paused (time scale 0) exactly as when it runs.
//
// Format — one object with an "events" list; any object may carry a "comment" string. Every
// event has "at" [s of unscaled time since the timeline started, 0..86400, at most a day; "duration" and "until" too] and a "type":
//   { "at": 1.0, "type": "press", "button": "Punch" }                   down for one frame
//   { "at": 2.0, "type": "press", "button": "Fire1", "duration": 0.5 }  held for 0.5 s
//   { "at": 3.0, "type": "axis", "axis": "Vertical", "value": 1, "until": 5.0 }
//                     axis held at value [-1..1] from at (inclusive) to until (exclusive)
//   { "at": 4.0, "type": "click", "path": "Canvas/MainMenu/Play" }      interface button by path
//   { "at": 4.0, "type": "click", "label": "Play" }                     ... or by its label
//   { "at": 5.0, "type": "place", "path": "Hero", "position": [0, 0, 5], "yaw": 90 }
//                     place an object; optional "yaw" [deg] or "rotation" [x, y, z Euler deg]
//   { "at": 5.0, "type": "place", "path": "Hero", "to": "Marks/Gunfight Front" }
//                     ... or at another object's placement (its rotation unless one is given)
//   { "at": 6.0, "type": "camera", "yaw": 45, "pitch": 20, "relative": false }
//                     turn the camera to (or, relative, by) yaw and/or pitch [deg]
//   { "at": 8.0, "type": "message", "path": "Enemies/Thug 1", "message": "Kill" }
//                     send a named message to an object (scripted tests and demos)
//   { "at": 8.5, "type": "spawn", "template": "pedestrian", "name": "Target", "position": [0, 0, 5], "yaw": 90 }
//                     clone a template as a new scene object (name optional, yaw [deg] optional)
//   { "at": 9.0, "type": "quit" }                                       end the run
// Events run in time order; events at the same time run in file order. Errors name the file,
// the event index and the field.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "engine/math/quaternion.h"
#include "engine/math/vector.h"

namespace engine {

enum class TimelineEventType { Press, Axis, Click, Place, Camera, Message, Quit, Spawn };

/// Text of a type as written in timeline files ("press", "axis", ...).
const char* TimelineEventTypeName(TimelineEventType type);

struct TimelineEvent {
    TimelineEventType Type = TimelineEventType::Press;
    double At = 0;        ///< start [s, unscaled]
    int Index = 0;        ///< position in the file's "events" list
    // press
    std::string Button;
    double Duration = 0;  ///< hold time [s]; 0 = down for one frame
    // axis
    std::string Axis;
    float Value = 0;      ///< [-1..1]
    double Until = 0;     ///< end, exclusive [s, unscaled]
    // click (Path or Label), place and message (Path)
    std::string Path;
    std::string Label;
    // message
    std::string Message;
    // spawn: the template and the clone's name (empty: the template's)
    std::string Template;
    std::string Name;
    // place and spawn
    Vector3 Position;
    std::optional<Quaternion> Rotation;
    /// Path of an object to stand at instead of Position; empty when Position is given.
    std::string To;
    // camera
    std::optional<float> Yaw;    ///< [deg]
    std::optional<float> Pitch;  ///< [deg]
    bool Relative = false;
};

struct InputTimeline {
    std::string SourceName;             ///< the file, for messages
    std::vector<TimelineEvent> Events;  ///< sorted by At, ties in file order

    /// Loads a timeline file; throws InputError naming the file, event index and field.
    static InputTimeline Load(const std::string& path);
    /// Reads a timeline from JSON text; sourceName stands for the file in errors.
    static InputTimeline Parse(std::string_view text, const std::string& sourceName);
    static InputTimeline FromJson(const nlohmann::json& root, const std::string& sourceName);
    /// The last moment at which anything starts or ends [s].
    double EndTime() const;
};

}  // namespace engine
