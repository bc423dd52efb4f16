#pragma once
// A floating health bar: shows the health of the character named by Target as the fill of an
// interface image, and hides itself while that character is dead or missing.
//
// Hiding keeps this component's object active (so whoever placed the bar can keep moving it and
// the bar can come back): the images and texts on the object are disabled and its children
// deactivated.

#include "engine/core/object.h"
#include "engine/ui/ui_components.h"

namespace kit {

class CharacterHealth;

class HealthBar : public engine::Component {
    TETHER_COMPONENT(HealthBar)
public:
    /// The character whose kit health is shown.
    engine::Handle<engine::Object> Target;
    /// The image whose fill shows health / max health; when empty, the first image with a fill
    /// method on this object or below it (or the first image at all).
    engine::Handle<engine::Image> Bar;

    void Describe(engine::FieldVisitor& v) override {
        v.Field("Target", Target);
        v.Field("Bar", Bar);
    }
    void Start() override;
    void LateUpdate() override;

    void SetTarget(engine::Object* target);
    /// Whether the bar is showing now.
    bool IsShown() const { return m_Shown; }
    /// Reads the target's health and shows, fills or hides the bar now.
    void Apply();

private:
    void FindBar();
    void Show(bool shown);

    bool m_Shown = true;
};

}  // namespace kit
