#pragma once
// The drawing camera: a placement, a vertical field of view and clip distances, with the
// viewport conversions the game uses (aiming rays, on-screen markers, visibility).
// Left-handed, y up: with identity rotation the camera looks along +z, +x is right on screen.

#include "engine/math/quaternion.h"
#include "engine/math/vector.h"
#include "engine/render/bounds.h"
#include "engine/render/frustum.h"
#include "engine/render/matrix4.h"
#include "engine/render/ray.h"

namespace engine {

class RenderCamera {
public:
    Vector3 Position;
    Quaternion Rotation;
    float FieldOfView = 60.0f;      ///< Vertical [deg], 1..179
    float NearClipPlane = 0.3f;     ///< [m], > 0
    float FarClipPlane = 1000.0f;   ///< [m], > NearClipPlane

    /// Sets the viewport the camera draws into [pixels]; the aspect follows it.
    void SetViewportSize(int width, int height);
    int PixelWidth() const { return m_Width; }
    int PixelHeight() const { return m_Height; }
    /// Width over height of the viewport.
    float Aspect() const { return static_cast<float>(m_Width) / static_cast<float>(m_Height); }

    Vector3 Forward() const { return Rotation * Vector3::Forward(); }
    Vector3 Right() const { return Rotation * Vector3::Right(); }
    Vector3 Up() const { return Rotation * Vector3::Up(); }

    Matrix4 ViewMatrix() const;
    Matrix4 ProjectionMatrix() const;
    Matrix4 ViewProjectionMatrix() const { return ProjectionMatrix() * ViewMatrix(); }

    /// x, y in 0..1 from the bottom-left of the viewport; z = distance along the forward axis [m]
    /// (negative behind the camera).
    Vector3 WorldToViewportPoint(const Vector3& world) const;
    /// As WorldToViewportPoint with x, y in pixels from the bottom-left.
    Vector3 WorldToScreenPoint(const Vector3& world) const;
    /// The world point at viewport x, y (0..1 from bottom-left) and distance z along forward [m].
    Vector3 ViewportToWorldPoint(const Vector3& viewport) const;
    /// Ray from the near plane through viewport x, y (0..1 from bottom-left).
    Ray ViewportPointToRay(const Vector2& viewport) const;
    /// Ray from the near plane through a pixel (from the bottom-left; flip SDL's top-left mouse y).
    Ray ScreenPointToRay(const Vector2& pixel) const;

    /// The view volume in world space.
    Frustum GetFrustum() const;
    /// True when a world box is at least partly inside the view volume.
    bool IsVisible(const Bounds& worldBounds) const { return GetFrustum().Intersects(worldBounds); }
    /// True when a world sphere [m] is at least partly inside the view volume.
    bool IsVisible(const Vector3& center, float radius) const { return GetFrustum().Intersects(center, radius); }

private:
    int m_Width = 1280;
    int m_Height = 720;
};

}  // namespace engine
