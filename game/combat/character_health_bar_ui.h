#pragma once
// A fighter's floating health bar: its object turns to face Target (the main camera unless told
// otherwise) every frame. A bar whose object carries a RectTransform is also kept on screen at
// the point its object projects to through the main camera, and hidden while that point is
// behind the camera, so the interface draws it over its fighter's head. An empty bar over a dead
// fighter is hidden.

#include "engine/core/object.h"
#include "engine/ui/ui_components.h"

namespace game {

class HealthManager;

class CharacterHealthBarUI : public engine::Component {
    TETHER_COMPONENT(CharacterHealthBarUI)
public:
    /// What the bar faces; the main camera's transform when empty at start.
    engine::Handle<engine::Transform> Target;
    /// The image whose fill amount shows the health.
    engine::Handle<engine::Image> Bar;

    void Describe(engine::FieldVisitor& v) override {
        v.Field("Target", Target);
        v.Field("Bar", Bar);
    }
    void Start() override;
    /// Faces Target.
    void Update() override;
    /// Places the bar on screen (after cameras have moved in the frame).
    void LateUpdate() override;

    /// Whether the bar was on screen at the last placement.
    bool IsOnScreen() const { return m_OnScreen; }

private:
    void Show(bool shown);
    bool m_OnScreen = true;
    bool m_LookedUp = false;
    engine::Handle<engine::RectTransform> m_Rect;
    engine::Handle<HealthManager> m_Owner;
};

}  // namespace game
