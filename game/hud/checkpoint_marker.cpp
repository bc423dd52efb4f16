/*
 * Each LateUpdate finds the checkpoint to mark, projects a point above it and shows either the pin
 * or the arrow. Target picks the checkpoint from the running objective, and Place does the screen
 * geometry without touching the scene. Without a target or main camera both markers are hidden.
 */
#include "game/hud/checkpoint_marker.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/core/world.h"
#include "engine/render/camera.h"
#include "engine/ui/ui_system.h"
#include "game/level/check_point.h"
#include "game/level/objectives_handler.h"

namespace game {

MarkerPlacement CheckpointMarker::Place(const engine::Camera& camera, const engine::Vector3& point, float width,
                                        float height, float edgeMargin) {
    MarkerPlacement out;
    const engine::Vector3 v = camera.WorldToViewportPoint(point);
    // Taken from the height for both axes, so the band is equally wide on all sides: 0.08 of 720
    // is 57.6 px.
    const float margin = edgeMargin * height;  // [px]
    const float px = v.x * width, py = v.y * height;
    if (v.z > 0 && px >= margin && px <= width - margin && py >= margin && py <= height - margin) {
        out.OnScreen = true;
        out.Anchor = {v.x, v.y};
        return out;
    }
    // Direction from the screen's centre in pixels; a point behind the camera projects mirrored.
    float dx = px - width * 0.5f, dy = py - height * 0.5f;
    // Flipped back so the arrow points to the side the player has to turn to.
    if (v.z <= 0) {
        dx = -dx;
        dy = -dy;
    }
    if (std::abs(dx) < 1e-3f && std::abs(dy) < 1e-3f) dy = -1;  // straight behind: point down
    // At least 1 px, so a tiny screen or a large margin cannot turn the box inside out.
    const float hx = std::max(width * 0.5f - margin, 1.0f), hy = std::max(height * 0.5f - margin, 1.0f);
    const float t = std::min(std::abs(dx) > 1e-6f ? hx / std::abs(dx) : 1e9f, std::abs(dy) > 1e-6f ? hy / std::abs(dy) : 1e9f);
    out.Anchor = {(width * 0.5f + dx * t) / width, (height * 0.5f + dy * t) / height};
    out.Rotation = std::atan2(dy, dx) * engine::kRad2Deg;
    return out;
}

engine::Object* CheckpointMarker::Target() const {
    const ObjectivesHandler* handler = ObjectivesHandler::instance(GetWorld()).Get();
    const Objective* o = handler ? handler->RunningObjective() : nullptr;
    if (!o) return nullptr;
    for (const AssociateObject& a : o->AssociatedObjects) {
        engine::Object* obj = a.AssociatedObject.Get();
        if (obj && obj->ActiveInHierarchy() && obj->GetComponent<CheckPoint>()) return obj;
    }
    return nullptr;
}

void CheckpointMarker::LateUpdate() {
    auto show = [](engine::RectTransform* rt, bool shown) {
        // Touches the object only when its state changes.
        if (rt && rt->GetObject()->ActiveSelf() != shown) rt->GetObject()->SetActive(shown);
    };
    engine::RectTransform* pin = Pin.Get();
    engine::RectTransform* arrow = Arrow.Get();
    engine::Object* target = Target();
    engine::Camera* camera = engine::Camera::Main(GetWorld());
    if (!target || !camera) {
        show(pin, false);
        show(arrow, false);
        return;
    }
    float width = 1280, height = 720;
    if (auto* ui = GetWorld().GetSystem<engine::UISystem>()) {
        width = ui->ScreenWidth();
        height = ui->ScreenHeight();
    }
    const engine::Vector3 point = target->GetTransform().Position() + engine::Vector3::Up() * Height;
    const MarkerPlacement place = Place(*camera, point, width, height, EdgeMargin);
    engine::RectTransform* shown = place.OnScreen ? pin : arrow;
    show(pin, place.OnScreen);
    show(arrow, !place.OnScreen);
    if (shown) {
        // Equal anchors make a single point, and the zero offset puts the marker exactly on it.
        shown->AnchorMin = shown->AnchorMax = place.Anchor;
        shown->AnchoredPosition = {};
        shown->Rotation = place.OnScreen ? 0.0f : place.Rotation;
    }
    if (engine::Text* text = Distance.Get()) {
        const engine::Object* player = Player.Get();
        // Measured between the two origins, without the Height added for the pin; 0 when there is
        // no player.
        const float metres =
            player ? (target->GetTransform().Position() - player->GetTransform().Position()).Magnitude() : 0.0f;
        std::string value = std::to_string(static_cast<int>(std::lround(metres))) + " m";
        // Written only when the rounded number changes, so the text is not reset every frame.
        if (text->Value != value) text->Value = std::move(value);
    }
}

}  // namespace game
