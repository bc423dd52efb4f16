#include "engine/physics/shape_sweep.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "engine/physics/shape_distance.h"

namespace engine {

namespace {

constexpr float kTiny = 1e-12f;

// First t >= 0 at which the ray s + d t (d unit) reaches the ball of radius r about c. The ray
// starts outside it.
bool RayBall(const btVector3& s, const btVector3& d, const btVector3& c, float r, float& t) {
    const btVector3 m = s - c;
    const float b = m.dot(d);
    const float k = m.length2() - r * r;
    if (k > 0 && b > 0) return false;
    const float disc = b * b - k;
    if (disc < 0) return false;
    t = std::max(0.0f, -b - std::sqrt(disc));
    return true;
}

// First t >= 0 at which the ray reaches the capsule of radius r about the segment p..q; the ray
// starts outside it.
bool RayCapsule(const btVector3& s, const btVector3& d, const btVector3& p, const btVector3& q, float r, float& t) {
    float best = FLT_MAX;
    const btVector3 axis = q - p;
    const float length = axis.length();
    if (length > 1e-6f) {
        const btVector3 a = axis / length;
        const btVector3 m = s - p;
        const float ma = m.dot(a), da = d.dot(a);
        const btVector3 mPerp = m - a * ma, dPerp = d - a * da;
        const float A = dPerp.length2(), B = mPerp.dot(dPerp), C = mPerp.length2() - r * r;
        if (A > kTiny) {
            const float disc = B * B - A * C;
            if (disc >= 0) {
                const float tc = (-B - std::sqrt(disc)) / A;
                const float along = ma + da * tc;
                if (tc >= 0 && along >= 0 && along <= length) best = tc;
            }
        }
    }
    float te;
    if (RayBall(s, d, p, r, te)) best = std::min(best, te);
    if (RayBall(s, d, q, r, te)) best = std::min(best, te);
    if (best == FLT_MAX) return false;
    t = best;
    return true;
}

// Entry t >= 0 of the ray into the box [-h, h]; axis is the entered face's axis. The ray starts
// outside the box.
bool RayBox(const btVector3& s, const btVector3& d, const btVector3& h, float& t, int& axis) {
    float enter = -FLT_MAX, exit = FLT_MAX;
    axis = 0;
    for (int i = 0; i < 3; ++i) {
        if (std::abs(d[i]) < 1e-9f) {
            if (std::abs(s[i]) > h[i]) return false;
            continue;
        }
        const float inv = 1.0f / d[i];
        float t0 = (-h[i] - s[i]) * inv, t1 = (h[i] - s[i]) * inv;
        if (t0 > t1) std::swap(t0, t1);
        if (t0 > enter) {
            enter = t0;
            axis = i;
        }
        exit = std::min(exit, t1);
        if (enter > exit) return false;
    }
    if (exit < 0) return false;
    t = std::max(enter, 0.0f);
    return true;
}

// The box [-h, h] grown by the sphere is the union of the box grown along each axis alone and the
// twelve edges as capsules (whose end balls round the corners).
bool RayRoundedBox(const btVector3& s, const btVector3& d, const btVector3& h, float r, float length, float& t) {
    float enter;
    int axis;
    if (!RayBox(s, d, h + btVector3(r, r, r), enter, axis) || enter > length) return false;
    // Entering the outer box on a face, inside the other two extents: that is on a flat side.
    const btVector3 p = s + d * enter;
    const int j = (axis + 1) % 3, k = (axis + 2) % 3;
    if (std::abs(p[j]) <= h[j] && std::abs(p[k]) <= h[k]) {
        t = enter;
        return true;
    }
    float best = FLT_MAX, ti;
    int unused;
    for (int i = 0; i < 3; ++i) {
        btVector3 grown = h;
        grown[i] += r;
        if (RayBox(s, d, grown, ti, unused)) best = std::min(best, ti);
    }
    for (int i = 0; i < 3; ++i) {
        const int a = (i + 1) % 3, b = (i + 2) % 3;
        for (int corner = 0; corner < 4; ++corner) {
            btVector3 p0(0, 0, 0);
            p0[a] = corner & 1 ? h[a] : -h[a];
            p0[b] = corner & 2 ? h[b] : -h[b];
            btVector3 p1 = p0;
            p0[i] = -h[i];
            p1[i] = h[i];
            if (RayCapsule(s, d, p0, p1, r, ti)) best = std::min(best, ti);
        }
    }
    if (best == FLT_MAX) return false;
    t = best;
    return true;
}

btVector3 Unit(const btVector3& v, const btVector3& fallback) {
    const float l2 = v.length2();
    return l2 > kTiny ? v / std::sqrt(l2) : fallback;
}

// Contact point and normal for a sphere centred at c touching the shape.
void Contact(const btCollisionShape& shape, const btVector3& c, SphereSweepHit& hit) {
    switch (shape.getShapeType()) {
        case BOX_SHAPE_PROXYTYPE: {
            const btVector3 h = static_cast<const btBoxShape&>(shape).getHalfExtentsWithMargin();
            const btVector3 q(std::clamp(c.x(), -h.x(), h.x()), std::clamp(c.y(), -h.y(), h.y()),
                              std::clamp(c.z(), -h.z(), h.z()));
            // A centre inside the box: out through the nearest face.
            int face = 0;
            for (int i = 1; i < 3; ++i)
                if (std::abs(c[i]) - h[i] > std::abs(c[face]) - h[face]) face = i;
            btVector3 out(0, 0, 0);
            out[face] = c[face] < 0 ? -1.0f : 1.0f;
            hit.Normal = Unit(c - q, out);
            hit.Point = q;
            return;
        }
        case SPHERE_SHAPE_PROXYTYPE: {
            hit.Normal = Unit(c, btVector3(0, 1, 0));
            hit.Point = hit.Normal * static_cast<const btSphereShape&>(shape).getRadius();
            return;
        }
        case CAPSULE_SHAPE_PROXYTYPE: {
            const auto& capsule = static_cast<const btCapsuleShape&>(shape);
            const int up = capsule.getUpAxis();
            btVector3 onAxis(0, 0, 0);
            onAxis[up] = std::clamp(c[up], -capsule.getHalfHeight(), capsule.getHalfHeight());
            btVector3 side(0, 0, 0);
            side[(up + 1) % 3] = 1.0f;
            hit.Normal = Unit(c - onAxis, side);
            hit.Point = onAxis + hit.Normal * capsule.getRadius();
            return;
        }
        default: return;
    }
}

}  // namespace

bool HasExactSphereSweep(const btCollisionShape& shape) {
    switch (shape.getShapeType()) {
        case BOX_SHAPE_PROXYTYPE:
        case SPHERE_SHAPE_PROXYTYPE:
        case CAPSULE_SHAPE_PROXYTYPE: return true;
        default: return false;
    }
}

bool SweepSphere(const btCollisionShape& shape, const btVector3& start, const btVector3& dir, float length,
                 float radius, SphereSweepHit& hit) {
    if (!HasExactSphereSweep(shape) || !(length >= 0.0f)) return false;
    float t = 0;
    if (SurfaceDistance(shape, start, radius) > radius) {
        bool found = false;
        switch (shape.getShapeType()) {
            case BOX_SHAPE_PROXYTYPE:
                found = RayRoundedBox(start, dir, static_cast<const btBoxShape&>(shape).getHalfExtentsWithMargin(),
                                      radius, length, t);
                break;
            case SPHERE_SHAPE_PROXYTYPE:
                found = RayBall(start, dir, btVector3(0, 0, 0),
                                static_cast<const btSphereShape&>(shape).getRadius() + radius, t);
                break;
            case CAPSULE_SHAPE_PROXYTYPE: {
                const auto& capsule = static_cast<const btCapsuleShape&>(shape);
                btVector3 top(0, 0, 0);
                top[capsule.getUpAxis()] = capsule.getHalfHeight();
                found = RayCapsule(start, dir, -top, top, capsule.getRadius() + radius, t);
                break;
            }
            default: break;
        }
        if (!found || t > length) return false;
    }
    hit.Distance = t;
    Contact(shape, start + dir * t, hit);
    return true;
}

}  // namespace engine
