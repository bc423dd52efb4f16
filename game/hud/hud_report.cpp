/*
 * Builds a JSON snapshot of the HUD from the first objective display and the first checkpoint
 * marker found in the world. It reads what those components last wrote and computes no placement
 * itself, so the values are as fresh as their last update.
 */
#include "game/hud/hud_report.h"

#include <nlohmann/json.hpp>

#include "engine/core/world.h"
#include "game/hud/checkpoint_marker.h"
#include "game/hud/objective_display.h"

namespace game {

nlohmann::json HudReport(engine::World& world) {
    auto displays = world.FindObjectsOfType<ObjectiveDisplay>();
    auto markers = world.FindObjectsOfType<CheckpointMarker>();
    // A world without a HUD gives null, which a reader can tell from an object with some keys left
    // out.
    if (displays.empty() && markers.empty()) return nullptr;
    nlohmann::json out = nlohmann::json::object();
    if (!displays.empty())
        if (const engine::Text* t = displays.front()->Label.Get()) out["objective"] = t->Value;
    if (!markers.empty()) {
        const CheckpointMarker& m = *markers.front();
        const engine::RectTransform* pin = m.Pin.Get();
        const engine::RectTransform* arrow = m.Arrow.Get();
        // Activity is judged through the parents too, so a pin under a hidden HUD counts as not
        // shown. The pin wins if both are active.
        const engine::RectTransform* shown = pin && pin->GetObject()->ActiveInHierarchy()       ? pin
                                             : arrow && arrow->GetObject()->ActiveInHierarchy() ? arrow
                                                                                                : nullptr;
        out["marker"] = !shown ? "none" : (shown == pin ? "pin" : "arrow");
        if (shown) out["anchor"] = {shown->AnchorMin.x, shown->AnchorMin.y};
        // With nothing shown and no arrow set, both pointers are null and equal, hence the second
        // test.
        if (shown == arrow && arrow) out["rotation"] = arrow->Rotation;
        if (const engine::Text* d = m.Distance.Get()) out["distance"] = d->Value;
        if (const engine::Object* target = m.Target()) {
            const engine::Vector3 p = target->GetTransform().Position();
            out["checkpoint"] = {p.x, p.y, p.z};
        }
    }
    return out;
}

}  // namespace game
