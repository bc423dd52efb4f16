/*
 * Checks a scripted timeline's names against those the input system knows. Without this a misspelt
 * name would go unnoticed, since setting an unknown button or axis simply creates it.
 */
#include "engine/input/input_module.h"

#include <algorithm>

#include "engine/input/input_error.h"

namespace engine {

void InputModule::CheckNames(const InputTimeline& timeline) const {
    const std::vector<std::string> buttons = m_Input.ButtonNames();
    const std::vector<std::string> axes = m_Input.AxisNames();
    auto known = [](const std::vector<std::string>& names, const std::string& name) {
        // Binary search needs sorted names, which ButtonNames and AxisNames both return.
        return std::binary_search(names.begin(), names.end(), name);
    };
    for (const TimelineEvent& e : timeline.Events) {
        // Uses the event's own Index, not its place in this loop.
        const std::string where = "events[" + std::to_string(e.Index) + "]";
        if (e.Type == TimelineEventType::Press && !known(buttons, e.Button))
            throw InputError(timeline.SourceName, "", "", where + ".button", "no input button is named '" + e.Button + "'");
        if (e.Type == TimelineEventType::Axis && !known(axes, e.Axis))
            throw InputError(timeline.SourceName, "", "", where + ".axis", "no input axis is named '" + e.Axis + "'");
    }
}

}  // namespace engine
