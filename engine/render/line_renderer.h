#pragma once
// A line through world points (a web rope from the hero's hand to where it stuck): a camera-facing
// ribbon per segment. Disabling the component hides it.

#include <vector>

#include "engine/render/renderable.h"

namespace engine {

class LineRenderer final : public Renderable {
    TETHER_COMPONENT(LineRenderer)
public:
    float Width = 0.03f;  ///< [m]
    engine::Color Color = engine::Color::White();
    float Emission = 0.0f;  ///< 0..1
    /// The points, in world space [m].
    std::vector<Vector3> Positions{Vector3{}, Vector3{}};
    void Describe(FieldVisitor& v) override {
        v.Field("Width", Width);
        v.Field("Color", Color);
        v.Field("Emission", Emission);
        v.Field("Positions", Positions);
    }

    /// Number of points; new ones start where the last one is.
    void SetPositionCount(int count);
    int PositionCount() const { return static_cast<int>(Positions.size()); }
    /// Moves point index (0 .. count-1); an index out of range is logged and ignored.
    void SetPosition(int index, const Vector3& position);
    /// Point index, or zero (logged) when out of range.
    Vector3 GetPosition(int index) const;

    Bounds WorldBounds() const override;
    void Draw(DrawList& list, const RenderContext& context) override;
};

}  // namespace engine
