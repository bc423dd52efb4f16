/*
 * Keeps a list of world-space points and draws a segment between each pair of neighbours. Since
 * the points are already in world space, the object's transform only matters for the bounds of an
 * empty line.
 */
#include "engine/render/line_renderer.h"

#include <algorithm>

#include "engine/log/log.h"
#include "engine/render/draw_list.h"

namespace engine {

void LineRenderer::SetPositionCount(int count) {
    count = std::max(0, count);
    // Growing {A, B} to 4 gives {A, B, B, B}, so the new segments have no length until their
    // points move. An empty list grows from the origin.
    const Vector3 fill = Positions.empty() ? Vector3{} : Positions.back();
    Positions.resize(static_cast<std::size_t>(count), fill);
}

void LineRenderer::SetPosition(int index, const Vector3& position) {
    if (index < 0 || index >= PositionCount()) {
        Log().warn("LineRenderer on '{}': no point {} (it has {})", GetObject()->Path(), index, PositionCount());
        return;
    }
    Positions[static_cast<std::size_t>(index)] = position;
}

Vector3 LineRenderer::GetPosition(int index) const {
    if (index < 0 || index >= PositionCount()) {
        Log().warn("LineRenderer on '{}': no point {} (it has {})", GetObject()->Path(), index, PositionCount());
        return {};
    }
    return Positions[static_cast<std::size_t>(index)];
}

Bounds LineRenderer::WorldBounds() const {
    if (Positions.empty()) return {GetTransform().Position(), {}};
    Bounds b{Positions.front(), {}};
    for (const Vector3& p : Positions) b.Encapsulate(p);
    // Pads by the full width on each side, more than the half width a ribbon reaches from its
    // centre line.
    b.Extents += Vector3{Width, Width, Width};
    return b;
}

void LineRenderer::Draw(DrawList& list, const RenderContext&) {
    // Starts at 1, so fewer than two points draw nothing.
    for (std::size_t i = 1; i < Positions.size(); ++i)
        list.DrawLine(Positions[i - 1], Positions[i], Width, Color, Emission);
}

}  // namespace engine
