#pragma once

#include "engine/math/vector.h"

namespace engine {

/// A half line from Origin along the unit vector Direction.
struct Ray {
    Vector3 Origin;
    Vector3 Direction{0, 0, 1};

    /// The point distance [m] along the ray.
    Vector3 GetPoint(float distance) const { return Origin + Direction * distance; }
};

}  // namespace engine
