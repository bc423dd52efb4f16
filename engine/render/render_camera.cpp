/*
 * Turns a placement, a vertical field of view and clip distances into matrices, viewport points,
 * rays and frustum planes. The conversions share one scale: at depth z the view's half height is z
 * * tan(fov / 2), and its half width is that times Aspect(). The screen variants only scale by the
 * pixel size and lean on the viewport ones. Rotation is normalised wherever it is used here, so a
 * drifted quaternion adds no scale.
 */
#include "engine/render/render_camera.h"

#include <algorithm>
#include <cmath>

namespace engine {

void RenderCamera::SetViewportSize(int width, int height) {
    // At least one pixel each way, so Aspect() never divides by zero: 0 x 0 is kept as 1 x 1.
    m_Width = std::max(1, width);
    m_Height = std::max(1, height);
}

Matrix4 RenderCamera::ViewMatrix() const { return Matrix4::View(Position, Rotation.Normalized()); }

Matrix4 RenderCamera::ProjectionMatrix() const {
    return Matrix4::Perspective(FieldOfView, Aspect(), NearClipPlane, FarClipPlane);
}

Vector3 RenderCamera::WorldToViewportPoint(const Vector3& world) const {
    // Camera-space depth divides x and y: that is the projection without the clip-space detour.
    Vector3 local = Rotation.Normalized().Inverse() * (world - Position);
    float tanHalf = std::tan(FieldOfView * kDeg2Rad * 0.5f);
    // Keeps the divisions finite for a point level with the camera; the z returned is still the
    // unclamped depth.
    float depth = std::abs(local.z) > 1e-12f ? local.z : 1e-12f;
    float nx = local.x / (depth * tanHalf * Aspect());
    float ny = local.y / (depth * tanHalf);
    return {nx * 0.5f + 0.5f, ny * 0.5f + 0.5f, local.z};
}

Vector3 RenderCamera::WorldToScreenPoint(const Vector3& world) const {
    Vector3 v = WorldToViewportPoint(world);
    return {v.x * static_cast<float>(m_Width), v.y * static_cast<float>(m_Height), v.z};
}

Vector3 RenderCamera::ViewportToWorldPoint(const Vector3& viewport) const {
    float tanHalf = std::tan(FieldOfView * kDeg2Rad * 0.5f);
    Vector3 local{(viewport.x * 2 - 1) * tanHalf * Aspect() * viewport.z, (viewport.y * 2 - 1) * tanHalf * viewport.z,
                  viewport.z};
    return Position + Rotation.Normalized() * local;
}

Ray RenderCamera::ViewportPointToRay(const Vector2& viewport) const {
    float tanHalf = std::tan(FieldOfView * kDeg2Rad * 0.5f);
    Vector3 local{(viewport.x * 2 - 1) * tanHalf * Aspect(), (viewport.y * 2 - 1) * tanHalf, 1.0f};
    Quaternion q = Rotation.Normalized();
    // local.z is 1, so scaling by NearClipPlane lands exactly on the near plane. Normalising first
    // would pull off-centre origins in front of it.
    return {Position + q * (local * NearClipPlane), (q * local).Normalized()};
}

Ray RenderCamera::ScreenPointToRay(const Vector2& pixel) const {
    return ViewportPointToRay({pixel.x / static_cast<float>(m_Width), pixel.y / static_cast<float>(m_Height)});
}

Frustum RenderCamera::GetFrustum() const {
    Quaternion q = Rotation.Normalized();
    float tanY = std::tan(FieldOfView * kDeg2Rad * 0.5f);
    float tanX = tanY * Aspect();
    Vector3 fwd = q * Vector3::Forward();
    // Side planes pass through the camera and face inwards: {1, 0, tanX} keeps x >= -tanX * z, the
    // left edge.
    auto side = [&](Vector3 localNormal) {
        Vector3 n = q * localNormal.Normalized();
        return Plane{n, -Vector3::Dot(n, Position)};
    };
    Frustum f;
    f.Planes[0] = {fwd, -Vector3::Dot(fwd, Position) - NearClipPlane};
    f.Planes[1] = {-fwd, Vector3::Dot(fwd, Position) + FarClipPlane};
    f.Planes[2] = side({1, 0, tanX});
    f.Planes[3] = side({-1, 0, tanX});
    f.Planes[4] = side({0, 1, tanY});
    f.Planes[5] = side({0, -1, tanY});
    return f;
}

}  // namespace engine
