#pragma once
// Small scenes of physics components for tests: a world with a physics system stepped at 60 Hz,
// helpers that make boxes, and a component that records the contact callbacks it receives.

#include <string>
#include <vector>

#include "engine/core/object.h"
#include "engine/core/world.h"
#include "engine/physics/physics_components.h"

namespace engine::testing {

inline constexpr float kStep = 1.0f / 60.0f;

/// Records the contact callbacks of its object, naming the other side's object.
class ContactRecorder : public Component {
    TETHER_COMPONENT(ContactRecorder)
public:
    std::vector<std::string> Entered, Exited;
    std::vector<Collision> Collisions;
    std::vector<std::string> CollidedWith;
    void OnTriggerEnter(Collider& other) override { Entered.push_back(other.GetObject()->Name()); }
    void OnTriggerExit(Collider& other) override { Exited.push_back(other.GetObject()->Name()); }
    void OnCollisionEnter(const Collision& c) override {
        Collisions.push_back(c);
        CollidedWith.push_back(c.gameObject->Name());
    }
};

/// A world with a physics system (layers given) whose fixed step equals the frame time.
struct PhysicsScene {
    World world;
    PhysicsSystem* physics = nullptr;

    explicit PhysicsScene(const LayerTable& layers = {}, bool withSystem = true) {
        world.Time().fixedDeltaTime = kStep;
        if (withSystem) physics = &world.AddSystem<PhysicsSystem>(layers);
    }

    /// Runs frames of kStep; each runs exactly one fixed step.
    void Run(int frames) {
        for (int i = 0; i < frames; ++i) world.Tick(kStep);
    }

    Object* Box(const std::string& name, const Vector3& position, const Vector3& size, bool trigger = false,
                Transform* parent = nullptr) {
        Object* o = world.CreateObject(name);
        if (parent) o->GetTransform().SetParent(parent, false);
        o->GetTransform().SetLocalPosition(position);
        auto* box = o->AddComponent<BoxCollider>();
        box->Size = size;
        box->SetTrigger(trigger);
        return o;
    }

    /// A dynamic (or kinematic) 1 m box.
    Object* Body(const std::string& name, const Vector3& position, bool kinematic = false,
                 const Vector3& size = {1, 1, 1}) {
        Object* o = Box(name, position, size);
        auto* rb = o->AddComponent<Rigidbody>();
        rb->SetKinematic(kinematic);
        return o;
    }

    /// Static ground: a 20 m slab whose top is at y = 0.
    Object* Ground(const std::string& name = "Ground") { return Box(name, {0, -0.5f, 0}, {20, 1, 20}); }
};

}  // namespace engine::testing
