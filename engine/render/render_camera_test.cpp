/*
 * Checks the camera's conversions against each other and against values worked out by hand. One
 * test fixes the axes and the meaning of the field of view, the next sends viewport points out as
 * rays and world points and back again, and a third compares the matrices with the direct
 * conversion. The last puts spheres and boxes around the view volume to test the frustum planes.
 * Cameras come from one helper, so the tests share the same clip distances.
 */
#include "engine/render/render_camera.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace engine;

namespace {

void ExpectNear(const Vector3& a, const Vector3& b, float tol = 1e-3f) {
    EXPECT_NEAR(a.x, b.x, tol);
    EXPECT_NEAR(a.y, b.y, tol);
    EXPECT_NEAR(a.z, b.z, tol);
}

// Near 0.3 and far 500 are fixed here; the frustum cases below are placed around these two
// distances.
RenderCamera MakeCamera(Vector3 position, Vector3 euler, float fov, int width, int height) {
    RenderCamera c;
    c.Position = position;
    c.Rotation = Quaternion::Euler(euler);
    c.FieldOfView = fov;
    c.NearClipPlane = 0.3f;
    c.FarClipPlane = 500.0f;
    c.SetViewportSize(width, height);
    return c;
}

}  // namespace

TEST(RenderCamera, IdentityCameraLooksAlongZWithXRightAndYUp) {
    RenderCamera c = MakeCamera({}, {}, 60, 1280, 720);
    ExpectNear(c.WorldToViewportPoint({0, 0, 10}), {0.5f, 0.5f, 10});
    Vector3 right = c.WorldToViewportPoint({1, 0, 10});
    Vector3 up = c.WorldToViewportPoint({0, 1, 10});
    EXPECT_GT(right.x, 0.5f);
    EXPECT_NEAR(right.y, 0.5f, 1e-5f);
    EXPECT_GT(up.y, 0.5f);
    EXPECT_NEAR(up.x, 0.5f, 1e-5f);
    EXPECT_LT(c.WorldToViewportPoint({0, 0, -4}).z, 0.0f);

    // The field of view is vertical: the top edge is at tan(fov/2), the right edge wider by the aspect.
    float t = std::tan(30.0f * kDeg2Rad);
    // At depth 10 the top edge is 10 * tan(30 deg) = 5.77 m up, and the right edge 5.77 * 1.778 =
    // 10.26 m across.
    EXPECT_NEAR(c.WorldToViewportPoint({0, 10 * t, 10}).y, 1.0f, 1e-4f);
    EXPECT_NEAR(c.WorldToViewportPoint({10 * t * 1280.0f / 720.0f, 0, 10}).x, 1.0f, 1e-4f);
    // x stays at half of 1280 while y reaches the full 720. The tolerance is wider because the
    // pixel size multiplies any viewport error.
    ExpectNear(c.WorldToScreenPoint({0, 10 * t, 10}), {640, 720, 10}, 0.05f);
}

TEST(RenderCamera, ViewportRaysRoundTripForTableOfCameras) {
    const RenderCamera cameras[] = {
        MakeCamera({}, {}, 60, 1280, 720),
        MakeCamera({3, 2, -5}, {20, 135, 0}, 45, 800, 600),
        MakeCamera({-10, 30, 4}, {70, -30, 10}, 90, 640, 640),
        MakeCamera({0, 1.7f, 0}, {-15, 270, 0}, 30, 1920, 1080),
    };
    // The centre, two opposite corners and two uneven points, so that swapped or mirrored axes
    // would show.
    const Vector2 points[] = {{0.5f, 0.5f}, {0, 0}, {1, 1}, {0.25f, 0.8f}, {0.9f, 0.1f}};
    for (const RenderCamera& c : cameras)
        for (const Vector2& vp : points) {
            Ray ray = c.ViewportPointToRay(vp);
            EXPECT_NEAR(ray.Direction.Magnitude(), 1.0f, 1e-5f);
            // The ray starts on the near plane.
            EXPECT_NEAR(Vector3::Dot(ray.Origin - c.Position, c.Forward()), c.NearClipPlane, 1e-4f);
            // Distances count from the near plane along the ray, so even the shortest one ends
            // deeper than NearClipPlane.
            for (float distance : {1.0f, 25.0f, 200.0f}) {
                Vector3 back = c.WorldToViewportPoint(ray.GetPoint(distance));
                EXPECT_NEAR(back.x, vp.x, 1e-3f);
                EXPECT_NEAR(back.y, vp.y, 1e-3f);
                EXPECT_GT(back.z, c.NearClipPlane);
            }
            // Unlike the ray distances, this 12 is depth along the forward axis, so it must come
            // back unchanged as z.
            Vector3 world = c.ViewportToWorldPoint({vp.x, vp.y, 12.0f});
            ExpectNear(c.WorldToViewportPoint(world), {vp.x, vp.y, 12.0f});
            Ray screen = c.ScreenPointToRay({vp.x * static_cast<float>(c.PixelWidth()), vp.y * static_cast<float>(c.PixelHeight())});
            ExpectNear(screen.Origin, ray.Origin, 1e-4f);
            ExpectNear(screen.Direction, ray.Direction, 1e-5f);
        }
}

TEST(RenderCamera, ProjectionMatrixAgreesWithViewportPoints) {
    RenderCamera c = MakeCamera({1, 2, 3}, {10, 40, 0}, 55, 1024, 576);
    Matrix4 vp = c.ViewProjectionMatrix();
    // All three points are in front of the camera, but the third lies well left of the view, so
    // the agreement is also checked outside 0..1.
    for (Vector3 p : {Vector3{1, 2, 13}, Vector3{8, -3, 20}, Vector3{-2, 6, 9}}) {
        Vector3 ndc = vp.MultiplyPoint(p);
        Vector3 v = c.WorldToViewportPoint(p);
        // Viewport 0..1 maps to -1..1 here: 0.5 becomes 0 and 1 stays 1.
        EXPECT_NEAR(ndc.x, v.x * 2 - 1, 1e-3f);
        EXPECT_NEAR(ndc.y, v.y * 2 - 1, 1e-3f);
    }
    // Depth runs from -1 on the near plane to +1 on the far plane.
    EXPECT_NEAR(vp.MultiplyPoint(c.Position + c.Forward() * c.NearClipPlane).z, -1.0f, 1e-3f);
    EXPECT_NEAR(vp.MultiplyPoint(c.Position + c.Forward() * c.FarClipPlane).z, 1.0f, 1e-3f);
    // The view matrix undoes the camera's own placement.
    Matrix4 placement = Matrix4::TRS(c.Position, c.Rotation, Vector3::One());
    Matrix4 product = c.ViewMatrix() * placement;
    Matrix4 inverse = placement.Inverse() * placement;
    for (int i = 0; i < 16; ++i) {
        EXPECT_NEAR(product.m[i], Matrix4::Identity().m[i], 1e-5f);
        EXPECT_NEAR(inverse.m[i], Matrix4::Identity().m[i], 1e-5f);
    }
}

TEST(RenderCamera, FrustumVisibilityOfSpheresAndBoxes) {
    RenderCamera c = MakeCamera({}, {}, 60, 1280, 720);
    struct Case {
        const char* Name;
        Vector3 Center;
        float Radius;
        bool Visible;
    };
    // At depth 20 the right edge is at x = 20.53. The touching sphere's centre is 0.5 m past it,
    // about 0.35 m from the slanted plane, which is less than its radius of 1. The sphere above is
    // 3 m past the top edge, about 2.6 m from that plane, so it is out. The one straddling the far
    // plane starts at 497, short of 500.
    const Case cases[] = {
        {"ahead", {0, 0, 20}, 1, true},
        {"behind", {0, 0, -20}, 1, false},
        {"between camera and near plane", {0, 0, 0.1f}, 0.1f, false},
        {"beyond far plane", {0, 0, 520}, 5, false},
        {"straddles far plane", {0, 0, 502}, 5, true},
        {"far off to the left", {-40, 0, 20}, 1, false},
        {"just over the right edge, touching", {20 * std::tan(30.0f * kDeg2Rad) * 1.7778f + 0.5f, 0, 20}, 1, true},
        {"above the top edge", {0, 20 * std::tan(30.0f * kDeg2Rad) + 3, 20}, 1, false},
        {"large sphere around the camera", {0, 0, 0}, 50, true},
    };
    for (const Case& k : cases) EXPECT_EQ(c.IsVisible(k.Center, k.Radius), k.Visible) << k.Name;

    EXPECT_TRUE(c.IsVisible(Bounds{{0, 0, 30}, {2, 2, 2}}));
    EXPECT_FALSE(c.IsVisible(Bounds{{0, 0, -30}, {2, 2, 2}}));
    // A long wall beside the camera reaches into view even though its centre is behind.
    EXPECT_TRUE(c.IsVisible(Bounds{{0, -2, -10}, {1, 1, 40}}));

    // Turned to face +x, what was ahead is now off to the side.
    RenderCamera turned = MakeCamera({}, {0, 90, 0}, 60, 1280, 720);
    EXPECT_TRUE(turned.IsVisible({20, 0, 0}, 1));
    // The sphere is level with the camera and its radius carries it across the near plane at 0.3,
    // so it is the left side plane that rejects it.
    EXPECT_FALSE(turned.IsVisible({0, 0, 20}, 1));
    EXPECT_NEAR(turned.WorldToViewportPoint({20, 0, 0}).z, 20.0f, 1e-4f);
    // Facing +x, +z is to the left on screen.
    EXPECT_LT(turned.WorldToViewportPoint({20, 0, 5}).x, 0.5f);
}
