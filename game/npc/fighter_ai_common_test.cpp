#include "game/npc/fighter_ai_common.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "engine/navigation/nav_mesh_agent.h"
#include "engine/navigation/navigation.h"
#include "game/npc/ai_character_control_non_ped_fighter.h"
#include "game/npc/ai_character_control_ped_fighter.h"
#include "game/npc/test_support/fighter_scene.h"
#include "kit/character/character_health.h"

namespace game {
namespace {

using engine::Object;
using engine::Vector3;
using fighter_test::FighterKind;
using fighter_test::FighterOptions;
using fighter_test::FighterScene;

// A hero backed against a wall, into a corner or against a cover stands off the navigation mesh (it
// is eroded away from them), so the fighters' paths end short of him; beside a parked car he stands
// on the mesh but the car is not carved out of it. Both kinds must still close in and land their
// blows: the chaser measuring reach along its path and the pedestrian fighter in a straight line.
// (The open ground is the case to compare with.)
TEST(FighterReach, BlowsLandWhereverTheHeroStands) {
    struct Case {
        const char* name;
        Vector3 hero;
        std::function<void(FighterScene&)> build;
    };
    const std::vector<Case> cases = {
        {"in the open", {-8, 0, 0}, [](FighterScene&) {}},
        {"against a wall", {-9.14f, 0, 0}, [](FighterScene& s) { s.AddBox({-10, 1, 0}, {1, 2, 12}); }},
        {"in a corner", {-9.14f, 0, -5.14f},
         [](FighterScene& s) {
             s.AddBox({-10, 1, 0}, {1, 2, 12});
             s.AddBox({-5, 1, -6}, {10, 2, 1});
         }},
        {"against a low cover", {-6.14f, 0, 0}, [](FighterScene& s) { s.AddBox({-7, 0.5f, 0}, {1, 1, 3}); }},
        {"against a parked car", {-8, 0, 0}, [](FighterScene& s) { s.AddCar({-9.3f, 0, 0}, {0, 0, 0}); }},
    };
    for (const Case& c : cases) {
        for (const FighterKind kind : {FighterKind::Enemy, FighterKind::Pedestrian}) {
            SCOPED_TRACE(std::string(c.name) + (kind == FighterKind::Enemy ? ", fighter" : ", pedestrian fighter"));
            FighterScene scene;
            c.build(scene);
            scene.RebuildNavigation();
            scene.Hero->GetTransform().SetPosition(c.hero);
            FighterOptions options;
            options.Kind = kind;
            options.Range = 20;
            Object* fighter = scene.AddFighter({-2, 0, 2}, options);
            scene.Frame();
            engine::Navigation::NavHit onMesh;
            float gap = 0;
            if (engine::Navigation::SamplePosition(scene.World, c.hero, onMesh, 2.0f, engine::Navigation::AllAreas))
                gap = std::hypot(onMesh.position.x - c.hero.x, onMesh.position.z - c.hero.z);
            if (auto* ped = fighter->GetComponent<AICharacterControl_PedFighter>()) ped->GotHit();

            const float full = scene.HeroHealth->Health();
            bool landed = false;
            for (int i = 0; i < 60 * 8 && !landed; ++i) {
                scene.Frame();
                landed = scene.HeroHealth->Health() < full;
            }
            EXPECT_TRUE(landed) << "stopped " << fighter_test::FlatDistance(*fighter, *scene.Hero)
                                << " m from the hero, who stands " << gap << " m off the mesh";
            EXPECT_EQ(scene.World.ComponentFaults(), 0);
        }
    }
}

// A far fighter keeps his plan while the hero drifts less than a tenth of the distance between them
// from the point it was made for; near the hero (within 6 m) it is renewed every frame. Chasing a hero
// who keeps running to and fro across the yard he still closes in and strikes.
TEST(FighterReplan, FarPlansWaitForTheHeroToDriftNearOnesDoNotAndTheChaseStillLands) {
    struct Case {
        const char* name;
        Vector3 fighter, planned, hero;
        bool stale;
    };
    const std::vector<Case> cases = {
        {"far, hero barely moved", {15, 0, 0}, {-5, 0, 0}, {-5, 0, 1.5f}, false},
        {"far, hero moved a tenth and more", {15, 0, 0}, {-5, 0, 0}, {-5, 0, 2.5f}, true},
        {"near, hero moved a hand's breadth", {-1, 0, 0}, {-5, 0, 0}, {-5, 0, 0.05f}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FighterScene scene;
        FighterOptions options;
        options.FixedInPlace = true;
        Object* fighter = scene.AddFighter(c.fighter, options);
        scene.Frame();
        auto* agent = fighter->GetComponentInChildren<engine::NavMeshAgent>();
        ASSERT_NE(agent, nullptr);
        agent->SetDestination(c.planned);
        scene.Frame();
        agent->SetDestination(c.planned);
        EXPECT_EQ(PlanIsStale(*agent, c.hero), c.stale);
    }

    FighterScene scene;
    FighterOptions options;
    options.Range = 60;
    Object* fighter = scene.AddFighter({15, 0, 15}, options);
    Object* hero = scene.Hero;
    const float full = scene.HeroHealth->Health();
    bool landed = false;
    for (int i = 0; i < 60 * 30 && !landed; ++i) {
        // To and fro along the west edge at 3 m/s, slower than the fighter's 4.5 m/s chase.
        const float t = static_cast<float>(i) / 60.0f;
        const float z = 15.0f - std::fabs(std::fmod(t * 3.0f, 60.0f) - 30.0f);
        hero->GetTransform().SetPosition({-15, 0, z});
        scene.Frame();
        landed = scene.HeroHealth->Health() < full;
    }
    EXPECT_TRUE(landed) << "still " << fighter_test::FlatDistance(*fighter, *hero) << " m from the hero";
    EXPECT_EQ(scene.World.ComponentFaults(), 0);
}

}  // namespace
}  // namespace game
