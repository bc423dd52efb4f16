#pragma once
// The HUD's health numbers beside the hero's bar ("380 / 500"), and the bar turning from green to
// red as health runs low, so a nearly dead hero is plain to see.

#include <string>

#include "engine/core/object.h"
#include "engine/ui/ui_components.h"

namespace game {

class HealthReadout : public engine::Component {
    TETHER_COMPONENT(HealthReadout)
public:
    /// The character whose kit health is read.
    engine::Handle<engine::Object> Target;
    /// The numbers; when empty, the Text on this object.
    engine::Handle<engine::Text> Label;
    /// The bar's fill image, coloured by health (may be empty).
    engine::Handle<engine::Image> Bar;
    /// At or below this fraction the bar is fully red and the numbers turn red [0..1].
    float LowFraction = 0.25f;
    void Describe(engine::FieldVisitor& v) override {
        v.Field("Target", Target);
        v.Field("Label", Label);
        v.Field("Bar", Bar);
        v.Field("LowFraction", LowFraction, engine::Range(0, 1));
    }
    void LateUpdate() override;

    /// The bar's colour at a health fraction: green when full, amber at half, red when low.
    static engine::Color BarColour(float fraction, float lowFraction);
};

}  // namespace game
