#include "game/combat/despawn_when_far.h"

#include <gtest/gtest.h>

#include <vector>

#include "game/combat/health.h"
#include "game/combat/test_support/health_scene.h"

namespace game {
namespace {

using engine::Object;
using engine::Vector3;
using testing::PopulationTest;

class DespawnWhenFarTest : public PopulationTest {};

// The camera sits on the player at the origin looking along +z: behind it nothing is seen.
TEST_F(DespawnWhenFarTest, RemovesOnlyObjectsBeyondTheDistanceThatWereNeverSeen) {
    struct Case {
        const char* name;
        Vector3 at;
        bool removed;
    };
    const Case cases[] = {
        {"behind, just beyond the distance", {0, 0, -150.5f}, true},
        {"behind, exactly at the distance", {0, 0, -150.0f}, false},
        {"behind, within the distance", {0, 0, -100.0f}, false},
        {"beside, out of the view", {300, 0, 0}, true},
        // Spawned far away in plain sight: visibility is known only after the first drawing pass.
        {"in view, far", {0, 0, 300.0f}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Object* o = SpawnPedestrian(c.at);
        ASSERT_NE(o, nullptr);
        engine::Handle<Object> handle(o);
        Frames(3);
        EXPECT_EQ(!handle, c.removed);
        if (handle) world.Destroy(o);
        Frames(1);
        ExpectCountsMatchLive();
        EXPECT_EQ(population->PedestrianCount(), 0);
    }
}

TEST_F(DespawnWhenFarTest, AnObjectOnceSeenStaysWhereverItGoes) {
    Object* seen = SpawnPedestrian({0, 0, 50});
    Frames(2);
    EXPECT_TRUE(seen->GetComponent<DespawnWhenFar>()->WasSeen());
    Object* unseen = SpawnPedestrian({0, 0, -50});
    Frames(2);
    EXPECT_FALSE(unseen->GetComponent<DespawnWhenFar>()->WasSeen());

    engine::Handle<Object> a(seen), b(unseen);
    seen->GetTransform().SetPosition({0, 0, -200});
    unseen->GetTransform().SetPosition({0, 0, -200});
    Frames(3);
    EXPECT_TRUE(a);
    EXPECT_FALSE(b);
    ExpectCountsMatchLive();
    EXPECT_EQ(population->PedestrianCount(), 1);
}

TEST_F(DespawnWhenFarTest, SettingsAndMissingParts) {
    // No parts to look at: never seen, so far means gone.
    Object* bare = SpawnPedestrian({0, 0, -200});
    bare->GetComponent<DespawnWhenFar>()->myBodyLods.clear();
    // A shorter distance of its own.
    Object* close = SpawnVehicle(20);  // on the lane, 20 m to the right: outside the view
    close->GetComponent<DespawnWhenFar>()->clearDistance = 10;
    engine::Handle<Object> a(bare), b(close);
    Frames(3);
    EXPECT_FALSE(a);
    EXPECT_FALSE(b);
    ExpectCountsMatchLive();

    // Without the player's transform the check does nothing.
    Object* kept = SpawnPedestrian({0, 0, -400});
    engine::Handle<Object> c(kept);
    population->SetPlayer(nullptr);
    Frames(3);
    EXPECT_TRUE(c);
    ExpectCountsMatchLive();
}

// Whatever happens to a spawned object, in any order, the counts follow the living ones.
TEST_F(DespawnWhenFarTest, CountsEqualTheLivingSpawnedObjectsWhateverHappens) {
    enum Step { Dies, Far, Near, Gone };
    struct Script {
        const char* name;
        std::vector<Step> steps;
    };
    const Script scripts[] = {
        {"repeated death", {Dies, Dies, Dies}},
        {"far removal", {Far}},
        {"far removal, then a death message", {Far, Dies}},
        {"death, then far away", {Dies, Far, Dies}},
        {"death, then removed", {Dies, Gone}},
        {"removed without any message", {Gone}},
        {"seen, far, dies, removed", {Near, Far, Dies, Gone}},
    };
    for (bool human : {true, false}) {
        for (const Script& s : scripts) {
            SCOPED_TRACE(std::string(human ? "pedestrian: " : "vehicle: ") + s.name);
            // A bystander of each kind keeps the counts from being trivially zero.
            Object* bystanders[] = {SpawnPedestrian({0, 0, 20}), SpawnVehicle(-3)};
            Object* o = human ? SpawnPedestrian({0, 0, 30}) : SpawnVehicle(0);
            ASSERT_NE(o, nullptr);
            engine::Handle<Object> handle(o);
            Frames(2);
            ExpectCountsMatchLive();
            for (Step step : s.steps) {
                if (!handle) break;
                switch (step) {
                    case Dies: Kill(o); break;
                    case Far: o->GetTransform().SetPosition({0, 0, -400}); break;
                    case Near: o->GetTransform().SetPosition({0, 0, 30}); break;
                    case Gone: world.Destroy(o); break;
                }
                Frames(2);
                ExpectCountsMatchLive();
            }
            EXPECT_EQ(population->PedestrianCount(), human ? (handle && o->Name() != "Dead") + 1 : 1);
            EXPECT_EQ(population->VehicleCount(), human ? 1 : (handle && o->Name() != "Dead") + 1);
            for (Object* b : bystanders) world.Destroy(b);
            if (handle) world.Destroy(o);
            Frames(1);
            EXPECT_EQ(population->PedestrianCount(), 0);
            EXPECT_EQ(population->VehicleCount(), 0);
        }
    }
}

// A car that explodes tells itself "OnDeath" and goes in the same call: one vehicle fewer, once.
TEST_F(DespawnWhenFarTest, AnExplodedCarCountsOffOnce) {
    engine::Object* tmpl = population->VehicleTemplates[0].Get();
    tmpl->AddComponent<Health>();
    Object* car = SpawnVehicle(-10);
    Object* other = SpawnVehicle(10);
    ASSERT_TRUE(car && other);
    Frames(1);
    EXPECT_EQ(population->VehicleCount(), 2);
    car->GetComponent<Health>()->ApplyDamage(100);
    car->SendMessage("OnDeath");  // a second announcement changes nothing
    Frames(1);
    EXPECT_EQ(population->VehicleCount(), 1);
    ExpectCountsMatchLive();
}

TEST_F(DespawnWhenFarTest, ObjectsTheControllerNeverSpawnedLeaveTheCountsAlone) {
    SpawnPedestrian({0, 0, 20});
    SpawnVehicle(5);
    Object* placed = world.CreateObject("Placed");
    auto* despawn = placed->AddComponent<DespawnWhenFar>();
    despawn->human = true;
    despawn->vehicle = true;
    engine::Handle<Object> handle(placed);
    placed->SendMessage("OnDeath");
    placed->SendMessage("OnDeath");
    EXPECT_TRUE(despawn->IsDeathCalled());
    EXPECT_EQ(population->PedestrianCount(), 1);
    EXPECT_EQ(population->VehicleCount(), 1);

    Object* far = world.CreateObject("Far placed");
    far->AddComponent<DespawnWhenFar>()->human = true;
    far->GetTransform().SetPosition({0, 0, -400});
    engine::Handle<Object> farHandle(far);
    Frames(3);
    EXPECT_FALSE(farHandle) << "removed: its own object stands in for an empty myRoot";
    EXPECT_TRUE(handle) << "dead ones are not removed by the check";
    EXPECT_EQ(population->PedestrianCount(), 1);
    EXPECT_EQ(population->VehicleCount(), 1);
}

}  // namespace
}  // namespace game
