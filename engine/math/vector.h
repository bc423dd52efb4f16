/*
 * Supplies the small value types and scalar helpers that the quaternion and navigation code build
 * on. Operations return new values, apart from the compound assignments, Normalize and the
 * writable index operator. Angles passed in or returned are in degrees and are converted only
 * around the trigonometric calls. Divisions by a length, a squared length or a range are mostly
 * guarded by a threshold that picks a fallback, while the plain division operators leave a zero
 * divisor to the caller.
 */
#pragma once
// Vectors in scene units (metres): x right, y up, z forward, left-handed.

#include <cmath>
#include <algorithm>

namespace engine {

inline constexpr float kPi = 3.14159265358979323846f;
inline constexpr float kDeg2Rad = kPi / 180.0f;
inline constexpr float kRad2Deg = 180.0f / kPi;
// The length at or below which Normalized treats a vector as having no direction.
inline constexpr float kEpsilon = 1e-5f;

struct Vector2 {
    float x = 0, y = 0;
    constexpr Vector2() = default;
    constexpr Vector2(float x_, float y_) : x(x_), y(y_) {}
    constexpr Vector2 operator+(Vector2 o) const { return {x + o.x, y + o.y}; }
    constexpr Vector2 operator-(Vector2 o) const { return {x - o.x, y - o.y}; }
    constexpr Vector2 operator*(float s) const { return {x * s, y * s}; }
    constexpr Vector2 operator/(float s) const { return {x / s, y / s}; }
    constexpr Vector2 operator-() const { return {-x, -y}; }
    constexpr Vector2& operator+=(Vector2 o) { x += o.x; y += o.y; return *this; }
    static constexpr Vector2 Scale(Vector2 a, Vector2 b) { return {a.x * b.x, a.y * b.y}; }
    float SqrMagnitude() const { return x * x + y * y; }
    // A vector too short to have a reliable direction becomes zero, so callers can test the result
    // for zero.
    Vector2 Normalized() const { float m = Magnitude(); return m > kEpsilon ? *this / m : Vector2{}; }
    constexpr bool operator==(const Vector2&) const = default;
    float Magnitude() const { return std::sqrt(x * x + y * y); }
};

struct Vector3 {
    float x = 0, y = 0, z = 0;

    constexpr Vector3() = default;
    constexpr Vector3(float x_, float y_, float z_) : x(x_), y(y_), z(z_) {}

    static constexpr Vector3 Zero() { return {0, 0, 0}; }
    static constexpr Vector3 One() { return {1, 1, 1}; }
    static constexpr Vector3 Up() { return {0, 1, 0}; }
    static constexpr Vector3 Down() { return {0, -1, 0}; }
    static constexpr Vector3 Right() { return {1, 0, 0}; }
    static constexpr Vector3 Left() { return {-1, 0, 0}; }
    static constexpr Vector3 Forward() { return {0, 0, 1}; }
    static constexpr Vector3 Back() { return {0, 0, -1}; }

    constexpr Vector3 operator+(const Vector3& o) const { return {x + o.x, y + o.y, z + o.z}; }
    constexpr Vector3 operator-(const Vector3& o) const { return {x - o.x, y - o.y, z - o.z}; }
    constexpr Vector3 operator-() const { return {-x, -y, -z}; }
    constexpr Vector3 operator*(float s) const { return {x * s, y * s, z * s}; }
    constexpr Vector3 operator/(float s) const { return {x / s, y / s, z / s}; }
    constexpr Vector3& operator+=(const Vector3& o) { x += o.x; y += o.y; z += o.z; return *this; }
    constexpr Vector3& operator-=(const Vector3& o) { x -= o.x; y -= o.y; z -= o.z; return *this; }
    constexpr Vector3& operator*=(float s) { x *= s; y *= s; z *= s; return *this; }
    constexpr Vector3& operator/=(float s) { x /= s; y /= s; z /= s; return *this; }
    // Compares components exactly, so computed values usually need a tolerance instead.
    constexpr bool operator==(const Vector3&) const = default;
    // An index other than 0 or 1 selects z; there is no range check.
    constexpr float operator[](int i) const { return i == 0 ? x : (i == 1 ? y : z); }
    constexpr float& operator[](int i) { return i == 0 ? x : (i == 1 ? y : z); }

    constexpr float SqrMagnitude() const { return x * x + y * y + z * z; }
    float Magnitude() const { return std::sqrt(SqrMagnitude()); }
    /// Unit vector in the same direction; zero for a (near) zero vector.
    Vector3 Normalized() const {
        float m = Magnitude();
        return m > kEpsilon ? *this / m : Zero();
    }
    void Normalize() { *this = Normalized(); }

    static constexpr float Dot(const Vector3& a, const Vector3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
    // The order matters: swapping a and b flips the sign. Up cross Forward gives Right in these
    // axes.
    static constexpr Vector3 Cross(const Vector3& a, const Vector3& b) {
        return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
    }
    static float Distance(const Vector3& a, const Vector3& b) { return (a - b).Magnitude(); }
    static constexpr Vector3 Scale(const Vector3& a, const Vector3& b) { return {a.x * b.x, a.y * b.y, a.z * b.z}; }
    /// Linear blend with t clamped to 0..1.
    static constexpr Vector3 Lerp(const Vector3& a, const Vector3& b, float t) {
        t = std::clamp(t, 0.0f, 1.0f);
        return a + (b - a) * t;
    }
    // A t outside 0..1 extrapolates: 1.5 between 0 and 10 gives 15, where Lerp stops at 10.
    static constexpr Vector3 LerpUnclamped(const Vector3& a, const Vector3& b, float t) { return a + (b - a) * t; }
    /// Moves a towards b by at most maxDelta [m].
    static Vector3 MoveTowards(const Vector3& a, const Vector3& b, float maxDelta) {
        Vector3 d = b - a;
        float m = d.Magnitude();
        // Returning b itself makes the arrival exact, so callers can compare with ==. The kEpsilon
        // test also keeps the division below away from a zero length.
        if (m <= maxDelta || m < kEpsilon) return b;
        return a + d / m * maxDelta;
    }
    /// Unsigned angle between two vectors [deg].
    static float Angle(const Vector3& a, const Vector3& b) {
        float denom = std::sqrt(a.SqrMagnitude() * b.SqrMagnitude());
        // With a zero vector the angle is undefined, so 0 is returned.
        if (denom < 1e-15f) return 0.0f;
        // Rounding can take the cosine of parallel vectors slightly past 1, where acos gives NaN.
        float c = std::clamp(Dot(a, b) / denom, -1.0f, 1.0f);
        return std::acos(c) * kRad2Deg;
    }
    /// Signed angle from a to b around axis [deg].
    static float SignedAngle(const Vector3& a, const Vector3& b, const Vector3& axis) {
        float ang = Angle(a, b);
        // The axis only decides the sign; the size is the full angle between a and b, even if they
        // are not perpendicular to the axis. Forward to Right around Up is +90, matching a
        // positive heading.
        return Dot(axis, Cross(a, b)) < 0 ? -ang : ang;
    }
    // Removes the part of v along n. Dividing by the squared length means n need not be a unit
    // vector: v = (3, 4, 0) with n = (0, 2, 0) gives 8 / 4 = 2, so (0, 4, 0) is taken away and (3,
    // 0, 0) remains. A near-zero n leaves v unchanged.
    static Vector3 ProjectOnPlane(const Vector3& v, const Vector3& n) {
        float sq = n.SqrMagnitude();
        if (sq < 1e-15f) return v;
        return v - n * (Dot(v, n) / sq);
    }
    // The complement of ProjectOnPlane: for the same n the two results add up to v. A near-zero n
    // gives zero here.
    static Vector3 Project(const Vector3& v, const Vector3& n) {
        float sq = n.SqrMagnitude();
        if (sq < 1e-15f) return Zero();
        return n * (Dot(v, n) / sq);
    }
    // Works per component, so the result may equal neither input; with Max it yields the corners
    // of a bounding box.
    static constexpr Vector3 Min(const Vector3& a, const Vector3& b) {
        return {std::min(a.x, b.x), std::min(a.y, b.y), std::min(a.z, b.z)};
    }
    static constexpr Vector3 Max(const Vector3& a, const Vector3& b) {
        return {std::max(a.x, b.x), std::max(a.y, b.y), std::max(a.z, b.z)};
    }
    static Vector3 ClampMagnitude(const Vector3& v, float maxLength) {
        float m = v.Magnitude();
        // Scales only vectors that are too long and keeps their direction: (3, 4, 0) limited to 2
        // is multiplied by 0.4 and becomes (1.2, 1.6, 0).
        return m > maxLength && m > 0 ? v * (maxLength / m) : v;
    }
};

constexpr Vector3 operator*(float s, const Vector3& v) { return v * s; }

struct Color {
    // The default is opaque white, unlike the vectors, which start at zero.
    float r = 1, g = 1, b = 1, a = 1;
    constexpr Color() = default;
    constexpr Color(float r_, float g_, float b_, float a_ = 1) : r(r_), g(g_), b(b_), a(a_) {}
    constexpr bool operator==(const Color&) const = default;
    static constexpr Color White() { return {1, 1, 1, 1}; }
    static constexpr Color Black() { return {0, 0, 0, 1}; }
    static constexpr Color Red() { return {1, 0, 0, 1}; }
    static constexpr Color Green() { return {0, 1, 0, 1}; }
    static constexpr Color Clear() { return {0, 0, 0, 0}; }
};

namespace mathf {
/// Clamps t to 0..1.
constexpr float Clamp01(float t) { return std::clamp(t, 0.0f, 1.0f); }
/// a + (b - a) * t with t clamped to 0..1.
constexpr float Lerp(float a, float b, float t) { return a + (b - a) * Clamp01(t); }
// Also works for a descending range: from 10 to 0, the value 7.5 gives -2.5 / -10 = 0.25. Equal
// ends return 0 instead of dividing by zero.
constexpr float InverseLerp(float a, float b, float v) { return a != b ? Clamp01((v - a) / (b - a)) : 0.0f; }
inline float MoveTowards(float a, float b, float maxDelta) {
    // Returns b itself once it is within reach, so repeated steps settle there without
    // overshooting.
    return std::abs(b - a) <= maxDelta ? b : a + (b > a ? maxDelta : -maxDelta);
}
/// Shortest signed difference between two angles [deg], in -180..180.
inline float DeltaAngle(float a, float b) {
    // fmod keeps the sign and leaves a value strictly between -360 and 360, so one correction is
    // enough: 10 to 350 gives 340, then -20.
    float d = std::fmod(b - a, 360.0f);
    if (d > 180.0f) d -= 360.0f;
    if (d < -180.0f) d += 360.0f;
    return d;
}
inline float MoveTowardsAngle(float a, float b, float maxDelta) {
    float d = DeltaAngle(a, b);
    // Returns b as given, while the line below does not wrap its result. From 350 towards 10 with
    // a step of 30 the result is 10, but from 350 towards 30 with a step of 15 it is 365.
    if (-maxDelta < d && d < maxDelta) return b;
    return MoveTowards(a, a + d, maxDelta);
}
/// Critically damped approach, as editors' SmoothDamp: velocity is carried between calls.
float SmoothDamp(float current, float target, float& velocity, float smoothTime, float deltaTime,
                 float maxSpeed = 1e30f);
}  // namespace mathf

}  // namespace engine
