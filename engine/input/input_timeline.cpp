/*
 * Turns the JSON of an input timeline into a list of events sorted by time. The root object is
 * checked first, then each event is read in two steps: its type alone, then the fields that type
 * allows. Keys that exclude one another are held as optionals until validation, which settles them
 * into the final event. Faults in the structure or in a field leave as InputError with the source
 * name and, for events, the index in the file.
 */
#include "engine/input/input_timeline.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include <nlohmann/json.hpp>

#include "engine/core/load_error.h"
#include "engine/input/json_fields.h"

namespace engine {

// Also used when an event fails to parse, to name its type in the error.
const char* TimelineEventTypeName(TimelineEventType type) {
    switch (type) {
        case TimelineEventType::Press: return "press";
        case TimelineEventType::Axis: return "axis";
        case TimelineEventType::Click: return "click";
        case TimelineEventType::Place: return "place";
        case TimelineEventType::Camera: return "camera";
        case TimelineEventType::Message: return "message";
        case TimelineEventType::Quit: return "quit";
        case TimelineEventType::Spawn: return "spawn";
    }
    // Reached only by a value outside the enum; having no default case above lets compilers warn
    // when a new type is left out.
    return "?";
}

namespace {

// A timeline is a scripted play of minutes or hours: times past a day are mistakes that would
// keep a run going for ever, and places past this are far outside any city.
constexpr double kDay = 24.0 * 3600;
constexpr double kFarthest = 100000;

// The names carry no enum values, so their order must match TimelineEventType: "press" first,
// "spawn" last. A new type needs an entry here, in the switch above and in EventRecord.
constexpr const char* kTypeNames[] = {"press", "axis", "click", "place", "camera", "message", "quit", "spawn"};

// One event as written: which keys it takes depends on its type.
struct EventRecord {
    // Refers to the caller's event, so most fields are written straight into it. E.Type must be
    // set before Describe runs, since it selects the fields.
    TimelineEvent& E;
    // Optional so that OnValidate can tell an absent key from a given one; the plain strings and
    // vector in the event cannot show that.
    std::optional<std::string> Path, Label, To;
    std::optional<float> Yaw;
    std::optional<Vector3> Position;

    void Describe(FieldVisitor& v) {
        v.Field("at", E.At, Range(0, kDay), Required);
        switch (E.Type) {
            case TimelineEventType::Press:
                v.Field("button", E.Button, NonEmpty, Required);
                // Not required: when absent, Duration stays 0, which means down for one frame.
                v.Field("duration", E.Duration, Range(0, kDay));
                break;
            case TimelineEventType::Axis:
                v.Field("axis", E.Axis, NonEmpty, Required);
                v.Field("value", E.Value, Range(-1, 1), Required);
                v.Field("until", E.Until, Range(0, kDay), Required);
                break;
            case TimelineEventType::Click:
                v.Field("path", Path, NonEmpty);
                v.Field("label", Label, NonEmpty);
                break;
            case TimelineEventType::Place:
                v.Field("path", E.Path, NonEmpty, Required);
                v.Field("position", Position, Range(-kFarthest, kFarthest));
                v.Field("to", To, NonEmpty);
                v.Field("rotation", E.Rotation);
                v.Field("yaw", Yaw);
                break;
            case TimelineEventType::Camera:
                // Goes to the event's own Yaw, an angle for the camera; the record's Yaw serves
                // place and spawn, where it becomes a rotation.
                v.Field("yaw", E.Yaw);
                v.Field("pitch", E.Pitch);
                v.Field("relative", E.Relative);
                break;
            case TimelineEventType::Message:
                v.Field("path", E.Path, NonEmpty, Required);
                v.Field("message", E.Message, NonEmpty, Required);
                break;
            case TimelineEventType::Quit: break;
            case TimelineEventType::Spawn:
                v.Field("template", E.Template, NonEmpty, Required);
                v.Field("name", E.Name);
                v.Field("position", E.Position, Range(-kFarthest, kFarthest), Required);
                v.Field("yaw", Yaw);
                break;
        }
    }

    // Checks what a single field cannot show and moves the optionals into the event, so it depends
    // on Describe having filled them.
    void OnValidate() {
        switch (E.Type) {
            case TimelineEventType::Axis:
                // The end is exclusive, so at 3 with until 3 would cover no time and is rejected
                // as well.
                if (!(E.Until > E.At)) throw FieldError("until", "must be later than \"at\"");
                break;
            case TimelineEventType::Click:
                // Equal answers mean both keys or neither were given; both cases are errors.
                if (Path.has_value() == Label.has_value()) throw FieldError("needs exactly one of \"path\" and \"label\"");
                E.Path = Path.value_or("");
                E.Label = Label.value_or("");
                break;
            case TimelineEventType::Place:
                if (E.Rotation && Yaw) throw FieldError("yaw", "give either \"rotation\" or \"yaw\", not both");
                if (Position.has_value() == To.has_value()) throw FieldError("needs either \"position\" or \"to\"");
                // With "to", Position stays at its default and To is not empty; with "position",
                // To is empty. Readers tell the two forms apart by To.
                E.Position = Position.value_or(Vector3{});
                E.To = To.value_or("");
                // A yaw of 90 becomes Euler(0, 90, 0). With neither key Rotation stays unset,
                // which for "to" means taking the target's rotation.
                if (Yaw) E.Rotation = Quaternion::Euler(0, *Yaw, 0);
                break;
            case TimelineEventType::Camera:
                // Tests presence, not value, so a yaw of 0 is a valid order to turn to 0.
                if (!E.Yaw && !E.Pitch) throw FieldError("needs \"yaw\" or \"pitch\"");
                break;
            case TimelineEventType::Spawn:
                if (Yaw) E.Rotation = Quaternion::Euler(0, *Yaw, 0);
                break;
            default: break;
        }
    }
};

// The type decides the record, so it is read on its own first.
struct TypeRecord {
    TimelineEventType Type = TimelineEventType::Press;
    void Describe(FieldVisitor& v) { v.Field("type", Type, EnumNames(kTypeNames), Required); }
};

// Reads one event in two passes, each with its own error handling: the first has no type to report
// yet, the second names it.
TimelineEvent ParseEvent(const nlohmann::json& item, int index, const std::string& sourceName) {
    const std::string where = "events[" + std::to_string(index) + "]";
    TimelineEvent e;
    // Taken before sorting, so it keeps pointing at the event's place in the file.
    e.Index = index;
    try {
        TypeRecord type;
        if (!item.is_object()) throw FieldError(std::string("expected a JSON object, found ") + item.type_name());
        // Passes on the type key alone, as TypeRecord describes no other field. Without a type the
        // object is empty, and the Required rule reports it.
        const nlohmann::json typeOnly = item.contains("type") ? nlohmann::json{{"type", item.at("type")}} : nlohmann::json::object();
        ReadValues(typeOnly, type);
        e.Type = type.Type;
    } catch (const FieldError& err) {
        const FieldError outer = err.Within(where);
        throw InputError(sourceName, "", "", outer.Field(), outer.Reason());
    }
    try {
        EventRecord record{e, {}, {}, {}};
        // The listed keys are legal in an event but not described by EventRecord.
        ReadValues(item, record, {"type", "comment"});
    } catch (const FieldError& err) {
        const FieldError outer = err.Within(where);
        throw InputError(sourceName, TimelineEventTypeName(e.Type), "", outer.Field(), outer.Reason());
    }
    return e;
}

}  // namespace

InputTimeline InputTimeline::Load(const std::string& path) { return FromJson(ReadJsonFile(path), path); }

InputTimeline InputTimeline::Parse(std::string_view text, const std::string& sourceName) {
    return FromJson(ParseJsonText(text, sourceName), sourceName);
}

InputTimeline InputTimeline::FromJson(const nlohmann::json& root, const std::string& sourceName) {
    // Builds the error without throwing it; each caller writes the throw.
    auto fail = [&](const std::string& field, const std::string& reason) {
        return InputError(sourceName, "", "", field, reason);
    };
    if (!root.is_object()) throw fail("", std::string("expected a JSON object, found ") + root.type_name());
    // Runs before the check for a missing list, so a misspelt "event" is reported by its own name.
    for (auto it = root.begin(); it != root.end(); ++it)
        if (it.key() != "events" && it.key() != "comment") throw fail(it.key(), "no such field");
    if (!root.contains("events")) throw fail("events", "missing");
    const auto& events = root.at("events");
    if (!events.is_array()) throw fail("events", std::string("expected a list, found ") + events.type_name());

    InputTimeline out;
    out.SourceName = sourceName;
    for (std::size_t i = 0; i < events.size(); ++i)
        out.Events.push_back(ParseEvent(events[i], static_cast<int>(i), sourceName));
    // Must be stable, as events at the same time run in file order. Times 2, 1, 1 come out with
    // indices 1, 2, 0.
    std::stable_sort(out.Events.begin(), out.Events.end(),
                     [](const TimelineEvent& a, const TimelineEvent& b) { return a.At < b.At; });
    return out;
}

// Looks at every event, since the one starting last need not end last: an axis from 3 until 5
// outlasts a click at 4, giving 5. An empty timeline gives 0.
double InputTimeline::EndTime() const {
    double end = 0;
    for (const auto& e : Events) {
        end = std::max(end, e.At);
        if (e.Type == TimelineEventType::Press) end = std::max(end, e.At + e.Duration);
        if (e.Type == TimelineEventType::Axis) end = std::max(end, e.Until);
    }
    return end;
}

}  // namespace engine
