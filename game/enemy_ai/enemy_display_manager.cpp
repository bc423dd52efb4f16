/*
 * Keeps one screen mark per qualifying character by marking and sweeping each frame. LateUpdate
 * projects the registry's characters through the main camera, clones a template where a mark is
 * lacking and lists the wanted ids in _keep; DropUnkept then destroys the marks not listed. Bars
 * are settled before arrows because the arrow pass skips characters that own a bar. Both passes
 * share _keep, so it is cleared before each.
 */
#include "game/enemy_ai/enemy_display_manager.h"

#include <algorithm>

#include "engine/core/world.h"
#include "engine/render/camera.h"
#include "engine/ui/ui_system.h"
#include "game/enemy_ai/ai_controller.h"
#include "kit/character/character_registry.h"
#include "kit/character/health_bar.h"

namespace game {

using engine::Vector3;

// Corners are tested before single edges: {1.3, 1.2, 5} is past both top and right and must land
// at {0.95, 0.95}, where the top case alone would leave x at 1.3, off the screen.
EdgeArrow PlaceEdgeArrow(const Vector3& v) {
    const float x = v.z < 0 ? 1 - v.x : v.x;
    const float y = v.z < 0 ? 1 - v.y : v.y;
    constexpr float L = 0.05f, U = 0.95f;
    const bool top = y > U, bottom = y < L, left = x < L, right = x > U;
    if (top && left) return {L, U, 45};
    if (top && right) return {U, U, -45};
    if (top) return {x, U, 0};
    if (bottom && left) return {L, L, 135};
    if (bottom && right) return {U, L, -135};
    if (bottom) return {x, L, 180};
    if (left) return {L, y, 90};
    if (right) return {U, y, -90};
    return {x, y, 0};
}

bool OnScreenWithMargin(const Vector3& v, float m, float width, float height) {
    // Scaling by height / width makes the margin equal in pixels on both axes: -0.01 at 1920 x
    // 1080 allows y from 0.01 to 0.99 and x from about 0.0056 to 0.9944, 10.8 px inside each edge.
    // The width must not be zero.
    const float side = m * height / width;
    return v.x >= -side && v.x <= 1 + side && v.y >= -m && v.y <= 1 + m && v.z > 0;
}

engine::Object* EnemyDisplayManager::PlayerObject() {
    if (engine::Object* p = Player.Get()) return p;
    return GetWorld().FindWithTag("Player");
}

// A null angle leaves the rotation alone, as for bars. The position is recorded even when the
// clone is gone.
void EnemyDisplayManager::Place(Mark& mark, float x, float y, float width, float height, const float* angle) {
    mark.X = x;
    mark.Y = y;
    engine::Object* clone = mark.Clone.Get();
    if (!clone) return;
    if (!clone->ActiveSelf()) clone->SetActive(true);
    auto* rect = clone->GetComponent<engine::RectTransform>();
    if (!rect) return;
    // Anchored at the bottom-left, so the anchored position is the screen point in reference pixels.
    const float scale = engine::RectTransform::ScaleFor(width, height);
    rect->AnchorMin = {0, 0};
    rect->AnchorMax = {0, 0};
    rect->AnchoredPosition = {x / scale, y / scale};
    if (angle) {
        rect->Rotation = *angle;
        mark.Angle = *angle;
        // Interface rectangles turn on their own: the inner ones (the drawn arrow head) follow.
        const auto inner = clone->GetComponentsInChildren<engine::RectTransform>(true);
        // The rolls are taken once, before the first turn; read later they would already hold the
        // arrow's angle and add it twice. An inner roll of 10 gives 100 at angle 90 and -80 at
        // angle -90. The clone's own rectangle gets a 0 to keep both lists in step.
        if (mark.InnerRolls.empty())
            for (engine::RectTransform* r : inner) mark.InnerRolls.push_back(r == rect ? 0.0f : r->Rotation);
        for (std::size_t i = 0; i < inner.size() && i < mark.InnerRolls.size(); ++i)
            if (inner[i] != rect) inner[i]->Rotation = *angle + mark.InnerRolls[i];
    }
}

void EnemyDisplayManager::DropUnkept(std::map<std::uint64_t, Mark>& marks) {
    for (auto it = marks.begin(); it != marks.end();) {
        if (std::find(_keep.begin(), _keep.end(), it->first) != _keep.end()) {
            ++it;
            continue;
        }
        if (engine::Object* clone = it->second.Clone.Get()) GetWorld().Destroy(clone);
        it = marks.erase(it);
    }
}

void EnemyDisplayManager::LateUpdate() {
    engine::World& world = GetWorld();
    auto* ui = world.GetSystem<engine::UISystem>();
    const float W = ui ? ui->ScreenWidth() : 0.0f;
    const float H = ui ? ui->ScreenHeight() : 0.0f;
    // A zero-size screen (a minimised window) has no place for marks this frame.
    const bool screen = W > 0 && H > 0;
    engine::Object* player = PlayerObject();
    engine::Camera* camera = engine::Camera::Main(world);
    // With no camera the result is zero, and z 0 fails the on-screen test: no bars are kept, and
    // arrows gather in the bottom-left corner.
    auto viewport = [camera](engine::Object* o) {
        return (o && camera) ? camera->WorldToViewportPoint(o->GetTransform().Position()) : Vector3::Zero();
    };
    const auto& records = kit::CharacterRegistry::All(world);

    // Bars.
    _keep.clear();
    engine::RectTransform* barTemplate = HealthPrototype.Get();
    // Without a template or a screen _keep stays empty, so the drop below clears bars from earlier
    // frames too.
    if (barTemplate && screen) {
        for (const kit::CharacterRecord& r : records) {
            if (r.Object == player) continue;
            const Vector3 v = viewport(r.Object);
            if (!OnScreenWithMargin(v, -0.01f, W, H)) continue;
            const std::uint64_t id = r.Object->Id();
            _keep.push_back(id);
            auto it = _bars.find(id);
            if (it == _bars.end()) {
                Mark mark;
                mark.Character = r.Object;
                mark.Clone = world.Instantiate(*barTemplate->GetObject(), &GetTransform());
                if (auto* bar = mark.Clone.Get() ? mark.Clone.Get()->GetComponent<kit::HealthBar>() : nullptr)
                    bar->SetTarget(r.Object);
                it = _bars.emplace(id, mark).first;
            }
            // Both offsets scale with the height: 0.1 on a 1080 px screen lifts the bar 108 px,
            // whatever the width.
            Place(it->second, v.x * W + Offset.x * H, v.y * H + Offset.y * H, W, H, nullptr);
        }
    }
    DropUnkept(_bars);

    // Arrows.
    _keep.clear();
    engine::RectTransform* arrowTemplate = ArrowPrototype.Get();
    if (arrowTemplate && screen) {
        for (const kit::CharacterRecord& r : records) {
            if (r.Object == player || !r.AI) continue;
            // The record's AI may be of another type; the cast then gives null and the character
            // gets no arrow.
            auto* ai = dynamic_cast<AIController*>(r.AI);
            if (!ai || !ai->IsAware() || _bars.count(r.Object->Id())) continue;
            const EdgeArrow at = PlaceEdgeArrow(viewport(r.Object));
            const std::uint64_t id = r.Object->Id();
            _keep.push_back(id);
            auto it = _away.find(id);
            if (it == _away.end()) {
                Mark mark;
                mark.Character = r.Object;
                mark.Clone = world.Instantiate(*arrowTemplate->GetObject(), &GetTransform());
                it = _away.emplace(id, mark).first;
            }
            Place(it->second, at.X * W, at.Y * H, W, H, &at.Angle);
        }
    }
    DropUnkept(_away);
}

}  // namespace game
