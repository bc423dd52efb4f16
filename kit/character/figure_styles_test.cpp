#include "kit/character/figure_styles.h"

#include <gtest/gtest.h>

#include "engine/render/character_figure.h"
#include "engine/render/draw_list.h"

namespace kit {
namespace {

using namespace engine;

FigureStyle Look(const char* name, std::uint32_t variation) {
    FigureStyle s;
    EXPECT_TRUE(FigureStyle::ForName(name, variation, s)) << name;
    return s;
}

TEST(FigureStyles, TheGamesLooksAreDistinctAndCrowdsVary) {
    RegisterFigureStyles();
    for (const char* name : {"Hero", "Pedestrian", "StreetFighter", "PedestrianFighter", "ArmedEnemy", "Police"}) {
        FigureStyle style;
        EXPECT_TRUE(FigureStyle::ForName(name, 1, style)) << name;
    }
    EXPECT_TRUE(Look("Police", 1).Badge);
    EXPECT_GT(Look("PedestrianFighter", 4).Bulk, Look("Pedestrian", 4).Bulk);

    auto shapes = [](const char* kind) {
        DrawList list;
        CharacterFigure(Look(kind, 5)).Draw(list, {}, {}, FigurePose{});
        return list;
    };
    DrawList hero = shapes("Hero"), police = shapes("Police"), enemy = shapes("ArmedEnemy");
    DrawList pedestrian = shapes("Pedestrian");
    // Police wear a cap (a cylinder), armed men a vest and a rifle (more boxes), the hero his own
    // harness over a plain suit (no web lines: the look is this game's own).
    EXPECT_EQ(police.Opaque(MeshKind::Cylinder).size(), 1u);
    EXPECT_EQ(pedestrian.Opaque(MeshKind::Cylinder).size(), 0u);
    EXPECT_GT(enemy.Opaque(MeshKind::Box).size(), pedestrian.Opaque(MeshKind::Box).size() + 2);
    int web = 0;
    for (const MeshInstance& i : hero.Opaque(MeshKind::Box))
        web += i.Params[1] == static_cast<float>(SurfacePattern::Web) ? 1 : 0;
    EXPECT_EQ(web, 0);
    EXPECT_GE(hero.Opaque(MeshKind::Box).size(), pedestrian.Opaque(MeshKind::Box).size() + 5) << "the harness";
    FigureStyle fighter = Look("StreetFighter", 1);
    EXPECT_GT(fighter.Bulk, Look("Hero", 0).Bulk + 0.2f);
    EXPECT_GT(fighter.Shoulders, Look("Hero", 0).Shoulders);

    // The same id gives the same look; different ids give a varied crowd.
    EXPECT_EQ(Look("Pedestrian", 9).Top, Look("Pedestrian", 9).Top);
    int distinct = 0;
    for (std::uint32_t id = 1; id < 12; ++id)
        distinct += Look("Pedestrian", id).Top == Look("Pedestrian", 0).Top ? 0 : 1;
    EXPECT_GE(distinct, 6);
}

}  // namespace
}  // namespace kit
