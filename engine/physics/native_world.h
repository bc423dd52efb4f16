#pragma once
// The Bullet world behind a PhysicsWorld, for benchmarks that measure the wrapper against the
// library on the same scene. Private to engine/physics and bench/physics; game code never uses it.

#include <btBulletDynamicsCommon.h>

#include "engine/physics/physics_world.h"

namespace engine {

btDiscreteDynamicsWorld& NativeWorld(PhysicsWorld& world);

}  // namespace engine
