/*
 * Polls the target's health in every LateUpdate, so nothing has to tell the bar about damage,
 * death or revival. Apply decides whether to hide or to fill, FindBar supplies the image, and Show
 * touches the scene only when the visible state flips.
 */
#include "kit/character/health_bar.h"

#include "kit/character/character_health.h"

namespace kit {

void HealthBar::Start() {
    FindBar();
    Apply();
}

void HealthBar::LateUpdate() { Apply(); }

void HealthBar::SetTarget(engine::Object* target) {
    Target = target;
    Apply();
}

void HealthBar::FindBar() {
    // An image that is already set is kept; the search runs again only once the handle is empty.
    if (Bar) return;
    engine::Image* first = nullptr;
    for (engine::Image* image : GetObject()->GetComponentsInChildren<engine::Image>(true)) {
        if (image->Fill != engine::FillMethod::None) {
            Bar = image;
            return;
        }
        if (!first) first = image;
    }
    Bar = first;
}

void HealthBar::Apply() {
    engine::Object* target = Target.Get();
    CharacterHealth* health = target ? target->GetComponent<CharacterHealth>() : nullptr;
    const bool alive = health && !health->IsDead() && health->Health() > 0 && target->ActiveInHierarchy();
    if (!alive) {
        Show(false);
        return;
    }
    FindBar();
    if (engine::Image* bar = Bar.Get()) bar->SetFillAmount(health->Fraction());
    Show(true);
}

void HealthBar::Show(bool shown) {
    // m_Shown starts true, so a bar that begins without a living target still goes through the
    // loops below once.
    if (m_Shown == shown) return;
    m_Shown = shown;
    engine::Object* self = GetObject();
    for (engine::Image* image : self->GetComponents<engine::Image>()) image->SetEnabled(shown);
    for (engine::Text* text : self->GetComponents<engine::Text>()) text->SetEnabled(shown);
    for (engine::Transform* child : self->GetTransform().Children()) child->GetObject()->SetActive(shown);
}

}  // namespace kit
