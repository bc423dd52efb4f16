#pragma once
// One frame's worth of things to draw, built on the CPU with no GL: shapes with world
// placements and colours, lines, particles and blob shadows. The Renderer submits it.
// Shapes are culled against the camera (and its draw distance, and when under a pixel) as they are
// added, and round shapes switch to coarser
// meshes when small on screen, so a full city costs only what is in view.

#include <cstdint>
#include <utility>
#include <vector>

#include "engine/math/quaternion.h"
#include "engine/math/vector.h"
#include "engine/render/frustum.h"
#include "engine/render/matrix4.h"

namespace engine {

class RenderCamera;
class StaticGeometry;

/// Unit shapes, all centred on their origin with their axis along local y:
/// Box 1x1x1, Sphere diameter 1, Cylinder diameter 1 and height 1, Capsule (radius and height
/// given when drawn), Plane 1x1 in local xz facing +y.
enum class Shape : std::uint8_t { Box, Sphere, Capsule, Cylinder, Plane };

/// Procedural surface detail computed in the fragment shader from the shape's own metres.
enum class SurfacePattern : std::uint8_t {
    Plain,
    Windows,  ///< Building facade: storeys of windows on the side faces, a flat roof
    Tiles,    ///< Paving slabs (sidewalks, plazas)
    Road,     ///< Asphalt along local z with a dashed centre line and edge lines
    Web,      ///< A web mesh of dark lines over the surface (the hero's suit)
    Glass,    ///< Dark glass reflecting the sky
    Shadow,   ///< A soft dark disc (blob shadow); drawn blended, unlit
};

/// How a surface responds to light.
struct Surface {
    SurfacePattern Pattern = SurfacePattern::Plain;
    float Emission = 0.0f;  ///< 0 lit normally .. 1 shows its colour at full strength (lamps, flashes)
    float Gloss = 0.0f;     ///< 0 matte .. 1 shiny highlight (car paint)
};

enum class ParticleKind : std::uint8_t {
    Soft,  ///< Round alpha-blended puff (dust, smoke); grows as it ages
    Glow,  ///< Round additive spark (muzzle flash, hit, explosion core); shrinks as it ages
    Cube,  ///< Small lit cube (shells, debris), spun by Rotation
};

/// One particle as the caller's simulation sees it this frame.
struct ParticleInstance {
    Vector3 Position;
    float Size = 0.2f;  ///< Diameter or edge [m]
    Color Tint = Color::White();
    float Age = 0.0f;       ///< [s] since it was born
    float Lifetime = 0.0f;  ///< [s]; fades out as Age approaches it; 0 = no fading
    ParticleKind Kind = ParticleKind::Soft;
    float Rotation = 0.0f;  ///< Spin [deg]
};

/// GPU layout of one shape: the top three rows of its world matrix, colour, and
/// (capsule stretch, pattern, emission, gloss).
struct MeshInstance {
    float Row0[4], Row1[4], Row2[4];
    float Rgba[4];
    float Params[4];
};

/// GPU layout of one line: end A and width, end B and emission, colour.
struct LineInstance {
    float A[4], B[4], Rgba[4];
};

/// GPU layout of one camera-facing sprite: centre and size, colour, (rotation [rad], kind).
struct SpriteInstance {
    float Center[4], Rgba[4], Params[4];
};

/// The meshes the renderer owns: round shapes have a fine and a coarse version.
enum class MeshKind : std::uint8_t { Box, Sphere, SphereLow, Capsule, CapsuleLow, Cylinder, CylinderLow, Plane, Count };

/// The radius [m] of the sphere round a unit shape under a world matrix, as culling measures it.
float ShapeRadius(Shape shape, const Matrix4& world, float capsuleStretch = 0.0f);

/// A run of one static cell's indices the frame draws.
struct StaticRange {
    std::uint32_t Cell = 0, FirstIndex = 0, IndexCount = 0;
};

class DrawList {
public:
    /// Empties the list and stops culling.
    void Clear();
    /// Empties the list and culls and picks detail against this camera from now on.
    void Begin(const RenderCamera& camera);
    /// Drops everything whose nearest point lies beyond this distance [m] (the fog's full depth; the
    /// camera's far plane when larger is ignored). Set after Begin; Begin resets it to the far plane.
    void SetDrawDistance(float metres);
    float DrawDistance() const { return m_DrawDistance; }

    /// True when a sphere [m] can be seen by the list's camera (always true without one).
    bool IsVisible(const Vector3& center, float radius) const;
    /// Distance [m] from the list's camera (0 without one).
    float DistanceFromCamera(const Vector3& point) const;
    /// True when a sphere of radius [m] at this distance covers under about ten pixels in height,
    /// so callers may drop small details.
    bool IsTiny(float radius, float distance) const;

    /// A unit shape under a world matrix. capsuleStretch is the half length of a capsule's straight
    /// part in units of its radius (ignored by other shapes).
    void DrawMesh(Shape shape, const Matrix4& world, const Color& color, const Surface& surface = {},
                  float capsuleStretch = 0.0f);
    /// Box of size [m] centred at center.
    void DrawBox(const Vector3& center, const Quaternion& rotation, const Vector3& size, const Color& color,
                 const Surface& surface = {});
    /// Sphere of radius [m].
    void DrawSphere(const Vector3& center, float radius, const Color& color, const Surface& surface = {});
    /// Ellipsoid: a sphere scaled to size [m] (diameters on each local axis).
    void DrawEllipsoid(const Vector3& center, const Quaternion& rotation, const Vector3& size, const Color& color,
                       const Surface& surface = {});
    /// Capsule of radius [m] and total height [m] (caps included) along its local y.
    void DrawCapsule(const Vector3& center, const Quaternion& rotation, float radius, float height,
                     const Color& color, const Surface& surface = {});
    /// Capsule between two points [m], radius [m].
    void DrawCapsuleBetween(const Vector3& a, const Vector3& b, float radius, const Color& color,
                            const Surface& surface = {});
    /// Cylinder of radius [m] and height [m] along its local y.
    void DrawCylinder(const Vector3& center, const Quaternion& rotation, float radius, float height,
                      const Color& color, const Surface& surface = {});
    /// Flat rectangle of size x by y [m] in the local xz plane facing local +y (ground, roads, decals).
    void DrawPlane(const Vector3& center, const Quaternion& rotation, const Vector2& size, const Color& color,
                   const Surface& surface = {});
    /// Camera-facing ribbon from a to b, width [m]; at least about 1.5 pixels wide at any distance.
    void DrawLine(const Vector3& a, const Vector3& b, float width, const Color& color, float emission = 0.0f);
    /// Soft dark disc on the ground under something, radius [m], strength 0..1.
    void DrawBlobShadow(const Vector3& groundPoint, float radius, float strength = 0.5f);
    /// Soft dark ellipse of size x by z [m] on the ground, turned with rotation.
    void DrawBlobShadow(const Vector3& groundPoint, const Quaternion& rotation, const Vector2& size,
                        float strength = 0.5f);
    /// One particle; fading and growth with age follow its kind.
    void DrawParticle(const ParticleInstance& particle);
    /// The merged static shapes (built first if they changed): cells the camera cannot see are
    /// skipped whole, and inside the others each shape is kept or dropped by the same rules as
    /// DrawMesh, and also dropped when its thinnest side covers under a pixel (far kerbs, cornices);
    /// near cells come first. One geometry per list: a second call replaces the first.
    void DrawStatic(StaticGeometry& geometry);

    const std::vector<MeshInstance>& Opaque(MeshKind kind) const { return m_Opaque[static_cast<int>(kind)]; }
    const std::vector<MeshInstance>& Blended(MeshKind kind) const { return m_Blended[static_cast<int>(kind)]; }
    const std::vector<LineInstance>& Lines() const { return m_Lines; }
    const std::vector<SpriteInstance>& SoftSprites() const { return m_Soft; }
    const std::vector<SpriteInstance>& GlowSprites() const { return m_Glow; }
    /// The static geometry given to DrawStatic (nullptr when none) and the runs of it kept.
    const StaticGeometry* Static() const { return m_Static; }
    const std::vector<StaticRange>& StaticRanges() const { return m_StaticRanges; }
    /// Static shapes kept (each counted in Count as well).
    std::size_t StaticShapes() const { return m_StaticShapes; }
    /// Shapes kept after culling, sprites and lines included.
    std::size_t Count() const;
    /// Shapes dropped by culling since the last Clear or Begin.
    std::size_t Culled() const { return m_Culled; }
    bool HasCamera() const { return m_HasCamera; }

    /// Screen height covered by one metre at one metre of distance [pixels]; used for detail levels.
    float PixelsPerMetreAtUnitDistance() const { return m_PixelScale; }

private:
    static constexpr int kKinds = static_cast<int>(MeshKind::Count);
    /// True when a shape of this sphere is not drawn (outside, too far, under a pixel); pixels is its size.
    bool Drops(const Vector3& center, float radius, float& pixels) const;
    void AddStaticRun(std::uint32_t cell, std::uint32_t first, std::uint32_t count);

    const StaticGeometry* m_Static = nullptr;
    std::vector<StaticRange> m_StaticRanges;
    std::vector<std::pair<float, std::uint32_t>> m_CellOrder;
    std::size_t m_StaticShapes = 0;
    std::vector<MeshInstance> m_Opaque[kKinds];
    std::vector<MeshInstance> m_Blended[kKinds];
    std::vector<LineInstance> m_Lines;
    std::vector<SpriteInstance> m_Soft;
    std::vector<SpriteInstance> m_Glow;
    std::size_t m_Culled = 0;
    bool m_HasCamera = false;
    Frustum m_Frustum;
    Vector3 m_CameraPosition;
    float m_PixelScale = 600.0f;
    float m_DrawDistance = 1e30f;
};

}  // namespace engine
