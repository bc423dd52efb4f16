#include "game/npc/nav_bounds_cache.h"

#include <gtest/gtest.h>

#include "engine/core/random.h"
#include "engine/navigation/navigation.h"
#include "game/npc/test_support/street_yard.h"

namespace game {
namespace {

using engine::Vector3;

// The map of "Ped" ground may only turn away points the mesh search finds nothing for: drawn all over
// the mesh's box (a block on the sidewalk and one on the road lift the box's top to their roofs), no
// point it turns away has "Ped" ground within the search distance, and it turns most high ones away.
TEST(NavBoundsCache, TurnsAwayOnlyPointsWithNoPedGroundWithinTheSearchDistance) {
    test::StreetYard yard;
    yard.AddBox({-12, 3, 8}, {6, 6, 6});
    yard.AddBox({10, 4, -6}, {8, 8, 8});
    yard.RebuildNavigation();
    engine::World& world = yard.World;
    auto& cache = world.GetOrAddSystem<NavBoundsCache>();
    Vector3 min, max;
    ASSERT_TRUE(cache.Get(world, min, max));
    ASSERT_GT(max.y - min.y, 5.0f) << "the roofs are on the mesh";
    const int ped = cache.PedArea(world);
    ASSERT_EQ(ped, engine::Navigation::GetAreaFromName(world, "Ped"));
    ASSERT_GE(ped, 0);

    engine::Random random(5);
    for (const float radius : {0.3f, 1.0f, 2.5f}) {
        SCOPED_TRACE(radius);
        int turnedAway = 0, found = 0;
        for (int i = 0; i < 20000; ++i) {
            const Vector3 p{random.Range(min.x, max.x), random.Range(min.y, max.y), random.Range(min.z, max.z)};
            engine::Navigation::NavHit hit;
            const bool hits = engine::Navigation::SamplePosition(world, p, hit, radius, 1 << ped);
            found += hits;
            if (!cache.MayFindPed(world, p, radius)) {
                ++turnedAway;
                EXPECT_FALSE(hits) << "turned away a point with ground at " << hit.distance << " m: " << p.x << ", "
                                   << p.y << ", " << p.z;
            }
        }
        EXPECT_GT(found, 100);
        EXPECT_GT(turnedAway, (20000 - found) / 2) << "most misses are turned away without a search";
    }
}

}  // namespace
}  // namespace game
