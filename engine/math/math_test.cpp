/*
 * Checks the vector and quaternion helpers against hand-worked values, which also pins down the
 * conventions: left-handed axes, degrees, and blends that stop at their ends. Directions are
 * compared per component with a tolerance, while exact equality is kept for results that come from
 * an early return.
 */
#include "engine/math/quaternion.h"

#include <gtest/gtest.h>

using namespace engine;

namespace {
void ExpectNear(const Vector3& a, const Vector3& b, float tol = 1e-4f) {
    EXPECT_NEAR(a.x, b.x, tol);
    EXPECT_NEAR(a.y, b.y, tol);
    EXPECT_NEAR(a.z, b.z, tol);
}
}  // namespace

TEST(Math, LeftHandedYawTurnsForwardToRight) {
    // A heading of +90 degrees faces +x in a left-handed y-up frame.
    ExpectNear(Quaternion::Euler(0, 90, 0) * Vector3::Forward(), Vector3::Right());
    // Positive pitch looks down.
    ExpectNear(Quaternion::Euler(90, 0, 0) * Vector3::Forward(), Vector3::Down());
    // The cross product order used by LookRotation to get its right axis: up first, then forward.
    ExpectNear(Vector3::Cross(Vector3::Up(), Vector3::Forward()), Vector3::Right());
}

TEST(Math, EulerRoundTripsForTableOfAngles) {
    const Vector3 cases[] = {{10, 20, 30}, {0, 270, 0}, {350, 45, 5}, {80, 190, 300}, {0, 0, 0}};
    for (const auto& e : cases) {
        Quaternion q = Quaternion::Euler(e);
        Vector3 back = q.EulerAngles();
        Quaternion q2 = Quaternion::Euler(back);
        // Compares rotations rather than angles, since different triples can describe one rotation
        // and a tiny negative angle wraps to nearly 360.
        EXPECT_LT(Quaternion::Angle(q, q2), 0.05f) << e.x << "," << e.y << "," << e.z;
    }
    EXPECT_NEAR(Quaternion::Euler(0, 123, 0).EulerAngles().y, 123, 1e-3);
}

TEST(Math, LookRotationAndSlerp) {
    Vector3 dir = Vector3(1, 0, 1).Normalized();
    ExpectNear(Quaternion::LookRotation(dir) * Vector3::Forward(), dir);
    ExpectNear(Quaternion::LookRotation(dir) * Vector3::Up(), Vector3::Up());
    EXPECT_EQ(Quaternion::LookRotation(Vector3::Zero()), Quaternion::Identity());

    Quaternion a = Quaternion::Euler(0, 0, 0), b = Quaternion::Euler(0, 90, 0);
    // Halfway between headings 0 and 90 is 45; below, 30 of 90 degrees gives t = 1/3.
    EXPECT_NEAR(Quaternion::Slerp(a, b, 0.5f).EulerAngles().y, 45, 1e-2);
    EXPECT_NEAR(Quaternion::Slerp(a, b, 2.0f).EulerAngles().y, 90, 1e-2);  // clamped
    EXPECT_NEAR(Quaternion::RotateTowards(a, b, 30).EulerAngles().y, 30, 1e-2);
}

TEST(Math, VectorHelpers) {
    EXPECT_FLOAT_EQ(Vector3::Angle(Vector3::Forward(), Vector3::Right()), 90);
    ExpectNear(Vector3::MoveTowards({0, 0, 0}, {10, 0, 0}, 3), {3, 0, 0});
    // A step of 3 exceeds the distance of 1, so the move stops on the target.
    ExpectNear(Vector3::MoveTowards({0, 0, 0}, {1, 0, 0}, 3), {1, 0, 0});
    ExpectNear(Vector3::Lerp({0, 0, 0}, {10, 0, 0}, 1.5f), {10, 0, 0});
    EXPECT_EQ(Vector3::Zero().Normalized(), Vector3::Zero());
    // 10 - 350 = -340, which wraps to +20.
    EXPECT_FLOAT_EQ(mathf::DeltaAngle(350, 10), 20);
    EXPECT_FLOAT_EQ(mathf::Lerp(0, 0.5f, 2.0f), 0.5f);
}
