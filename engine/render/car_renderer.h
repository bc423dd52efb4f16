#pragma once
// A procedural car on its object (standing on the object's position, facing its forward):
// paint, wheels that turn with the distance driven, a police light bar, and the burnt-out look
// of a wreck.

#include <string>

#include "engine/render/car_figure.h"
#include "engine/render/renderable.h"

namespace engine {

class CarRenderer final : public Renderable {
    TETHER_COMPONENT(CarRenderer)
public:
    /// A look registered with CarStyle::Register (the game's are "Sedan", "Taxi", "Police", "Van"); an
    /// unknown one draws the plain CarStyle with a warning.
    std::string Style;
    /// Paint; an alpha of 0 keeps the look's own (ordinary cars vary by Variation).
    engine::Color Color = engine::Color::Clear();
    bool Wrecked = false;
    /// Police light bar flashing.
    bool Siren = false;
    bool Braking = false;
    /// Picks the paint of ordinary cars; -1 = a different one for each car.
    int Variation = -1;
    void Describe(FieldVisitor& v) override {
        v.Field("Style", Style);
        v.Field("Color", Color);
        v.Field("Wrecked", Wrecked);
        v.Field("Siren", Siren);
        v.Field("Braking", Braking);
        v.Field("Variation", Variation);
    }

    /// The style drawn now.
    CarStyle DrawnStyle();

    Bounds WorldBounds() const override;
    void Draw(DrawList& list, const RenderContext& context) override;

private:
    std::uint32_t m_AutoVariation = 0;
    bool m_HasAutoVariation = false;
    bool m_WarnedStyle = false;
    float m_WheelSpin = 0.0f;  // [deg]
    Vector3 m_LastPosition;
    bool m_HasLast = false;
    mutable bool m_BoundsKnown = false;
    mutable std::string m_BoundsStyle;
    mutable std::uint32_t m_BoundsRegistrations = 0;
    mutable float m_BoundsHalf = 0.0f;
};

}  // namespace engine
