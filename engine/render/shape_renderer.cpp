/*
 * Turns a shape's fields and its object's transform into world bounds, into draw calls for the
 * current frame, or into an entry in merged static geometry. WorldSize and WorldCenter feed both
 * Draw and MergeInto, so a shape lands in the same place by either route. Bounds are cached
 * against the transform's change count and the shape's own fields, and Draw reads them again to
 * find how high a shadow caster hangs over the ground.
 */
#include "engine/render/shape_renderer.h"

#include <algorithm>
#include <cmath>

#include "engine/core/world.h"
#include "engine/render/render_system.h"

namespace engine {

namespace {

// The unit mesh's extent along each local axis for a shape of world size s [m].
Vector3 HalfExtents(Shape shape, const Vector3& s) {
    switch (shape) {
        case Shape::Capsule: {
            float r = 0.5f * std::max(std::abs(s.x), std::abs(s.z));
            // A size of (1, 2, 1) gives radius 0.5 and half height 1. A height below the diameter
            // still leaves a full sphere, hence the max.
            return {r, std::max(r, 0.5f * std::abs(s.y)), r};
        }
        // The small half thickness keeps a plane's box from being flat.
        case Shape::Plane: return {0.5f * std::abs(s.x), 0.01f, 0.5f * std::abs(s.z)};
        default: return {0.5f * std::abs(s.x), 0.5f * std::abs(s.y), 0.5f * std::abs(s.z)};
    }
}

}  // namespace

Vector3 ShapeRenderer::WorldSize() const { return Vector3::Scale(Size, GetTransform().LossyScale()); }

Vector3 ShapeRenderer::WorldCenter() const {
    const Transform& t = GetTransform();
    return t.Position() + t.Rotation() * Vector3::Scale(Center, t.LossyScale());
}

Bounds ShapeRenderer::WorldBounds() const {
    const Transform& t = GetTransform();
    const std::uint32_t change = t.ChangeCount();
    // A new field that affects the bounds must be compared here and stored below, or changing it
    // would return the old box.
    if (m_BoundsKnown && change == m_BoundsChange && Shape == m_BoundsShape && Size == m_BoundsSize &&
        Center == m_BoundsCenter)
        return m_Bounds;
    const Quaternion q = t.Rotation();
    const Vector3 scale = t.LossyScale();
    const Vector3 h = HalfExtents(Shape, Vector3::Scale(Size, scale));
    // The box round the turned shape: each world axis gathers the three turned half sizes.
    const Vector3 ax = q * Vector3{h.x, 0, 0}, ay = q * Vector3{0, h.y, 0}, az = q * Vector3{0, 0, h.z};
    // A cube with half sizes of 1, turned 45 degrees about y, reaches 0.71 + 0.71 = 1.41 along x
    // and z.
    Vector3 e{std::abs(ax.x) + std::abs(ay.x) + std::abs(az.x), std::abs(ax.y) + std::abs(ay.y) + std::abs(az.y),
              std::abs(ax.z) + std::abs(ay.z) + std::abs(az.z)};
    m_Bounds = {t.Position() + q * Vector3::Scale(Center, scale), e};
    m_BoundsKnown = true;
    m_BoundsChange = change;
    m_BoundsShape = Shape;
    m_BoundsSize = Size;
    m_BoundsCenter = Center;
    return m_Bounds;
}

bool ShapeRenderer::MergeInto(StaticGeometry& geometry, StaticGeometry::Key key) const {
    // The shadow follows the ground under it, so a shape that casts one is drawn as it is.
    if (CastShadow) return false;
    const Transform& t = GetTransform();
    const Quaternion q = t.Rotation();
    const Vector3 size = WorldSize();
    const Vector3 center = WorldCenter();
    const Surface surface{Pattern, Emission, Gloss};
    switch (Shape) {
        case engine::Shape::Capsule: {
            const float r = 0.5f * std::max(std::abs(size.x), std::abs(size.z));
            // A zero radius would divide by zero in the next step.
            if (r <= 0.0f) return false;
            // Measured in radii, since the matrix below scales by r: size (1, 2, 1) gives (1 -
            // 0.5) / 0.5 = 1, which moves each half by 0.5 m.
            const float stretch = std::max(0.0f, std::abs(size.y) * 0.5f - r) / r;
            return geometry.Add(key, Shape, Matrix4::TRS(center, q, {r, r, r}), Color, surface, stretch);
        }
        case engine::Shape::Plane:
            // The y scale is 1 whatever Size.y holds, because a zero there would wipe out the
            // plane's normal.
            return geometry.Add(key, Shape, Matrix4::TRS(center, q, {size.x, 1.0f, size.z}), Color, surface);
        default: return geometry.Add(key, Shape, Matrix4::TRS(center, q, size), Color, surface);
    }
}

void ShapeRenderer::Draw(DrawList& list, const RenderContext&) {
    const Transform& t = GetTransform();
    const Quaternion q = t.Rotation();
    const Vector3 size = WorldSize();
    const Vector3 center = WorldCenter();
    const Surface surface{Pattern, Emission, Gloss};
    switch (Shape) {
        case engine::Shape::Box: list.DrawBox(center, q, size, Color, surface); break;
        case engine::Shape::Sphere: list.DrawEllipsoid(center, q, size, Color, surface); break;
        case engine::Shape::Capsule:
            list.DrawCapsule(center, q, 0.5f * std::max(std::abs(size.x), std::abs(size.z)), std::abs(size.y), Color,
                             surface);
            break;
        case engine::Shape::Cylinder:
            list.DrawMesh(engine::Shape::Cylinder, Matrix4::TRS(center, q, size), Color, surface);
            break;
        case engine::Shape::Plane: list.DrawPlane(center, q, {size.x, size.z}, Color, surface); break;
    }
    if (CastShadow) {
        const Bounds b = WorldBounds();
        const auto* system = GetWorld().GetSystem<RenderSystem>();
        // Without a RenderSystem the ground is taken to lie at height 0.
        const float ground = system ? system->GroundHeight(center) : 0.0f;
        const float above = std::max(0.0f, b.Min().y - ground);
        // A shape 2 m up gets 0.45 * 0.75 = 0.34; above roughly 7.6 m the strength falls under
        // 0.02 and no shadow is drawn.
        const float strength = 0.45f * (1.0f - mathf::Clamp01(above / 8.0f));
        if (strength > 0.02f)
            list.DrawBlobShadow({center.x, ground, center.z}, Quaternion::Euler(0, t.EulerAngles().y, 0),
                                {size.x * 1.3f + 0.2f, size.z * 1.3f + 0.2f}, strength);
    }
}

}  // namespace engine
