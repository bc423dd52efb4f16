#pragma once

#include <cmath>

#include "engine/math/vector.h"
#include "engine/render/bounds.h"

namespace engine {

/// A plane n·p + d = 0 with n pointing to the inside.
struct Plane {
    Vector3 Normal{0, 1, 0};
    float Distance = 0;

    /// Signed distance of p [m]; positive on the inside.
    float SignedDistance(const Vector3& p) const { return Vector3::Dot(Normal, p) + Distance; }
};

/// The six planes of a camera's view volume: near, far, left, right, bottom, top.
struct Frustum {
    Plane Planes[6];

    /// True when a sphere of radius [m] around center touches the volume.
    bool Intersects(const Vector3& center, float radius) const {
        for (const Plane& p : Planes)
            if (p.SignedDistance(center) < -radius) return false;
        return true;
    }
    /// True when the box touches the volume (conservative near the volume's edges).
    bool Intersects(const Bounds& box) const {
        for (const Plane& p : Planes) {
            float reach = std::abs(p.Normal.x) * box.Extents.x + std::abs(p.Normal.y) * box.Extents.y +
                          std::abs(p.Normal.z) * box.Extents.z;
            if (p.SignedDistance(box.Center) < -reach) return false;
        }
        return true;
    }
};

}  // namespace engine
