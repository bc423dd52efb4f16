/*
 * Measures how far a point lies from a collider's surface, in the shape's own frame.
 * SurfaceDistance picks the formula by Bullet shape type: box, sphere and capsule are solved
 * directly, with negative results inside. A triangle mesh is instead walked through a Bullet
 * callback that keeps the smallest squared distance found by ClosestPointOnTriangle, so its result
 * has no sign.
 */
#include "engine/physics/shape_distance.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace engine {

btVector3 ClosestPointOnTriangle(const btVector3& p, const btVector3& a, const btVector3& b, const btVector3& c) {
    // Walk the Voronoi regions of the triangle: three corners, three edges, the face.
    const btVector3 ab = b - a, ac = c - a, ap = p - a;
    const float d1 = ab.dot(ap), d2 = ac.dot(ap);
    if (d1 <= 0 && d2 <= 0) return a;
    const btVector3 bp = p - b;
    const float d3 = ab.dot(bp), d4 = ac.dot(bp);
    if (d3 >= 0 && d4 <= d3) return b;
    // vc, vb and va are unnormalised barycentric weights of c, b and a; one at or below zero puts
    // p beyond the opposite edge. With a=(0,0,0), b=(2,0,0), c=(0,2,0), p=(0.5,-1,0): d1=1, d3=-3,
    // vc=-8, so the result is a + ab * 1/4 = (0.5,0,0).
    const float vc = d1 * d4 - d3 * d2;
    if (vc <= 0 && d1 >= 0 && d3 <= 0) return a + ab * (d1 / (d1 - d3));
    const btVector3 cp = p - c;
    const float d5 = ab.dot(cp), d6 = ac.dot(cp);
    if (d6 >= 0 && d5 <= d6) return c;
    const float vb = d5 * d2 - d1 * d6;
    if (vb <= 0 && d2 >= 0 && d6 <= 0) return a + ac * (d2 / (d2 - d6));
    const float va = d3 * d6 - d5 * d4;
    if (va <= 0 && (d4 - d3) >= 0 && (d5 - d6) >= 0) return b + (c - b) * ((d4 - d3) / ((d4 - d3) + (d5 - d6)));
    const float denom = 1.0f / (va + vb + vc);
    return a + ab * (vb * denom) + ac * (vc * denom);
}

namespace {

struct NearestTriangle : btTriangleCallback {
    btVector3 Point;
    float Best2;
    void processTriangle(btVector3* t, int, int) override {
        // Comparing squared lengths leaves a single square root for the end of the search.
        Best2 = std::min(Best2, (ClosestPointOnTriangle(Point, t[0], t[1], t[2]) - Point).length2());
    }
};

float BoxDistance(const btVector3& half, const btVector3& p) {
    const btVector3 q(std::abs(p.x()) - half.x(), std::abs(p.y()) - half.y(), std::abs(p.z()) - half.z());
    const btVector3 outside(std::max(q.x(), 0.0f), std::max(q.y(), 0.0f), std::max(q.z(), 0.0f));
    // At most one term is nonzero. For half extents of 1, (4,5,0) gives 5 + 0, while (0.5,0,0)
    // gives 0 - 0.5, the depth below the nearest face.
    return outside.length() + std::min(std::max(q.x(), std::max(q.y(), q.z())), 0.0f);
}

}  // namespace

float SurfaceDistance(const btCollisionShape& shape, const btVector3& p, float searchRadius) {
    switch (shape.getShapeType()) {
        case BOX_SHAPE_PROXYTYPE:
            return BoxDistance(static_cast<const btBoxShape&>(shape).getHalfExtentsWithMargin(), p);
        case SPHERE_SHAPE_PROXYTYPE: return p.length() - static_cast<const btSphereShape&>(shape).getRadius();
        case CAPSULE_SHAPE_PROXYTYPE: {
            const auto& capsule = static_cast<const btCapsuleShape&>(shape);
            const int up = capsule.getUpAxis();
            btVector3 onAxis(0, 0, 0);
            onAxis[up] = std::clamp(p[up], -capsule.getHalfHeight(), capsule.getHalfHeight());
            return (p - onAxis).length() - capsule.getRadius();
        }
        case TRIANGLE_MESH_SHAPE_PROXYTYPE: {
            NearestTriangle nearest;
            nearest.Point = p;
            nearest.Best2 = FLT_MAX;
            const btVector3 reach(searchRadius, searchRadius, searchRadius);
            static_cast<const btConcaveShape&>(shape).processAllTriangles(&nearest, p - reach, p + reach);
            // An untouched FLT_MAX means no triangle was visited; the + 1 keeps the answer above
            // searchRadius even when that is zero.
            return nearest.Best2 == FLT_MAX ? searchRadius * 2.0f + 1.0f : std::sqrt(nearest.Best2);
        }
        default: return FLT_MAX;
    }
}

}  // namespace engine
