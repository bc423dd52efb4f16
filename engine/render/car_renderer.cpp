#include "engine/render/car_renderer.h"

#include <algorithm>
#include <cmath>

#include "engine/core/world.h"
#include "engine/log/log.h"
#include "engine/render/render_system.h"

namespace engine {

CarStyle CarRenderer::DrawnStyle() {
    if (Variation < 0 && !m_HasAutoVariation) {
        auto* system = GetWorld().GetSystem<RenderSystem>();
        m_AutoVariation = system ? system->NextVariation() : 0;
        m_HasAutoVariation = true;
    }
    CarStyle s;  // the plain car when no look is named or the name is unknown
    const std::uint32_t variation = Variation >= 0 ? static_cast<std::uint32_t>(Variation) : m_AutoVariation;
    if (!Style.empty() && !CarStyle::ForName(Style, variation, s)) {
        if (!m_WarnedStyle) Log().warn("CarRenderer on '{}': no car style '{}', drawing a plain car", GetObject()->Path(), Style);
        m_WarnedStyle = true;
    }
    if (Color.a > 0.0f) s.Body = {Color.r, Color.g, Color.b, 1.0f};
    return s;
}

Bounds CarRenderer::WorldBounds() const {
    const Transform& t = GetTransform();
    // Asked of every car every frame: the look's length is kept until the name or the looks change.
    if (!m_BoundsKnown || m_BoundsStyle != Style || m_BoundsRegistrations != CarStyle::Registrations()) {
        CarStyle look;
        CarStyle::ForName(Style, 0, look);
        m_BoundsHalf = std::max(2.3f, 0.52f * look.Length);
        m_BoundsStyle = Style;
        m_BoundsRegistrations = CarStyle::Registrations();
        m_BoundsKnown = true;
    }
    const float half = m_BoundsHalf;
    return {t.Position() + t.Rotation() * Vector3{0, 0.9f, 0}, {half, half, half}};
}

void CarRenderer::Draw(DrawList& list, const RenderContext& context) {
    const Transform& t = GetTransform();
    const CarStyle style = DrawnStyle();
    // Wheels roll with the distance driven along the car's forward, whatever moved it.
    const Vector3 position = t.Position();
    if (m_HasLast && !Wrecked) {
        float along = Vector3::Dot(position - m_LastPosition, t.Forward());
        const float wheelRadius = 0.34f;
        if (std::abs(along) < 20.0f) m_WheelSpin = std::fmod(m_WheelSpin + along / wheelRadius * kRad2Deg, 360.0f);
    }
    m_LastPosition = position;
    m_HasLast = true;
    CarState state;
    state.WheelSpin = m_WheelSpin;
    state.SirenOn = Siren;
    state.Braking = Braking;
    state.Time = static_cast<float>(context.Time);
    state.Wrecked = Wrecked;
    DrawCar(list, style, position, t.Rotation(), state);
}

}  // namespace engine
