#include "game/npc/fighter_ai_common.h"

#include <gtest/gtest.h>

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

// A hero backed against a wall stands off the navigation mesh (it is eroded away from walls), so the
// fighters' paths end short of him. Both kinds must still close in and land their blows: the chaser
// measuring reach along its path and the pedestrian fighter measuring it in a straight line.
TEST(FighterReach, BlowsLandOnAHeroBackedAgainstAWallOffTheMesh) {
    for (const FighterKind kind : {FighterKind::Enemy, FighterKind::Pedestrian}) {
        SCOPED_TRACE(kind == FighterKind::Enemy ? "fighter" : "pedestrian fighter");
        FighterScene scene;
        scene.AddBox({-10, 1, 0}, {1, 2, 12});
        scene.RebuildNavigation();
        // His capsule (0.35 m) touches the wall's face at x = -9.5.
        scene.Hero->GetTransform().SetPosition({-9.14f, 0, 0});
        FighterOptions options;
        options.Kind = kind;
        options.Range = 20;
        Object* fighter = scene.AddFighter({-3, 0, 1.5f}, options);
        scene.Frame();
        engine::Navigation::NavHit onMesh;
        ASSERT_TRUE(engine::Navigation::SamplePosition(scene.World, scene.Hero->GetTransform().Position(), onMesh, 2.0f,
                                                       engine::Navigation::AllAreas));
        const float gap = std::hypot(onMesh.position.x + 9.14f, onMesh.position.z);
        ASSERT_GT(gap, 0.15f) << "the case needs a hero off the mesh";
        if (auto* ped = fighter->GetComponent<AICharacterControl_PedFighter>()) ped->GotHit();

        const float full = scene.HeroHealth->Health();
        float landedAt = -1;
        for (int i = 0; i < 60 * 8 && landedAt < 0; ++i) {
            scene.Frame();
            if (scene.HeroHealth->Health() < full) landedAt = static_cast<float>(i) / 60.0f;
        }
        EXPECT_GT(landedAt, 0.0f) << "stopped " << fighter_test::FlatDistance(*fighter, *scene.Hero)
                                  << " m from the hero, who stands " << gap << " m off the mesh";
        EXPECT_EQ(scene.World.ComponentFaults(), 0);
    }
}

}  // namespace
}  // namespace game
