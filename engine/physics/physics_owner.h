#pragma once
// Private to engine/physics: what the physics world's user data points at, so hits and contact
// events can be mapped back to the component that owns a body or collider.

#include <cstdint>

namespace engine {

class Component;

namespace detail {

struct PhysicsOwner {
    enum class Kind : std::uint8_t { Collider, Rigidbody, Ragdoll };
    Kind kind;
    Component* component;
};

}  // namespace detail
}  // namespace engine
