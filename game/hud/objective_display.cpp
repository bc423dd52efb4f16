/*
 * Turns the running objective into one line of text and writes it to the label each frame.
 * LateUpdate fetches the world's handler, TextFor words the line by objective kind, and Subject
 * picks the object whose name goes into it. Nothing is remembered between frames, so the line
 * follows the handler's records.
 */
#include "game/hud/objective_display.h"

#include <algorithm>

#include "engine/core/world.h"
#include "game/level/check_point.h"
#include "game/level/objectives_handler.h"

namespace game {

namespace {

// The objective's subject: the first associated object, preferring a checkpoint for the kinds
// that are reached rather than fought.
const engine::Object* Subject(const Objective& o) {
    const engine::Object* first = nullptr;
    for (const AssociateObject& a : o.AssociatedObjects) {
        const engine::Object* obj = a.AssociatedObject.Get();
        // Entries may have no object; they are passed over for the name but still count in a kill
        // objective's total.
        if (!obj) continue;
        if (o.ObjectiveType != ObjectiveTypes::kill && obj->GetComponent<CheckPoint>()) return obj;
        if (!first) first = obj;
    }
    return first;
}

}  // namespace

std::string ObjectiveDisplay::TextFor(const ObjectivesHandler& handler) {
    const Objective* o = handler.RunningObjective();
    // No running objective means either that the mission is over or that none has started; only
    // the first has a text.
    if (!o) return handler.MissionFinished() ? "Mission complete" : "";
    const engine::Object* subject = Subject(*o);
    switch (o->ObjectiveType) {
        case ObjectiveTypes::kill: {
            const int total = static_cast<int>(o->AssociatedObjects.size());
            // Progress is the total less the enemies left: 3 entries with 2 left give 1/3. The
            // clamp keeps it within 0 to total when the handler's count doesn't match the list.
            const int done = std::clamp(total - handler.Enemies(), 0, total);
            return (subject ? "Defeat the " + subject->Name() : std::string("Defeat the enemies")) + " " +
                   std::to_string(done) + "/" + std::to_string(total);
        }
        case ObjectiveTypes::rescue: return subject ? "Rescue " + subject->Name() : "Rescue the hostages";
        case ObjectiveTypes::secure: return subject ? "Reach " + subject->Name() : "Reach the checkpoint";
    }
    return "";
}

void ObjectiveDisplay::LateUpdate() {
    if (!Label) Label = GetComponent<engine::Text>();
    engine::Text* text = Label.Get();
    const ObjectivesHandler* handler = ObjectivesHandler::instance(GetWorld()).Get();
    if (!text || !handler) return;
    std::string value = TextFor(*handler);
    // Written only on a change, so an unchanged line leaves the text component alone.
    if (text->Value != value) text->Value = std::move(value);
}

}  // namespace game
