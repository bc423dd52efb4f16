#pragma once
// Every physics component, and the start-up call that makes them known to content by name.

#include "engine/physics/box_collider.h"
#include "engine/physics/capsule_collider.h"
#include "engine/physics/collider.h"
#include "engine/physics/collision.h"
#include "engine/physics/mesh_collider.h"
#include "engine/physics/physics_system.h"
#include "engine/physics/ragdoll_skeleton.h"
#include "engine/physics/rigidbody.h"
#include "engine/physics/sphere_collider.h"

namespace engine {

/// Registers BoxCollider, SphereCollider, CapsuleCollider, MeshCollider, Rigidbody and
/// RagdollSkeleton with the component registry (once at start-up; repeating is harmless).
void RegisterPhysicsComponents();

}  // namespace engine
