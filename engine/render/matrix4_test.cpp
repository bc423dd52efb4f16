// Matrix4 against our own math types: the conversion to GLM must keep the quaternion order,
// the column-major layout and the left-handed projection.

#include "engine/render/matrix4.h"

#include <gtest/gtest.h>

using namespace engine;

namespace {
void ExpectNear(const Vector3& a, const Vector3& b, float tolerance = 1e-4f) {
    EXPECT_NEAR(a.x, b.x, tolerance);
    EXPECT_NEAR(a.y, b.y, tolerance);
    EXPECT_NEAR(a.z, b.z, tolerance);
}
}  // namespace

TEST(Matrix4, TrsPlacesPointsAsQuaternionAndScaleDo) {
    const Vector3 position{3, -1, 7}, scale{2, 0.5f, 3};
    for (Vector3 euler : {Vector3{0, 90, 0}, Vector3{30, 0, 0}, Vector3{0, 0, -45}, Vector3{10, 200, 35}}) {
        Quaternion q = Quaternion::Euler(euler);
        Matrix4 m = Matrix4::TRS(position, q, scale);
        for (Vector3 p : {Vector3{1, 0, 0}, Vector3{0, 1, 0}, Vector3{-2, 3, 5}}) {
            Vector3 expected = position + q * Vector3{p.x * scale.x, p.y * scale.y, p.z * scale.z};
            ExpectNear(m.MultiplyPoint3x4(p), expected);
            ExpectNear(m.MultiplyPoint(p), expected);
            ExpectNear(m.MultiplyVector(p), expected - position);
            Vector4 h = m * Vector4{p.x, p.y, p.z, 1};
            ExpectNear({h.x, h.y, h.z}, expected);
            EXPECT_FLOAT_EQ(h.w, 1);
        }
        // Column-major: the translation is in m[12..14], the x axis in the first column.
        ExpectNear(m.GetColumn3(3), position);
        ExpectNear(m.GetColumn3(0), q * Vector3{scale.x, 0, 0});
        EXPECT_FLOAT_EQ(m.At(0, 3), position.x);
    }
}

TEST(Matrix4, ProductInverseAndView) {
    Quaternion q = Quaternion::Euler(20, -70, 15);
    Matrix4 a = Matrix4::TRS({1, 2, 3}, q, {2, 2, 4});
    Matrix4 b = Matrix4::TRS({-4, 0, 1}, Quaternion::Euler(0, 30, 0), {1, 3, 1});
    const Vector3 p{0.5f, -2, 6};
    ExpectNear((a * b).MultiplyPoint3x4(p), a.MultiplyPoint3x4(b.MultiplyPoint3x4(p)));
    ExpectNear(a.Inverse().MultiplyPoint3x4(a.MultiplyPoint3x4(p)), p);
    // The view matrix takes the camera's own position to the origin and its forward to +z.
    Matrix4 view = Matrix4::View({1, 2, 3}, q);
    ExpectNear(view.MultiplyPoint3x4({1, 2, 3}), Vector3::Zero());
    ExpectNear(view.MultiplyVector(q * Vector3{0, 0, 1}), {0, 0, 1});
    // A singular matrix has no inverse: identity, not infinities.
    Matrix4 flat = Matrix4::TRS({1, 2, 3}, q, {1, 0, 1});
    for (int i = 0; i < 16; ++i) EXPECT_EQ(flat.Inverse().m[i], Matrix4::Identity().m[i]);
}

TEST(Matrix4, PerspectiveIsLeftHandedWithDepthMinusOneToOne) {
    Matrix4 m = Matrix4::Perspective(90, 2, 0.5f, 100);
    ExpectNear(m.MultiplyPoint({0, 0, 0.5f}), {0, 0, -1});
    ExpectNear(m.MultiplyPoint({0, 0, 100}), {0, 0, 1}, 1e-3f);
    // At 90 degrees the top of the view at depth d is y = d; the side is x = 2d.
    ExpectNear(m.MultiplyPoint({20, 10, 10}), {1, 1, m.MultiplyPoint({0, 0, 10}).z});
}
