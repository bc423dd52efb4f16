/*
 * Collects what a frame should show as plain instance data, sorted by mesh and by opaque or
 * blended, and leaves out what the camera would not see. Begin clears the list and takes over the
 * camera, and SetDrawDistance may then shorten the view. The solid shapes, planes and blob shadows
 * build a matrix and pass through DrawMesh, which culls them and picks the mesh detail; lines and
 * sprites have lists of their own. Static geometry is not copied but recorded as index ranges per
 * cell. Without Begin nothing is culled or simplified.
 */
#include "engine/render/draw_list.h"

#include <algorithm>
#include <cmath>

#include "engine/render/render_camera.h"
#include "engine/render/static_geometry.h"

namespace engine {

namespace {

// Round shapes smaller than this on screen [pixels of diameter] use the coarse mesh.
constexpr float kCoarseBelowPixels = 48.0f;
// Shapes under this on screen [pixels of diameter] are dropped: they would cover a pixel or less.
constexpr float kDropBelowPixels = 1.2f;
// Static details thinner than this on screen [pixels] are dropped far away (kerbs, cornices): at a
// pixel or less they only break up into stray dots.
constexpr float kThinBelowPixels = 1.0f;

// Keeps the top three rows of the matrix, as the last row of a placement is always 0, 0, 0, 1. The
// fourth value of each row is therefore the position.
MeshInstance MakeInstance(const Matrix4& w, const Color& c, const Surface& s, float stretch) {
    MeshInstance i;
    for (int col = 0; col < 4; ++col) {
        i.Row0[col] = w.At(0, col);
        i.Row1[col] = w.At(1, col);
        i.Row2[col] = w.At(2, col);
    }
    i.Rgba[0] = c.r;
    i.Rgba[1] = c.g;
    i.Rgba[2] = c.b;
    i.Rgba[3] = c.a;
    i.Params[0] = stretch;
    i.Params[1] = static_cast<float>(s.Pattern);
    i.Params[2] = s.Emission;
    i.Params[3] = s.Gloss;
    return i;
}

void CopyColor(float* out, const Color& c) {
    out[0] = c.r;
    out[1] = c.g;
    out[2] = c.b;
    out[3] = c.a;
}

}  // namespace

// Also forgets the camera, so shapes added after a bare Clear are not culled. The vectors keep
// their memory, which spares allocations in the next frame.
void DrawList::Clear() {
    for (auto& v : m_Opaque) v.clear();
    for (auto& v : m_Blended) v.clear();
    m_Lines.clear();
    m_Soft.clear();
    m_Glow.clear();
    m_Culled = 0;
    m_HasCamera = false;
    m_Static = nullptr;
    m_StaticRanges.clear();
    m_StaticShapes = 0;
}

void DrawList::Begin(const RenderCamera& camera) {
    Clear();
    m_HasCamera = true;
    m_Frustum = camera.GetFrustum();
    m_CameraPosition = camera.Position;
    // Pixels covered by one metre at a distance of one metre. With 720 lines and a 60 degree field
    // of view this is 360 / tan(30°), about 623, so a 1.8 m figure 10 m away is about 112 pixels
    // high.
    m_PixelScale = static_cast<float>(camera.PixelHeight()) / (2.0f * std::tan(camera.FieldOfView * kDeg2Rad * 0.5f));
    m_DrawDistance = camera.FarClipPlane;
}

// Can only shorten the distance, never go past the far plane. It has to follow Begin, which sets
// the distance anew; before that the call does nothing.
void DrawList::SetDrawDistance(float metres) {
    if (m_HasCamera && metres > 0.0f) m_DrawDistance = std::min(m_DrawDistance, metres);
}

// Tests distance and view but not size on screen, so a shape accepted here can still be dropped by
// DrawMesh as too small.
bool DrawList::IsVisible(const Vector3& center, float radius) const {
    if (!m_HasCamera) return true;
    if ((center - m_CameraPosition).SqrMagnitude() > (m_DrawDistance + radius) * (m_DrawDistance + radius)) return false;
    return m_Frustum.Intersects(center, radius);
}

float DrawList::DistanceFromCamera(const Vector3& point) const {
    return m_HasCamera ? Vector3::Distance(point, m_CameraPosition) : 0.0f;
}

// True for parts under 10 pixels across. At 623 pixels per metre, a radius of 0.05 m gives 6
// pixels at 10 m, which is tiny, and 12 at 5 m, which is not.
bool DrawList::IsTiny(float radius, float distance) const {
    return m_HasCamera && distance > 0.0f && 2.0f * radius * m_PixelScale / distance < 10.0f;
}

std::size_t DrawList::Count() const {
    std::size_t n = m_Lines.size() + m_Soft.size() + m_Glow.size() + m_StaticShapes;
    for (const auto& v : m_Opaque) n += v.size();
    for (const auto& v : m_Blended) n += v.size();
    return n;
}

// Radius of a sphere around the placed shape, from the lengths of the matrix columns, which
// rotation doesn't change. A box of 2 by 3 by 6 has the diagonal 7 and so the radius 3.5; a
// cylinder uses the same formula and gets a slightly generous result.
float ShapeRadius(Shape shape, const Matrix4& w, float capsuleStretch) {
    const float sx = w.GetColumn3(0).SqrMagnitude(), sy = w.GetColumn3(1).SqrMagnitude(),
                sz = w.GetColumn3(2).SqrMagnitude();
    switch (shape) {
        case Shape::Sphere: return 0.5f * std::sqrt(std::max({sx, sy, sz}));
        // The capsule mesh has unit radius; its straight part adds capsuleStretch radii each way.
        case Shape::Capsule: return std::sqrt(std::max({sx, sy, sz})) * (1.0f + capsuleStretch);
        case Shape::Plane: return 0.5f * std::sqrt(sx + sz);
        case Shape::Box:
        case Shape::Cylinder: break;
    }
    return 0.5f * std::sqrt(sx + sy + sz);
}

// Needs a camera, so callers check m_HasCamera first. pixels is set even when the shape is
// dropped, and the lower limit on distance prevents a division by zero at the camera itself.
bool DrawList::Drops(const Vector3& center, float radius, float& pixels) const {
    const float distance = std::max(Vector3::Distance(center, m_CameraPosition), 1e-3f);
    pixels = 2.0f * radius * m_PixelScale / distance;
    // Beyond the fog's full depth, too small to cover a pixel, or outside the view: not drawn.
    return distance - radius > m_DrawDistance || pixels < kDropBelowPixels || !m_Frustum.Intersects(center, radius);
}

void DrawList::DrawMesh(Shape shape, const Matrix4& w, const Color& color, const Surface& surface,
                        float capsuleStretch) {
    const Vector3 center{w.m[12], w.m[13], w.m[14]};
    const float radius = ShapeRadius(shape, w, capsuleStretch);
    MeshKind kind = MeshKind::Box;
    switch (shape) {
        case Shape::Box: kind = MeshKind::Box; break;
        case Shape::Sphere: kind = MeshKind::Sphere; break;
        case Shape::Capsule: kind = MeshKind::Capsule; break;
        case Shape::Cylinder: kind = MeshKind::Cylinder; break;
        case Shape::Plane: kind = MeshKind::Plane; break;
    }
    if (m_HasCamera) {
        float pixels = 0.0f;
        if (Drops(center, radius, pixels)) {
            ++m_Culled;
            return;
        }
        // Adding one turns a mesh into its coarse version, so in MeshKind each Low entry must
        // directly follow its full one. Boxes and planes have no coarse version.
        if ((kind == MeshKind::Sphere || kind == MeshKind::Capsule || kind == MeshKind::Cylinder) &&
            pixels < kCoarseBelowPixels)
            kind = static_cast<MeshKind>(static_cast<int>(kind) + 1);
    }
    // Shadows are blended even at full strength; other shapes only when their alpha is below
    // 0.999.
    bool blended = color.a < 0.999f || surface.Pattern == SurfacePattern::Shadow;
    (blended ? m_Blended : m_Opaque)[static_cast<int>(kind)].push_back(MakeInstance(w, color, surface, capsuleStretch));
}

// Only the last run is compared, so shapes must arrive in index order to merge. In one cell, 6
// indices from 0 and 6 from 6 become one run of 12; 6 more from 18 start a new run.
void DrawList::AddStaticRun(std::uint32_t cell, std::uint32_t first, std::uint32_t count) {
    // Neighbours kept together make one run.
    if (!m_StaticRanges.empty()) {
        StaticRange& last = m_StaticRanges.back();
        if (last.Cell == cell && last.FirstIndex + last.IndexCount == first) {
            last.IndexCount += count;
            return;
        }
    }
    m_StaticRanges.push_back({cell, first, count});
}

// Keeps the address of the geometry, which must outlive its use through this list. A second call
// replaces the ranges of the first instead of adding to them.
void DrawList::DrawStatic(StaticGeometry& geometry) {
    geometry.Build();
    m_Static = &geometry;
    m_StaticRanges.clear();
    m_StaticShapes = 0;
    const auto& cells = geometry.Cells();
    // Near cells first, so the depth test spares what they hide.
    m_CellOrder.clear();
    for (std::uint32_t i = 0; i < cells.size(); ++i) {
        const StaticGeometry::Cell& c = cells[i];
        if (c.Items.empty()) continue;
        if (m_HasCamera) {
            const float reach = m_DrawDistance + c.BoundsRadius;
            if ((c.BoundsCenter - m_CameraPosition).SqrMagnitude() > reach * reach ||
                !m_Frustum.Intersects(c.BoundsCenter, c.BoundsRadius)) {
                m_Culled += c.Items.size();
                continue;
            }
        }
        // Pairs sort by squared distance, then by index, so without a camera the cells stay in
        // their stored order.
        m_CellOrder.emplace_back(m_HasCamera ? (c.Center - m_CameraPosition).SqrMagnitude() : 0.0f, i);
    }
    std::sort(m_CellOrder.begin(), m_CellOrder.end());
    for (const auto& [distance, index] : m_CellOrder) {
        for (const StaticGeometry::Item& item : cells[index].Items) {
            // Drops fills this in, but it isn't used further. The thickness test comes on top: at
            // 623 pixels per metre, an item 0.1 m thick goes once its nearest reach is beyond
            // about 62 m, however long it is.
            float pixels = 0.0f;
            // Thinness is judged at the shape's nearest reach: a long kerb passing the camera stays.
            if (m_HasCamera &&
                (Drops(item.Center, item.Radius, pixels) ||
                 item.Thickness * m_PixelScale <
                     kThinBelowPixels * std::max(Vector3::Distance(item.Center, m_CameraPosition) - item.Radius, 1e-3f))) {
                ++m_Culled;
                continue;
            }
            ++m_StaticShapes;
            if (m_HasCamera && item.Faces == 6) {
                // Only the faces turned to the camera: the others would be culled after their
                // vertices were fetched and placed, which is what costs a software rasteriser most.
                const Plane* planes = cells[index].FacePlanes.data() + item.FirstFace;
                // Each face has 6 indices, two triangles, so face 2 starts 12 after the first. The
                // planes must be stored in the same order as the faces' indices. The small
                // tolerance keeps a face seen exactly edge-on.
                for (std::uint32_t f = 0; f < 6; ++f)
                    if (planes[f].SignedDistance(m_CameraPosition) > -1e-3f) AddStaticRun(index, item.FirstIndex + 6 * f, 6);
            } else {
                AddStaticRun(index, item.FirstIndex, item.IndexCount);
            }
        }
    }
}

void DrawList::DrawBox(const Vector3& center, const Quaternion& rotation, const Vector3& size, const Color& color,
                       const Surface& surface) {
    DrawMesh(Shape::Box, Matrix4::TRS(center, rotation, size), color, surface);
}

void DrawList::DrawSphere(const Vector3& center, float radius, const Color& color, const Surface& surface) {
    float d = 2.0f * radius;
    DrawMesh(Shape::Sphere, Matrix4::TRS(center, Quaternion::Identity(), {d, d, d}), color, surface);
}

void DrawList::DrawEllipsoid(const Vector3& center, const Quaternion& rotation, const Vector3& size,
                             const Color& color, const Surface& surface) {
    DrawMesh(Shape::Sphere, Matrix4::TRS(center, rotation, size), color, surface);
}

void DrawList::DrawCapsule(const Vector3& center, const Quaternion& rotation, float radius, float height,
                           const Color& color, const Surface& surface) {
    if (radius <= 0.0f) return;
    // The height includes both caps, and the stretch is half the straight part in radii: radius
    // 0.25 and height 1.5 give (0.75 - 0.25) / 0.25 = 2. A height below two radii gives a plain
    // sphere.
    float stretch = std::max(0.0f, height * 0.5f - radius) / radius;
    DrawMesh(Shape::Capsule, Matrix4::TRS(center, rotation, {radius, radius, radius}), color, surface, stretch);
}

void DrawList::DrawCapsuleBetween(const Vector3& a, const Vector3& b, float radius, const Color& color,
                                  const Surface& surface) {
    Vector3 axis = b - a;
    float length = axis.Magnitude();
    // Coinciding points have no direction, so the division is skipped and the capsule becomes a
    // sphere around them.
    Quaternion rotation = length > 1e-6f ? Quaternion::FromToRotation(Vector3::Up(), axis / length) : Quaternion{};
    DrawCapsule((a + b) * 0.5f, rotation, radius, length + 2.0f * radius, color, surface);
}

void DrawList::DrawCylinder(const Vector3& center, const Quaternion& rotation, float radius, float height,
                            const Color& color, const Surface& surface) {
    DrawMesh(Shape::Cylinder, Matrix4::TRS(center, rotation, {2 * radius, height, 2 * radius}), color, surface);
}

void DrawList::DrawPlane(const Vector3& center, const Quaternion& rotation, const Vector2& size, const Color& color,
                         const Surface& surface) {
    DrawMesh(Shape::Plane, Matrix4::TRS(center, rotation, {size.x, 1.0f, size.y}), color, surface);
}

void DrawList::DrawLine(const Vector3& a, const Vector3& b, float width, const Color& color, float emission) {
    // The sphere around the midpoint reaches both ends plus the width. Lines are not tested for
    // draw distance or size on screen.
    if (m_HasCamera && !m_Frustum.Intersects((a + b) * 0.5f, Vector3::Distance(a, b) * 0.5f + width)) {
        ++m_Culled;
        return;
    }
    LineInstance l;
    l.A[0] = a.x;
    l.A[1] = a.y;
    l.A[2] = a.z;
    l.A[3] = width;
    l.B[0] = b.x;
    l.B[1] = b.y;
    l.B[2] = b.z;
    l.B[3] = emission;
    CopyColor(l.Rgba, color);
    m_Lines.push_back(l);
}

void DrawList::DrawBlobShadow(const Vector3& groundPoint, float radius, float strength) {
    DrawBlobShadow(groundPoint, Quaternion::Identity(), {2 * radius, 2 * radius}, strength);
}

void DrawList::DrawBlobShadow(const Vector3& groundPoint, const Quaternion& rotation, const Vector2& size,
                              float strength) {
    // Lifted a little so it never fights the ground for depth.
    DrawPlane(groundPoint + Vector3{0, 0.02f, 0}, rotation, size, {0, 0, 0, mathf::Clamp01(strength)},
              {SurfacePattern::Shadow});
}

void DrawList::DrawParticle(const ParticleInstance& p) {
    // A lifetime of zero or less gives life 0, so such a particle never fades. Halfway through, a
    // Soft one has 1.5 times its size and half its alpha, a Glow one 0.75 of its size and a
    // quarter of its alpha.
    float life = p.Lifetime > 0.0f ? mathf::Clamp01(p.Age / p.Lifetime) : 0.0f;
    if (life >= 1.0f) return;
    float size = p.Size;
    Color c = p.Tint;
    switch (p.Kind) {
        case ParticleKind::Soft:
            size *= 1.0f + life;
            c.a *= 1.0f - life;
            break;
        case ParticleKind::Glow:
            size *= 1.0f - 0.5f * life;
            c.a *= (1.0f - life) * (1.0f - life);
            break;
        case ParticleKind::Cube: {
            Quaternion spin = Quaternion::Euler(p.Rotation, p.Rotation * 0.7f, p.Rotation * 0.3f);
            // Cubes are real boxes: they leave here, keep size and colour until they expire, and
            // are culled by DrawMesh.
            DrawBox(p.Position, spin, {size, size, size}, c);
            return;
        }
    }
    if (m_HasCamera && !m_Frustum.Intersects(p.Position, size)) {
        ++m_Culled;
        return;
    }
    SpriteInstance s;
    s.Center[0] = p.Position.x;
    s.Center[1] = p.Position.y;
    s.Center[2] = p.Position.z;
    s.Center[3] = size;
    CopyColor(s.Rgba, c);
    s.Params[0] = p.Rotation * kDeg2Rad;
    s.Params[1] = static_cast<float>(p.Kind);
    s.Params[2] = 0.0f;
    s.Params[3] = 0.0f;
    (p.Kind == ParticleKind::Glow ? m_Glow : m_Soft).push_back(s);
}

}  // namespace engine
