#pragma once
// The camera component: the view the game is drawn from, placed by its object's transform.
// Its conversions (viewport and screen points, rays) use the render system's picture size,
// 1280 x 720 when headless.

#include "engine/core/object.h"
#include "engine/render/render_camera.h"

namespace engine {

class Camera final : public Component {
    TETHER_COMPONENT(Camera)
public:
    float FieldOfView = 60.0f;  ///< Vertical [deg], 1..179
    float NearClip = 0.1f;      ///< [m]
    float FarClip = 500.0f;     ///< [m]
    bool IsMain = true;         ///< The scene is drawn from the enabled main camera of highest Depth
    /// Among enabled main cameras the highest draws; equal depths go to the first enabled [any].
    float Depth = 0.0f;
    void Describe(FieldVisitor& v) override {
        v.Field("FieldOfView", FieldOfView);
        v.Field("NearClip", NearClip);
        v.Field("FarClip", FarClip);
        v.Field("IsMain", IsMain);
        v.Field("Depth", Depth);
    }

    void OnEnable() override;
    void OnDisable() override;

    /// The enabled main camera of highest Depth (the first enabled of equals); nullptr when none.
    static Camera* Main(World& world);

    /// Vertical field of view [deg]; the setter clamps to 1..179.
    float GetFieldOfView() const { return FieldOfView; }
    void SetFieldOfView(float degrees);
    /// Width over height of the picture.
    float Aspect() const;
    int PixelWidth() const;
    int PixelHeight() const;

    /// x, y in 0..1 from the bottom-left of the picture; z = distance in front of the camera [m]
    /// (negative behind it).
    Vector3 WorldToViewportPoint(const Vector3& world) const;
    /// As WorldToViewportPoint with x, y in pixels from the bottom-left.
    Vector3 WorldToScreenPoint(const Vector3& world) const;
    /// The world point at viewport x, y and distance z in front of the camera [m].
    Vector3 ViewportToWorldPoint(const Vector3& viewport) const;
    /// Ray from the near plane through viewport x, y (z is ignored).
    Ray ViewportPointToRay(const Vector3& viewport) const;
    /// Ray from the near plane through pixel x, y from the bottom-left (z is ignored).
    Ray ScreenPointToRay(const Vector3& screen) const;
    /// True when a world box is at least partly inside the view.
    bool IsVisible(const Bounds& worldBounds) const { return View().IsVisible(worldBounds); }

    /// Shakes the view about its placement for a while, fading out (heavy blows) [m, s of
    /// unscaled time]; a stronger shake replaces a weaker one. The object itself does not move.
    void Shake(float amplitude, float seconds);
    /// The offset the shake adds to the view now [m, world].
    Vector3 ShakeOffset() const;
    /// The drawing camera at the object's current placement.
    RenderCamera View() const;

private:
    float m_ShakeAmplitude = 0;
    double m_ShakeStart = 0, m_ShakeEnd = 0;
};

}  // namespace engine
