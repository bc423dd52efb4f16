#pragma once

#include "engine/math/vector.h"

namespace kit {

/// v with its height dropped: the part of a direction or offset that lies on the ground plane.
constexpr engine::Vector3 Flat(const engine::Vector3& v) { return {v.x, 0, v.z}; }

}  // namespace kit
