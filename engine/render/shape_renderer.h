#pragma once
// A box, sphere, capsule, cylinder or plane drawn at its object's placement and scale: the
// city's buildings, roads and props, and anything a level designer blocks out.

#include <cstdint>

#include "engine/render/draw_list.h"
#include "engine/render/renderable.h"
#include "engine/render/static_geometry.h"

namespace engine {

class ShapeRenderer final : public Renderable {
    TETHER_COMPONENT(ShapeRenderer)
public:
    engine::Shape Shape = engine::Shape::Box;
    /// Box edges; sphere diameters; capsule and cylinder diameter (x) and height (y); plane x by z [m],
    /// all multiplied by the object's scale.
    Vector3 Size = Vector3::One();
    /// Offset of the shape's centre from the object, in the object's own axes [m, before scale].
    Vector3 Center;
    engine::Color Color{0.7f, 0.7f, 0.7f, 1.0f};
    SurfacePattern Pattern = SurfacePattern::Plain;
    float Emission = 0.0f;  ///< 0..1
    float Gloss = 0.0f;     ///< 0..1
    /// A soft shadow on the ground under it.
    bool CastShadow = false;
    void Describe(FieldVisitor& v) override {
        v.Field("Shape", Shape);
        v.Field("Size", Size);
        v.Field("Center", Center);
        v.Field("Color", Color);
        v.Field("Pattern", Pattern);
        v.Field("Emission", Emission);
        v.Field("Gloss", Gloss);
        v.Field("CastShadow", CastShadow);
    }

    /// World size on the object's own axes [m] (Size times the lossy scale).
    Vector3 WorldSize() const;
    /// World position of the shape's centre.
    Vector3 WorldCenter() const;
    Bounds WorldBounds() const override;
    void Draw(DrawList& list, const RenderContext& context) override;
    /// Adds what Draw would draw to merged static geometry under key; false (nothing added) when it
    /// cannot be merged: seen through, casting a shadow, or empty.
    bool MergeInto(StaticGeometry& geometry, StaticGeometry::Key key) const;

private:
    // Asked of every shape every frame while most stand still: the last bounds, kept while the
    // placement (its change count) and the shape's own fields are as they were.
    mutable bool m_BoundsKnown = false;
    mutable std::uint32_t m_BoundsChange = 0;
    mutable engine::Shape m_BoundsShape = engine::Shape::Box;
    mutable Vector3 m_BoundsSize, m_BoundsCenter;
    mutable Bounds m_Bounds;
};

}  // namespace engine
