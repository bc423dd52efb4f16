#pragma once
// A small world for the melee tests: an animator controller with known state lengths, physics
// for the capsules, silent audio, and helpers that build fighters, capsules and victims in code.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "engine/animation/animator.h"
#include "engine/audio/audio_source.h"
#include "engine/physics/physics_components.h"
#include "engine/render/particle_effect.h"
#include "game/combat/hit_cap.h"
#include "game/combat/player_fighting_mech.h"
#include "game/combat/reaction_controller.h"
#include "kit/character/kit_hooks.h"

namespace game::testing {

// Lengths are round so that thresholds fall on known frames: a 0.5 s jab passes 0.74 after 23
// frames of 1/60 s, a 1 s flinch passes 0.95 after 58.
inline const char* kMeleeController = R"({
  "name": "melee_test",
  "parameters": [
    { "name": "HitNumber", "type": "int", "default": 7 },
    { "name": "Die", "type": "trigger" }
  ],
  "layers": [
    { "name": "Base Layer", "defaultState": "Idle",
      "states": [ { "name": "Idle", "length": 1.0, "loop": true }, { "name": "Die", "length": 1.0 } ],
      "transitions": [ { "from": "Any State", "to": "Die", "conditions": [ { "param": "Die" } ] } ] },
    { "name": "Fighting", "defaultState": "None",
      "states": [ { "name": "None", "length": 1.0, "loop": true },
                  { "name": "Jab", "length": 0.5 }, { "name": "Hook", "length": 0.5 },
                  { "name": "Kick", "length": 1.0 } ],
      "transitions": [ { "from": "Jab", "to": "None", "exitTime": 1.0 },
                       { "from": "Hook", "to": "None", "exitTime": 1.0 },
                       { "from": "Kick", "to": "None", "exitTime": 1.0 } ] },
    { "name": "Reactions", "defaultState": "None",
      "states": [ { "name": "None", "length": 1.0, "loop": true },
                  { "name": "Flinch", "length": 1.0 }, { "name": "Face Right", "length": 1.0 },
                  { "name": "Face Left", "length": 1.0 }, { "name": "Stomach", "length": 1.0 },
                  { "name": "Side", "length": 1.0 }, { "name": "Burned", "length": 1.0 } ],
      "transitions": [ { "from": "Flinch", "to": "None", "exitTime": 1.0 } ] }
  ]
})";

inline constexpr int kFightingLayer = 1;
inline constexpr int kReactionLayer = 2;
inline constexpr float kFrame = 1.0f / 60.0f;

/// The controller's folder. Tests of one binary may run side by side, so each writes its copy
/// under a name of its own and renames it into place (the content is the same for all).
inline std::string MeleeControllerDirectory() {
    static const std::string dir = [] {
        auto path = std::filesystem::temp_directory_path() / "tether_melee_tests";
        std::filesystem::create_directories(path);
        auto mine = path / ("melee_test.json." + std::to_string(::getpid()));
        std::ofstream(mine) << kMeleeController;
        std::filesystem::rename(mine, path / "melee_test.json");
        return path.string();
    }();
    return dir;
}

/// A standing body: kinematic rigid body and a 1.8 m capsule 0.35 m in radius, origin at the feet.
inline engine::Object* MakeStandingBody(engine::World& world, const char* name, engine::Vector3 at) {
    engine::Object* o = world.CreateObject(name);
    o->GetTransform().SetPosition(at);
    o->AddComponent<engine::Rigidbody>()->IsKinematic = true;
    auto* capsule = o->AddComponent<engine::CapsuleCollider>();
    capsule->Center = {0, 0.9f, 0};
    capsule->Radius = 0.35f;
    capsule->Height = 1.8f;
    return o;
}

class MeleeTest : public ::testing::Test {
protected:
    MeleeTest() {
        world.Time().fixedDeltaTime = kFrame;
        world.AddSystem<engine::AnimationSystem>(MeleeControllerDirectory());
        world.AddSystem<engine::PhysicsSystem>();
        world.AddSystem<engine::AudioModule>(engine::AudioSystemOptions{
            true, 44100, 1024, std::string(TETHER_SOURCE_DIR) + "/content/sounds"});
    }
    void TearDown() override { EXPECT_EQ(world.ComponentFaults(), 0); }

    void Frames(int n) {
        for (int i = 0; i < n; ++i) world.Tick(kFrame);
    }

    engine::Object* Body(const char* name, engine::Vector3 at) { return MakeStandingBody(world, name, at); }
    engine::Animator* Animate(engine::Object* o) {
        auto* a = o->AddComponent<engine::Animator>();
        a->SetController("melee_test");
        return a;
    }
    /// A disarmed fist capsule 0.35..0.85 m in front of its fighter, at chest height.
    HitCap* Capsule(engine::Object* fighter, const char* name, int damage) {
        engine::Object* o = world.CreateObject(name);
        o->GetTransform().SetParent(&fighter->GetTransform(), false);
        o->GetTransform().SetLocalPosition({0, 1.3f, 0.6f});
        auto* c = o->AddComponent<engine::CapsuleCollider>();
        c->IsTrigger = true;
        c->Radius = 0.15f;
        c->Height = 0.5f;
        c->Direction = 2;
        c->SetEnabled(false);
        auto* cap = o->AddComponent<HitCap>();
        cap->HitPacket = game::HitPacket(damage);
        return cap;
    }
    static hitInfo Entry(HitType kind, const char* state, HitCap* cap, float trans = 0.0f) {
        hitInfo h;
        h.Hit = kind;
        h.HitState = state;
        h.TransDuration = trans;
        h.AssociatedCollider = cap ? cap->GetComponent<engine::Collider>() : nullptr;
        return h;
    }

    engine::World world;
};

}  // namespace game::testing
