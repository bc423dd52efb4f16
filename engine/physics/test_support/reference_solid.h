#pragma once
// Brute-force answers for checking ray casts, sphere casts and sphere overlaps: solids in world space
// with their exact signed distances (in double precision), and the first touch of a cast found by
// sphere tracing. Shared by the physics tests and bench/physics; nothing here is fast.

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/math/quaternion.h"

namespace engine::testing {

struct Dvec {
    double x = 0, y = 0, z = 0;
    Dvec() = default;
    Dvec(double ax, double ay, double az) : x(ax), y(ay), z(az) {}
    Dvec(const Vector3& v) : x(v.x), y(v.y), z(v.z) {}  // widens, implicitly on purpose
    Dvec operator+(const Dvec& o) const { return {x + o.x, y + o.y, z + o.z}; }
    Dvec operator-(const Dvec& o) const { return {x - o.x, y - o.y, z - o.z}; }
    Dvec operator*(double s) const { return {x * s, y * s, z * s}; }
    double Dot(const Dvec& o) const { return x * o.x + y * o.y + z * o.z; }
    double Length() const { return std::sqrt(Dot(*this)); }
};

/// A box, sphere or capsule placed in the world, named by Id (a collider index, say).
struct ReferenceSolid {
    enum class Kind { Box, Sphere, Capsule };
    Kind Shape = Kind::Box;
    int Id = -1;
    Dvec Center;        // box or sphere centre
    Dvec Axes[3];       // box axes (unit, world space)
    Dvec Half;          // box half extents
    double Rounding = 0;  // box: edges and corners rounded by this radius, the faces where they were
    Dvec A, B;          // capsule segment
    double Radius = 0;  // sphere, capsule

    static ReferenceSolid Box(int id, const Vector3& center, const Vector3& half,
                              const Quaternion& rotation = Quaternion::Identity()) {
        ReferenceSolid s;
        s.Shape = Kind::Box;
        s.Id = id;
        s.Center = center;
        s.Half = half;
        s.Axes[0] = rotation * Vector3{1, 0, 0};
        s.Axes[1] = rotation * Vector3{0, 1, 0};
        s.Axes[2] = rotation * Vector3{0, 0, 1};
        return s;
    }
    static ReferenceSolid Sphere(int id, const Vector3& center, float radius) {
        ReferenceSolid s;
        s.Shape = Kind::Sphere;
        s.Id = id;
        s.Center = center;
        s.Radius = radius;
        return s;
    }
    /// A capsule of the given radius around the segment a..b.
    static ReferenceSolid Capsule(int id, const Vector3& a, const Vector3& b, float radius) {
        ReferenceSolid s;
        s.Shape = Kind::Capsule;
        s.Id = id;
        s.A = a;
        s.B = b;
        s.Radius = radius;
        return s;
    }

    /// Signed distance from p to the surface: negative inside.
    double Distance(const Dvec& p) const {
        switch (Shape) {
            case Kind::Sphere: return (p - Center).Length() - Radius;
            case Kind::Capsule: {
                const Dvec ab = B - A;
                const double len2 = ab.Dot(ab);
                const double t = len2 > 0 ? std::clamp((p - A).Dot(ab) / len2, 0.0, 1.0) : 0.0;
                return (p - (A + ab * t)).Length() - Radius;
            }
            case Kind::Box: {
                const Dvec d = p - Center;
                double q[3], outside = 0, inside = -std::numeric_limits<double>::max();
                for (int i = 0; i < 3; ++i) {
                    const double h = (i == 0 ? Half.x : i == 1 ? Half.y : Half.z) - Rounding;
                    q[i] = std::abs(d.Dot(Axes[i])) - h;
                    outside += std::max(q[i], 0.0) * std::max(q[i], 0.0);
                    inside = std::max(inside, q[i]);
                }
                return std::sqrt(outside) + std::min(inside, 0.0) - Rounding;
            }
        }
        return std::numeric_limits<double>::max();
    }

    /// World bounds, for picking the solids near a query.
    void Bounds(Dvec& min, Dvec& max) const {
        Dvec c = Center, e{Radius, Radius, Radius};
        if (Shape == Kind::Box) {
            const double h[3] = {Half.x, Half.y, Half.z};
            e = {0, 0, 0};
            for (int i = 0; i < 3; ++i)
                e = e + Dvec{std::abs(Axes[i].x), std::abs(Axes[i].y), std::abs(Axes[i].z)} * h[i];
        } else if (Shape == Kind::Capsule) {
            c = (A + B) * 0.5;
            const Dvec h = (B - A) * 0.5;
            e = e + Dvec{std::abs(h.x), std::abs(h.y), std::abs(h.z)};
        }
        min = c - e;
        max = c + e;
    }
};

/// How a cast meets one solid.
struct ReferenceTouch {
    bool StartsInside = false;  // the cast's sphere starts deeper in it than the tolerance asked for
    bool Touches = false;       // within the cast's length
    double Distance = 0;        // travelled to the first touch [m]
    double Clearance = 0;       // smallest gap between the sphere and the solid seen along the way [m]
};

/// Sphere tracing: along a unit direction the signed distance changes at most as fast as the centre
/// moves, so stepping by the current gap can never step over a touch. Touching is a gap of a micrometre.
inline ReferenceTouch FirstTouch(const ReferenceSolid& solid, const Vector3& origin, const Vector3& direction,
                                 double length, double radius, double startTolerance) {
    constexpr double kTouch = 1e-6;
    constexpr int kMaxSteps = 1000000;
    const Dvec o = origin, d = direction;
    const Dvec unit = d * (1.0 / d.Length());
    ReferenceTouch out;
    double gap = solid.Distance(o) - radius;
    out.Clearance = gap;
    if (gap < -startTolerance) {
        out.StartsInside = true;
        return out;
    }
    double t = 0;
    for (int step = 0; step < kMaxSteps && t <= length; ++step) {
        gap = solid.Distance(o + unit * t) - radius;
        out.Clearance = std::min(out.Clearance, gap);
        if (gap <= kTouch) {
            out.Touches = true;
            out.Distance = t;
            return out;
        }
        t += gap;
    }
    out.Clearance = std::min(out.Clearance, solid.Distance(o + unit * length) - radius);
    return out;
}

/// Gap between a sphere at the given point and the solid (negative: overlapping by that much).
inline double GapAt(const ReferenceSolid& solid, const Vector3& origin, const Vector3& direction, double travelled,
                    double radius) {
    const Dvec d = direction;
    return solid.Distance(Dvec(origin) + d * (travelled / d.Length())) - radius;
}

}  // namespace engine::testing
