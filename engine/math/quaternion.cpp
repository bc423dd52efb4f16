/*
 * Implements the rotation maths on unit quaternions, plus the scalar SmoothDamp. Rotations are
 * built from an axis, Euler angles or directions, and the blends and RotateTowards end in
 * SlerpUnclamped or a normalised component blend. Degenerate input, such as a zero axis or zero
 * forward, falls back to the identity instead of dividing by zero. Since q and -q are the same
 * rotation, comparisons and blends must handle the sign of the dot product.
 */
#include "engine/math/quaternion.h"

namespace engine {

float mathf::SmoothDamp(float current, float target, float& velocity, float smoothTime, float deltaTime,
                        float maxSpeed) {
    smoothTime = std::max(0.0001f, smoothTime);
    float omega = 2.0f / smoothTime;
    float x = omega * deltaTime;
    float e = 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);
    float change = current - target;
    float original = target;
    float maxChange = maxSpeed * smoothTime;
    // Limiting the distance to maxSpeed * smoothTime limits the speed; the working target then
    // moves closer to current.
    change = std::clamp(change, -maxChange, maxChange);
    target = current - change;
    float temp = (velocity + omega * change) * deltaTime;
    velocity = (velocity - omega * temp) * e;
    float out = target + (change + temp) * e;
    // True when the step has passed the real target, whichever side it came from. The result then
    // lands on the target with zero velocity, and the deltaTime test avoids 0 / 0.
    if ((original - current > 0.0f) == (out > original)) {
        out = original;
        velocity = deltaTime > 0 ? (out - original) / deltaTime : 0.0f;
    }
    return out;
}

Quaternion Quaternion::Normalized() const {
    float m = std::sqrt(x * x + y * y + z * z + w * w);
    if (m < 1e-12f) return Identity();
    return {x / m, y / m, z / m, w / m};
}

Quaternion Quaternion::AngleAxis(float angleDeg, const Vector3& axis) {
    Vector3 n = axis.Normalized();
    if (n.SqrMagnitude() == 0) return Identity();
    float h = angleDeg * kDeg2Rad * 0.5f;
    float s = std::sin(h);
    return {n.x * s, n.y * s, n.z * s, std::cos(h)};
}

Quaternion Quaternion::Euler(float xDeg, float yDeg, float zDeg) {
    // Applied Z, then X, then Y: q = qy * qx * qz.
    return AngleAxis(yDeg, Vector3::Up()) * AngleAxis(xDeg, Vector3::Right()) * AngleAxis(zDeg, Vector3::Forward());
}

static float Wrap360(float a) {
    a = std::fmod(a, 360.0f);
    if (a < 0) a += 360.0f;
    // A tiny negative angle plus 360 can round to exactly 360, which must become 0.
    if (a >= 360.0f) a -= 360.0f;
    return a;
}

// x comes from an arcsine, so it lies in -90..90 before wrapping. An input pitch of 100 therefore
// returns as another triple for the same rotation.
Vector3 Quaternion::EulerAngles() const {
    // Rotation matrix of R = Ry * Rx * Rz; recover x from m12 = -sin(x).
    Quaternion q = Normalized();
    float xx = q.x * q.x, yy = q.y * q.y, zz = q.z * q.z;
    float xy = q.x * q.y, xz = q.x * q.z, yz = q.y * q.z;
    float wx = q.w * q.x, wy = q.w * q.y, wz = q.w * q.z;
    float m12 = 2 * (yz - wx);
    // Rounding can push the value just past 1, where asin would give NaN.
    float sinX = std::clamp(-m12, -1.0f, 1.0f);
    float ax, ay, az;
    // Within about 0.26 degrees of straight up or down, y and z turn about nearly the same axis.
    // Euler(90, 30, 10) comes back as (90, 20, 0).
    if (std::abs(sinX) > 0.99999f) {
        // Gimbal lock: put everything into Y.
        ax = std::asin(sinX);
        float m20 = 2 * (xz - wy);
        float m00 = 1 - 2 * (yy + zz);
        ay = std::atan2(-m20, m00);
        az = 0;
    } else {
        ax = std::asin(sinX);
        float m02 = 2 * (xz + wy);
        float m22 = 1 - 2 * (xx + yy);
        float m10 = 2 * (xy + wz);
        float m11 = 1 - 2 * (xx + zz);
        // Both arguments carry the same positive factor cos(x), which cancels in atan2.
        ay = std::atan2(m02, m22);
        az = std::atan2(m10, m11);
    }
    return {Wrap360(ax * kRad2Deg), Wrap360(ay * kRad2Deg), Wrap360(az * kRad2Deg)};
}

Quaternion Quaternion::LookRotation(const Vector3& forward, const Vector3& up) {
    Vector3 f = forward.Normalized();
    if (f.SqrMagnitude() == 0) return Identity();
    Vector3 r = Vector3::Cross(up, f);
    if (r.SqrMagnitude() < 1e-10f) {
        // Forward parallel to up: pick any right vector.
        r = Vector3::Cross(std::abs(f.y) < 0.9f ? Vector3::Up() : Vector3::Forward(), f);
        if (r.SqrMagnitude() < 1e-10f) r = Vector3::Right();
    }
    r.Normalize();
    Vector3 u = Vector3::Cross(f, r);
    // Columns r, u, f form the rotation matrix.
    float m00 = r.x, m01 = u.x, m02 = f.x;
    float m10 = r.y, m11 = u.y, m12 = f.y;
    float m20 = r.z, m21 = u.z, m22 = f.z;
    float tr = m00 + m11 + m22;
    Quaternion q;
    // Each branch divides by four times one quaternion component, so a large one is chosen. For a
    // half turn to face -z the trace is -1 and the first formula would divide by zero; the m11
    // branch gives s = 4 and y = 1.
    if (tr > 0) {
        float s = std::sqrt(tr + 1.0f) * 2;
        q = {(m21 - m12) / s, (m02 - m20) / s, (m10 - m01) / s, 0.25f * s};
    } else if (m00 > m11 && m00 > m22) {
        float s = std::sqrt(1.0f + m00 - m11 - m22) * 2;
        q = {0.25f * s, (m01 + m10) / s, (m02 + m20) / s, (m21 - m12) / s};
    } else if (m11 > m22) {
        float s = std::sqrt(1.0f + m11 - m00 - m22) * 2;
        q = {(m01 + m10) / s, 0.25f * s, (m12 + m21) / s, (m02 - m20) / s};
    } else {
        float s = std::sqrt(1.0f + m22 - m00 - m11) * 2;
        q = {(m02 + m20) / s, (m12 + m21) / s, 0.25f * s, (m10 - m01) / s};
    }
    return q.Normalized();
}

Quaternion Quaternion::FromToRotation(const Vector3& from, const Vector3& to) {
    Vector3 a = from.Normalized(), b = to.Normalized();
    float d = Vector3::Dot(a, b);
    if (d > 0.999999f) return Identity();
    // Opposite directions have no unique axis and a vanishing cross product, so any perpendicular
    // axis serves; the second try covers a lying along x.
    if (d < -0.999999f) {
        Vector3 axis = Vector3::Cross(Vector3::Right(), a);
        if (axis.SqrMagnitude() < 1e-6f) axis = Vector3::Cross(Vector3::Up(), a);
        return AngleAxis(180.0f, axis);
    }
    Vector3 c = Vector3::Cross(a, b);
    // The cross product has length sin(angle) and w is 1 + cos(angle); their ratio is tan(angle /
    // 2), so normalising yields the half-angle form.
    return Quaternion{c.x, c.y, c.z, 1 + d}.Normalized();
}

float Quaternion::Angle(const Quaternion& a, const Quaternion& b) {
    // abs treats q and -q as equal, and min keeps acos in range.
    float d = std::min(std::abs(Dot(a.Normalized(), b.Normalized())), 1.0f);
    // Differences below about 0.16 degrees are reported as exactly 0, which RotateTowards relies
    // on to finish.
    return d > 1.0f - 1e-6f ? 0.0f : std::acos(d) * 2.0f * kRad2Deg;
}

// Expects unit inputs. A t outside 0..1 continues the turn beyond either end.
Quaternion Quaternion::SlerpUnclamped(const Quaternion& a, const Quaternion& bIn, float t) {
    Quaternion b = bIn;
    float d = Dot(a, b);
    // Negating b keeps its rotation but selects the shorter arc.
    if (d < 0) {
        b = {-b.x, -b.y, -b.z, -b.w};
        d = -d;
    }
    // For nearly equal rotations sin(th) approaches 0, so a normalised straight blend replaces the
    // division.
    if (d > 0.9995f) {
        return Quaternion{a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t,
                          a.w + (b.w - a.w) * t}
            .Normalized();
    }
    float th = std::acos(std::clamp(d, -1.0f, 1.0f));
    float s = std::sin(th);
    float wa = std::sin((1 - t) * th) / s, wb = std::sin(t * th) / s;
    return Quaternion{a.x * wa + b.x * wb, a.y * wa + b.y * wb, a.z * wa + b.z * wb, a.w * wa + b.w * wb}
        .Normalized();
}

Quaternion Quaternion::Slerp(const Quaternion& a, const Quaternion& b, float t) {
    return SlerpUnclamped(a, b, mathf::Clamp01(t));
}

Quaternion Quaternion::Lerp(const Quaternion& a, const Quaternion& bIn, float t) {
    t = mathf::Clamp01(t);
    Quaternion b = Dot(a, bIn) < 0 ? Quaternion{-bIn.x, -bIn.y, -bIn.z, -bIn.w} : bIn;
    return Quaternion{a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t, a.w + (b.w - a.w) * t}
        .Normalized();
}

Quaternion Quaternion::RotateTowards(const Quaternion& a, const Quaternion& b, float maxDegrees) {
    float angle = Angle(a, b);
    if (angle == 0.0f) return b;
    // Capping at 1 prevents overshoot; a negative maxDegrees turns away from b.
    return SlerpUnclamped(a, b, std::min(1.0f, maxDegrees / angle));
}

}  // namespace engine
