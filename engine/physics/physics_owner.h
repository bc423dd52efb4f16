#pragma once
// Private to engine/physics: what the physics world's user data points at, so hits and contact
// events can be mapped back to the component that owns a body or collider.

#include <cstdint>

namespace engine {

class Collider;
class Component;

namespace detail {

struct PhysicsOwner {
    enum class Kind : std::uint8_t { Collider, Rigidbody, Ragdoll };
    Kind kind;
    Component* component;
};

/// The collider that physics user data belongs to; null for a body's, a ragdoll bone's or none.
Collider* ColliderOf(void* userData);

}  // namespace detail
}  // namespace engine
