/*
 * Copies a character's health into a text and a bar colour once a frame, in LateUpdate. Without a
 * target or its health component, both keep their last look.
 */
#include "game/hud/health_readout.h"

#include <algorithm>
#include <cmath>

#include "engine/core/world.h"
#include "kit/character/character_health.h"

namespace game {

engine::Color HealthReadout::BarColour(float fraction, float lowFraction) {
    const engine::Color green{0.2f, 0.85f, 0.45f, 1}, amber{1.0f, 0.72f, 0.15f, 1}, red{0.92f, 0.18f, 0.16f, 1};
    const float f = std::clamp(fraction, 0.0f, 1.0f);
    if (f <= lowFraction) return red;
    // Amber lies midway between lowFraction and full: for 0.25 that is 0.625, and 0.8125 is an
    // even mix of amber and green. A lowFraction of 1 has already returned red, so neither
    // division meets zero.
    const float mid = (1.0f + lowFraction) * 0.5f;
    auto mix = [](const engine::Color& a, const engine::Color& b, float t) {
        return engine::Color{a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, 1};
    };
    return f >= mid ? mix(amber, green, (f - mid) / (1.0f - mid)) : mix(red, amber, (f - lowFraction) / (mid - lowFraction));
}

void HealthReadout::LateUpdate() {
    if (!Label) Label = GetComponent<engine::Text>();
    const engine::Object* target = Target.Get();
    const auto* health = target ? target->GetComponent<kit::CharacterHealth>() : nullptr;
    if (!health) return;
    const float fraction = health->Fraction();
    if (engine::Text* text = Label.Get()) {
        // Rounded up, so 0.2 health still reads 1 and 0 appears only when nothing is left.
        std::string value = std::to_string(static_cast<int>(std::ceil(std::max(health->Health(), 0.0f)))) + " / " +
                            std::to_string(static_cast<int>(std::lround(health->MaxHealth)));
        if (text->Value != value) text->Value = std::move(value);
        text->Colour = fraction <= LowFraction ? engine::Color{1, 0.35f, 0.3f, 1} : engine::Color::White();
    }
    if (engine::Image* bar = Bar.Get()) bar->Colour = BarColour(fraction, LowFraction);
}

}  // namespace game
