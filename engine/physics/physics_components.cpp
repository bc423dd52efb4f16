/*
 * Enters the concrete collider, rigid body and ragdoll types in the shared component registry, one
 * call per type.
 */
#include "engine/physics/physics_components.h"

namespace engine {

void RegisterPhysicsComponents() {
    auto& r = ComponentRegistry::Instance();
    r.Register<BoxCollider>();
    r.Register<SphereCollider>();
    r.Register<CapsuleCollider>();
    r.Register<MeshCollider>();
    r.Register<Rigidbody>();
    r.Register<RagdollSkeleton>();
}

}  // namespace engine
