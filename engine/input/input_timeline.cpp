#include "engine/input/input_timeline.h"

#include <algorithm>
#include <cmath>

#include "engine/input/json_fields.h"

namespace engine {

const char* TimelineEventTypeName(TimelineEventType type) {
    switch (type) {
        case TimelineEventType::Press: return "press";
        case TimelineEventType::Axis: return "axis";
        case TimelineEventType::Click: return "click";
        case TimelineEventType::Place: return "place";
        case TimelineEventType::Camera: return "camera";
        case TimelineEventType::Message: return "message";
        case TimelineEventType::Quit: return "quit";
    }
    return "?";
}

namespace {

TimelineEventType ParseType(const JsonFields& f) {
    std::string type = f.String("type");
    for (auto t : {TimelineEventType::Press, TimelineEventType::Axis, TimelineEventType::Click,
                   TimelineEventType::Place, TimelineEventType::Camera, TimelineEventType::Message,
                   TimelineEventType::Quit})
        if (type == TimelineEventTypeName(t)) return t;
    f.Fail("type", "must be one of press, axis, click, place, camera, message, quit, not \"" + type + "\"");
}

TimelineEvent ParseEvent(const nlohmann::json& item, int index, const std::string& sourceName) {
    const std::string where = sourceName + ": events[" + std::to_string(index) + "]";
    TimelineEvent e;
    e.Index = index;
    e.Type = ParseType(JsonFields(item, where));
    JsonFields f(item, where + " (" + TimelineEventTypeName(e.Type) + ")");
    e.At = f.Number("at");
    if (!(e.At >= 0)) f.Fail("at", "must be 0 or more");

    switch (e.Type) {
        case TimelineEventType::Press:
            f.AllowOnly({"at", "type", "button", "duration"});
            e.Button = f.String("button");
            e.Duration = f.OptionalNumber("duration").value_or(0);
            if (!(e.Duration >= 0)) f.Fail("duration", "must be 0 or more");
            break;
        case TimelineEventType::Axis: {
            f.AllowOnly({"at", "type", "axis", "value", "until"});
            e.Axis = f.String("axis");
            double value = f.Number("value");
            if (!(value >= -1 && value <= 1)) f.Fail("value", "must be between -1 and 1");
            e.Value = static_cast<float>(value);
            e.Until = f.Number("until");
            if (!(e.Until > e.At)) f.Fail("until", "must be later than \"at\"");
            break;
        }
        case TimelineEventType::Click: {
            f.AllowOnly({"at", "type", "path", "label"});
            auto path = f.OptionalString("path");
            auto label = f.OptionalString("label");
            if (path.has_value() == label.has_value()) f.FailEntry("needs exactly one of \"path\" and \"label\"");
            e.Path = path.value_or("");
            e.Label = label.value_or("");
            break;
        }
        case TimelineEventType::Place: {
            f.AllowOnly({"at", "type", "path", "position", "to", "rotation", "yaw"});
            e.Path = f.String("path");
            if (f.Has("to") == f.Has("position")) f.FailEntry("needs either \"position\" or \"to\"");
            if (f.Has("to")) e.To = f.String("to");
            else e.Position = f.Vec3("position");
            if (f.Has("rotation") && f.Has("yaw")) f.Fail("yaw", "give either \"rotation\" or \"yaw\", not both");
            if (f.Has("rotation")) e.Rotation = Quaternion::Euler(f.Vec3("rotation"));
            if (auto yaw = f.OptionalNumber("yaw")) e.Rotation = Quaternion::Euler(0, static_cast<float>(*yaw), 0);
            break;
        }
        case TimelineEventType::Camera: {
            f.AllowOnly({"at", "type", "yaw", "pitch", "relative"});
            if (auto yaw = f.OptionalNumber("yaw")) e.Yaw = static_cast<float>(*yaw);
            if (auto pitch = f.OptionalNumber("pitch")) e.Pitch = static_cast<float>(*pitch);
            if (!e.Yaw && !e.Pitch) f.FailEntry("needs \"yaw\" or \"pitch\"");
            e.Relative = f.Bool("relative", false);
            break;
        }
        case TimelineEventType::Message:
            f.AllowOnly({"at", "type", "path", "message"});
            e.Path = f.String("path");
            e.Message = f.String("message");
            if (e.Message.empty()) f.Fail("message", "must not be empty");
            break;
        case TimelineEventType::Quit: f.AllowOnly({"at", "type"}); break;
    }
    return e;
}

}  // namespace

InputTimeline InputTimeline::Load(const std::string& path) { return FromJson(ReadJsonFile(path), path); }

InputTimeline InputTimeline::Parse(std::string_view text, const std::string& sourceName) {
    return FromJson(ParseJsonText(text, sourceName), sourceName);
}

InputTimeline InputTimeline::FromJson(const nlohmann::json& root, const std::string& sourceName) {
    JsonFields top(root, sourceName);
    top.AllowOnly({"events"});
    if (!root.contains("events")) top.Fail("events", "missing");
    const auto& events = root.at("events");
    if (!events.is_array()) top.Fail("events", "must be an array");

    InputTimeline out;
    out.SourceName = sourceName;
    for (std::size_t i = 0; i < events.size(); ++i)
        out.Events.push_back(ParseEvent(events[i], static_cast<int>(i), sourceName));
    std::stable_sort(out.Events.begin(), out.Events.end(),
                     [](const TimelineEvent& a, const TimelineEvent& b) { return a.At < b.At; });
    return out;
}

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
