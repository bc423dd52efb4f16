#include "game/combat/character_health_bar_ui.h"

#include "engine/core/world.h"
#include "engine/render/camera.h"
#include "game/combat/health_manager.h"

namespace game {

void CharacterHealthBarUI::Start() {
    if (!Target)
        if (engine::Camera* cam = engine::Camera::Main(GetWorld())) Target = &cam->GetTransform();
}

void CharacterHealthBarUI::Update() {
    if (engine::Transform* target = Target.Get()) GetTransform().LookAt(target->Position());
}

void CharacterHealthBarUI::LateUpdate() {
    // Looked up once: the bar's parts do not change while it lives.
    if (!m_LookedUp) {
        m_LookedUp = true;
        m_Rect = GetComponent<engine::RectTransform>();
        m_Owner = GetObject()->GetComponentInParent<HealthManager>();
    }
    engine::RectTransform* rect = m_Rect.Get();
    if (!rect) return;
    engine::Camera* cam = engine::Camera::Main(GetWorld());
    if (!cam) return;
    // The interface draws in screen space: pin the bar to where its place in the world appears.
    const engine::Vector3 vp = cam->WorldToViewportPoint(GetTransform().Position());
    // An empty bar over a fighter that is dead says nothing more: it goes.
    const engine::Image* bar = Bar.Get();
    const HealthManager* owner = m_Owner.Get();
    const bool spent = bar && bar->FillAmount <= 0 && owner && owner->CallDead();
    const bool onScreen = vp.z > 0 && !spent;
    if (onScreen) {
        rect->AnchorMin = {vp.x, vp.y};
        rect->AnchorMax = {vp.x, vp.y};
    }
    if (onScreen != m_OnScreen) Show(onScreen);
}

void CharacterHealthBarUI::Show(bool shown) {
    m_OnScreen = shown;
    if (auto* canvas = GetComponent<engine::Canvas>()) {
        canvas->SetEnabled(shown);
        return;
    }
    for (engine::Image* image : GetObject()->GetComponentsInChildren<engine::Image>(true)) image->SetEnabled(shown);
}

}  // namespace game
