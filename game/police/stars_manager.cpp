#include "game/police/stars_manager.h"

#include <algorithm>
#include <cmath>

#include "engine/log/log.h"

namespace game {

StarsManager* StarsManager::instance(engine::World& world) {
    engine::Handle<StarsManager>& held = world.Instance<StarsManager>();
    if (!held) held = world.FindObjectOfType<StarsManager>();
    if (!held) engine::Log().error("Stars are Manager Could not be found!");
    return held.Get();
}

void StarsManager::Describe(engine::FieldVisitor& v) {
    v.Field("Stars", Stars);
    v.Field("DelayStarsGoAway", DelayStarsGoAway);
    v.Field("AllStarsGoAwayTime", AllStarsGoAwayTime);
    v.Field("oneStarGoAwayValue", oneStarGoAwayValue);
    v.Field("StarValue", StarValue);
}

void StarsManager::DescribeMethods(engine::MethodTable& t) { t.Add("CallWanted", &StarsManager::CallWanted); }

void StarsManager::OnValidate() {
    if (Stars.empty()) throw engine::FieldError("\"Stars\" must hold at least one icon");
}

// A death in the frame the manager appears, before it starts, is still capped at the row.
void StarsManager::Awake() { FullStarsValue = static_cast<float>(Stars.size()); }

void StarsManager::Start() {
    FullStarsValue = static_cast<float>(Stars.size());
    // Validation refuses an empty row from content; one built in code still must not divide by zero.
    if (!Stars.empty()) oneStarGoAwayValue = AllStarsGoAwayTime / FullStarsValue;
    Redraw();
}

void StarsManager::CallWanted(float value) {
    // Kept within 0..N both ways: a level below 0 would never fall and would draw negative fills.
    StarValue = std::clamp(StarValue + value, 0.0f, FullStarsValue);
    countTime = 0;
    DealycountTime = DelayStarsGoAway;
}

int StarsManager::FullStars() const { return static_cast<int>(std::trunc(StarValue)); }

void StarsManager::Update() {
    const float dt = GetWorld().DeltaTime();
    if (DealycountTime >= 0) {
        DealycountTime -= dt;
    } else if (StarValue > 0) {
        if (countTime > oneStarGoAwayValue) {
            StarValue = std::max(StarValue - 1, 0.0f);
            countTime = 0;
        } else {
            countTime += dt;
        }
    }
    Redraw();
}

void StarsManager::Redraw() {
    const int n = FullStars();
    const float f = StarValue - static_cast<float>(n);
    for (std::size_t i = 0; i < Stars.size(); ++i) {
        engine::Image* icon = Stars[i].Get();
        if (!icon) continue;
        const int k = static_cast<int>(i);
        icon->SetFillAmount(k < n ? 1.0f : k == n ? f : 0.0f);
    }
}

}  // namespace game
