#pragma once

#include "engine/math/vector.h"

namespace engine {

/// An axis-aligned box in world space.
struct Bounds {
    Vector3 Center;
    Vector3 Extents;  ///< Half size on each axis [m]

    static Bounds FromMinMax(const Vector3& min, const Vector3& max) { return {(min + max) * 0.5f, (max - min) * 0.5f}; }
    Vector3 Min() const { return Center - Extents; }
    Vector3 Max() const { return Center + Extents; }
    Vector3 Size() const { return Extents * 2.0f; }
    /// Grows the box to hold point.
    void Encapsulate(const Vector3& point) { *this = FromMinMax(Vector3::Min(Min(), point), Vector3::Max(Max(), point)); }
};

}  // namespace engine
