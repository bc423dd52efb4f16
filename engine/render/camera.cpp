/*
 * Turns a camera component's fields and its object's transform into the RenderCamera that does the
 * projection work. Enabling and disabling register the camera with the render system, if the world
 * has one, and Main asks that system first. Every point and ray conversion builds a fresh View, so
 * it follows the current transform, picture size and shake. Shake only records an amplitude and a
 * time span, from which ShakeOffset computes the displacement on demand.
 */
#include "engine/render/camera.h"

#include <algorithm>
#include <cmath>

#include "engine/core/world.h"
#include "engine/render/render_system.h"

namespace engine {

void Camera::OnEnable() {
    if (auto* system = GetWorld().GetSystem<RenderSystem>()) system->AddCamera(this);
}

void Camera::OnDisable() {
    if (auto* system = GetWorld().GetSystem<RenderSystem>()) system->RemoveCamera(this);
}

Camera* Camera::Main(World& world) {
    if (auto* system = world.GetSystem<RenderSystem>()) return system->MainCamera();
    // Without a render system nobody keeps the list: look through the scene.
    Camera* best = nullptr;
    // The strict comparison keeps the first camera found among equal depths; best stays null when
    // no enabled main camera exists.
    for (Camera* c : world.FindObjectsOfType<Camera>())
        if (c->IsMain && c->IsActiveAndEnabled() && (!best || c->Depth > best->Depth)) best = c;
    return best;
}

void Camera::SetFieldOfView(float degrees) { FieldOfView = std::clamp(degrees, 1.0f, 179.0f); }

int Camera::PixelWidth() const {
    const auto* system = GetWorld().GetSystem<RenderSystem>();
    return system ? system->ViewportWidth() : 1280;
}

int Camera::PixelHeight() const {
    const auto* system = GetWorld().GetSystem<RenderSystem>();
    return system ? system->ViewportHeight() : 720;
}

float Camera::Aspect() const { return static_cast<float>(PixelWidth()) / static_cast<float>(PixelHeight()); }

void Camera::Shake(float amplitude, float seconds) {
    const double now = GetWorld().Time().unscaledTime;
    // A running shake survives only if its offset at this moment, already faded, exceeds the new
    // amplitude.
    if (now < m_ShakeEnd && ShakeOffset().Magnitude() > amplitude) return;
    m_ShakeAmplitude = amplitude;
    m_ShakeStart = now;
    m_ShakeEnd = now + std::max(seconds, 0.0f);
}

Vector3 Camera::ShakeOffset() const {
    const double now = GetWorld().Time().unscaledTime;
    // The second test also protects the division below from an empty time span.
    if (now >= m_ShakeEnd || m_ShakeEnd <= m_ShakeStart) return Vector3::Zero();
    const float left = static_cast<float>((m_ShakeEnd - now) / (m_ShakeEnd - m_ShakeStart));
    const float t = static_cast<float>(now - m_ShakeStart);
    // Squaring the remaining fraction makes the fade smooth at the end: halfway through a 0.2 m
    // shake, left is 0.5 and a is 0.05 m.
    const float a = m_ShakeAmplitude * left * left;
    const Transform& tr = GetTransform();
    // Two unrelated frequencies so the view wobbles rather than swings.
    return tr.Right() * (a * std::sin(t * 71.0f)) + tr.Up() * (a * std::sin(t * 53.0f + 1.3f));
}

RenderCamera Camera::View() const {
    RenderCamera c;
    const Transform& t = GetTransform();
    c.Position = t.Position() + ShakeOffset();
    c.Rotation = t.Rotation();
    // FieldOfView is a public field, so it can hold a value that never passed through the setter's
    // clamp.
    c.FieldOfView = std::clamp(FieldOfView, 1.0f, 179.0f);
    // Keep the clip planes usable whatever content says.
    c.NearClipPlane = std::max(NearClip, 0.001f);
    // Uses the corrected near plane, so far always stays beyond it: NearClip 0.1 with FarClip 0.05
    // gives 0.2.
    c.FarClipPlane = std::max(FarClip, c.NearClipPlane * 2.0f);
    c.SetViewportSize(PixelWidth(), PixelHeight());
    return c;
}

Vector3 Camera::WorldToViewportPoint(const Vector3& world) const { return View().WorldToViewportPoint(world); }
Vector3 Camera::WorldToScreenPoint(const Vector3& world) const { return View().WorldToScreenPoint(world); }
Vector3 Camera::ViewportToWorldPoint(const Vector3& viewport) const { return View().ViewportToWorldPoint(viewport); }

Ray Camera::ViewportPointToRay(const Vector3& viewport) const { return View().ViewportPointToRay({viewport.x, viewport.y}); }
Ray Camera::ScreenPointToRay(const Vector3& screen) const { return View().ScreenPointToRay({screen.x, screen.y}); }

}  // namespace engine
