#include "game/npc/fighter_ai_common.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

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

}  // namespace
}  // namespace game
