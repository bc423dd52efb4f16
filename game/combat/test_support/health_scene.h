#pragma once
// Small worlds for the health tests: a listener that counts the named messages a death sends, and
// a city stand-in with a population controller, a player, a main camera and templates of spawned
// pedestrians and vehicles that carry DespawnWhenFar.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/world.h"
#include "engine/render/camera.h"
#include "engine/render/render_system.h"
#include "engine/render/shape_renderer.h"
#include "game/combat/despawn_when_far.h"
#include "game/combat/health_setup.h"
#include "kit/character/kit_hooks.h"
#include "kit/city/population_controller.h"

namespace game::testing {

inline constexpr float kFrame = 1.0f / 60.0f;

/// Counts "OnDeath" and "StartFollow" and notes the order of what it hears.
class DeathListener : public engine::Component {
    TETHER_COMPONENT(DeathListener)
public:
    int Deaths = 0;
    int Follows = 0;
    std::vector<std::string>* Journal = nullptr;
    void OnDeath() {
        ++Deaths;
        if (Journal) Journal->push_back("OnDeath");
    }
    void StartFollow() {
        ++Follows;
        if (Journal) Journal->push_back("StartFollow");
    }
    static void DescribeMethods(engine::MethodTable& t) {
        t.Add("OnDeath", &DeathListener::OnDeath);
        t.Add("StartFollow", &DeathListener::StartFollow);
    }
};

class HealthTest : public ::testing::Test {
protected:
    void SetUp() override { InstallHealth(world); }
    void TearDown() override { EXPECT_EQ(world.ComponentFaults(), 0); }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) world.Tick(kFrame);
    }
    engine::World world;
};

/// A population controller that spawns only when told (no navigation, no automatic rounds), with a
/// player and a main camera at the origin looking along +z, and one straight lane for vehicles.
class PopulationTest : public HealthTest {
protected:
    static constexpr float kLaneHalfLength = 500.0f;
    void SetUp() override {
        HealthTest::SetUp();
        world.AddSystem<engine::RenderSystem>();
        player = world.CreateObject("Player");
        engine::Object* cam = world.CreateObject("Main Camera");
        cam->AddComponent<engine::Camera>()->FarClip = 1000.0f;
        population = world.CreateObject("Population")->AddComponent<kit::PopulationController>();
        population->SpawnAttempts = 0;
        population->SetPlayer(&player->GetTransform());
        population->SetLanes({kit::CityLane{{{-kLaneHalfLength, 0, 0}, {kLaneHalfLength, 0, 0}}}});
        population->PedestrianTemplates = {MakeTemplate("Pedestrian", true)};
        population->VehicleTemplates = {MakeTemplate("Car", false)};
    }

    /// A spawnable body: a box drawn by a ShapeRenderer on a child, DespawnWhenFar on the root.
    engine::Object* MakeTemplate(const std::string& name, bool human) {
        engine::Object* root = world.CreateObject(name);
        engine::Object* body = world.CreateObject("Body");
        body->GetTransform().SetParent(&root->GetTransform(), false);
        auto* shape = body->AddComponent<engine::ShapeRenderer>();
        auto* despawn = root->AddComponent<DespawnWhenFar>();
        despawn->myRoot = root;
        despawn->myBodyLods = {shape};
        despawn->human = human;
        despawn->vehicle = !human;
        world.MakeTemplate(root);
        return root;
    }

    engine::Object* SpawnPedestrian(const engine::Vector3& at) { return population->SpawnPedestrian(at); }
    /// A vehicle on the lane at x [m] (the lane runs along the x axis through the origin).
    engine::Object* SpawnVehicle(float x) { return population->SpawnVehicle(0, x + kLaneHalfLength); }

    /// Announces a death the way the health components do; the object no longer counts as living.
    void Kill(engine::Object* o) {
        o->SendMessage("OnDeath");
        o->SetName("Dead");
    }

    /// The counts equal the spawned objects still alive: in the world, not about to go, not dead.
    void ExpectCountsMatchLive() {
        int pedestrians = 0, vehicles = 0;
        for (engine::Object* o : world.Objects()) {
            if (o->IsTemplate() || o->IsDestroyQueued() || o->Parent()) continue;
            if (o->Name().rfind("Pedestrian", 0) == 0) ++pedestrians;
            if (o->Name().rfind("Car", 0) == 0) ++vehicles;
        }
        EXPECT_EQ(population->PedestrianCount(), pedestrians);
        EXPECT_EQ(population->VehicleCount(), vehicles);
    }

    engine::Object* player = nullptr;
    kit::PopulationController* population = nullptr;
};

}  // namespace game::testing
