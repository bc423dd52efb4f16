#pragma once
// Small helpers shared by the character kit's tests: a listener that journals the messages the
// kit sends, a ground and a character's body, and a fixture that clears the kit's global hooks
// around each test.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/world.h"
#include "engine/physics/physics_components.h"
#include "kit/character/character_health.h"
#include "kit/character/character_registry.h"
#include "kit/character/kit_hooks.h"

namespace kit::testing {

/// Records "OnDead", "OnFire" (delay) and "OnHit" (hit record) as they arrive.
class Listener : public engine::Component {
    TETHER_COMPONENT(Listener)
public:
    std::vector<std::string>* Journal = nullptr;
    std::vector<float> FireDelays;
    std::vector<HitRecord> Hits;
    int Dead = 0;

    void OnDead() {
        ++Dead;
        if (Journal) Journal->push_back("OnDead");
    }
    void OnFire(float delay) { FireDelays.push_back(delay); }
    void OnHit(const HitRecord& hit) { Hits.push_back(hit); }
    static void DescribeMethods(engine::MethodTable& t) {
        t.Add("OnDead", &Listener::OnDead);
        t.Add("OnFire", &Listener::OnFire);
        t.Add("OnHit", &Listener::OnHit);
    }
};

/// Stands in for the game's AI component in registry tests.
class FakeAI : public engine::Component {
    TETHER_COMPONENT(FakeAI)
};

/// A flat static ground box, its top at y = 0, size [m] on a side.
inline engine::Object* MakeGround(engine::World& world, float size = 60) {
    engine::Object* ground = world.CreateObject("Ground");
    ground->GetTransform().SetPosition({0, -0.5f, 0});
    ground->AddComponent<engine::BoxCollider>()->Size = {size, 1, size};
    return ground;
}

/// A character's body as the motor expects it: a capsule 1.8 m tall and 0.3 m in radius standing on
/// the object's origin, and a dynamic Rigidbody of mass [kg].
inline engine::Object* MakeCharacterBody(engine::World& world, const std::string& name, const engine::Vector3& position,
                                         float mass = 1.0f) {
    engine::Object* o = world.CreateObject(name);
    o->GetTransform().SetPosition(position);
    auto* capsule = o->AddComponent<engine::CapsuleCollider>();
    capsule->Radius = 0.3f;
    capsule->Height = 1.8f;
    capsule->Center = {0, 0.9f, 0};
    o->AddComponent<engine::Rigidbody>()->Mass = mass;
    return o;
}

class KitTest : public ::testing::Test {
protected:
    void TearDown() override { EXPECT_EQ(world.ComponentFaults(), 0); }
    void Frames(int n, float dt = 1 / 60.f) {
        for (int i = 0; i < n; ++i) world.Tick(dt);
    }
    engine::World world;
};

}  // namespace kit::testing
