/*
 * Builds navigation meshes from the shared street block scene and checks area numbering,
 * nearest-point, path and random-point queries, traversal costs and the handling of bad input.
 * Tests on the parameterized fixture run once for each combination of tile size and partition, so
 * their expectations have to hold for all of those builds. The plain tests build a mesh of their
 * own, since they change costs, settings or input. Expected positions come from the scene's
 * constants plus a tolerance, because the surface is made from voxels and does not meet the
 * geometry exactly.
 */
#include "engine/navigation/nav_mesh.h"

#include <cmath>
#include <random>
#include <set>

#include <gtest/gtest.h>

#include "engine/navigation/test_support/street_block.h"

using namespace engine;
using namespace engine::test;

namespace {

// One set of build settings for the fixture. Name becomes the last part of the test's name, so it
// must be unique and made of letters and digits.
struct BuildCase {
    const char* Name;
    int TileSize;
    NavPartition Partition;
};

// Looks at x and z only and ignores Yaw. A positive margin widens the box on each side, a negative
// one shrinks it: with Size.x 4 and margin -0.3, p must lie within 1.7 of Center.x. A point
// exactly on the edge counts as outside.
bool InsideFootprint(const NavBox& box, const Vector3& p, float margin = 0) {
    return std::fabs(p.x - box.Center.x) < box.Size.x * 0.5f + margin &&
           std::fabs(p.z - box.Center.z) < box.Size.z * 0.5f + margin;
}

// Distance in the ground plane from p to the edge of an unturned box's footprint.
float DistanceToFootprint(const NavBox& box, const Vector3& p) {
    // Clamping to 0 drops an axis on which p is already within the box. So p facing a wall gets
    // the straight distance, p off a corner the diagonal (3 and 4 over give 5), and p inside gets
    // 0.
    const float dx = std::max(0.0f, std::fabs(p.x - box.Center.x) - box.Size.x * 0.5f);
    const float dz = std::max(0.0f, std::fabs(p.z - box.Center.z) - box.Size.z * 0.5f);
    return std::sqrt(dx * dx + dz * dz);
}

// std::function copies its target, so the generator is held by shared_ptr: copies of the result
// continue one sequence instead of each replaying it. Two calls with the same seed give separate
// but equal sequences.
std::function<float()> Seeded(unsigned seed) {
    auto engine = std::make_shared<std::mt19937>(seed);
    return [engine] { return std::uniform_real_distribution<float>(0.0f, 1.0f)(*engine); };
}

class StreetBlockMesh : public ::testing::TestWithParam<BuildCase> {
protected:
    void SetUp() override {
        // Everything but tile size and partition stays as in the scene's settings, so a failure in
        // only one build case points at those two.
        NavBuildSettings settings = StreetBlockSettings();
        settings.TileSize = GetParam().TileSize;
        settings.Partition = GetParam().Partition;
        mesh = std::make_unique<NavMesh>(StreetBlockInput(), settings);
        // Area i owns bit i: Ped at index 3 gives 8, Road at index 4 gives 16. Both names must
        // exist in the settings, as AreaIndex gives -1 for an unknown one and that cannot be used
        // as a shift.
        ped = 1u << mesh->AreaIndex("Ped");
        road = 1u << mesh->AreaIndex("Road");
    }
    std::unique_ptr<NavMesh> mesh;
    NavAreaMask ped = 0, road = 0;
};

}  // namespace

TEST(NavMeshAreas, BuiltInAreasComeFirstThenTheSettingsAreas) {
    NavMesh mesh(StreetBlockInput(), StreetBlockSettings());
    EXPECT_EQ(mesh.AreaIndex("Walkable"), 0);
    EXPECT_EQ(mesh.AreaIndex("Not Walkable"), 1);
    EXPECT_EQ(mesh.AreaIndex("Jump"), 2);
    EXPECT_EQ(mesh.AreaIndex("Ped"), 3);
    EXPECT_EQ(mesh.AreaIndex("Road"), 4);
    EXPECT_EQ(mesh.AreaIndex("Grass"), 5);
    // A name that is not among the settings' areas gives -1 instead of an error.
    EXPECT_EQ(mesh.AreaIndex("Pavement"), -1);
    EXPECT_EQ(mesh.AreaIndex(""), -1);
    // Three built-in areas plus Ped, Road and Grass.
    EXPECT_EQ(mesh.AreaCount(), 6);
    EXPECT_EQ(mesh.AreaName(3), "Ped");
    EXPECT_EQ(mesh.AreaName(9), "");
    EXPECT_FLOAT_EQ(mesh.AreaCost(2), 2.0f);
}

TEST_P(StreetBlockMesh, NearestPedPointFromTheRoadLandsOnTheNearerSidewalk) {
    const Vector3 onRoad[] = {{0.5f, 0, 0}, {-1.5f, 0, 10}, {3, 0.3f, -15}, {-3.5f, 0, 22}};
    for (const Vector3& p : onRoad) {
        auto found = mesh->FindNearestPoint(p, 8.0f, ped);
        ASSERT_TRUE(found) << p.x << "," << p.z;
        EXPECT_GE(std::fabs(found->x), kRoadHalfWidth - 0.05f) << p.x << "," << p.z;
        EXPECT_LE(std::fabs(found->x), kRoadHalfWidth + kSidewalkWidth + 0.05f);
        // The product is positive only when both x values have the same sign, so for p.x = -1.5
        // the result must have a negative x. This needs query points off the centre line x = 0.
        EXPECT_GT(found->x * p.x, 0) << "picked the far sidewalk for " << p.x;
        EXPECT_NEAR(found->y, 0, 0.2f);
        // On all areas the road itself is the nearest.
        auto any = mesh->FindNearestPoint(p, 8.0f);
        ASSERT_TRUE(any);
        EXPECT_LT(Vector3::Distance(Vector3{p.x, 0, p.z}, *any), 0.25f);
    }
    // Too far from any sidewalk within the radius: nothing.
    EXPECT_FALSE(mesh->FindNearestPoint({0, 0, 0}, 2.0f, ped));
    // A negative radius finds nothing even though the query point lies on the road.
    EXPECT_FALSE(mesh->FindNearestPoint({0, 0, 0}, -1.0f));
}

TEST_P(StreetBlockMesh, InsideTheBuildingNothingIsWalkableButTheRoofIs) {
    // The radius must stay below the distance from each point to the nearest walkable surface, or
    // the search would rightly find the ground outside.
    for (const Vector3& p : {Vector3{15, 0, 0}, Vector3{12, 0, 3}, Vector3{18, 2, -3}, Vector3{-20, 0, 20}})
        EXPECT_FALSE(mesh->FindNearestPoint(p, 1.5f)) << p.x << "," << p.y << "," << p.z;
    // Starts 0.2 above the roof with a reach of 0.5, so the ground 10 m below cannot be the
    // answer.
    auto roof = mesh->FindNearestPoint({15, 10.2f, 0}, 0.5f);
    ASSERT_TRUE(roof);
    EXPECT_NEAR(roof->y, 10.0f, 0.2f);

    const NavTriangulation& tri = mesh->Triangulation();
    ASSERT_EQ(tri.Indices.size(), tri.Areas.size() * 3);
    for (size_t t = 0; t < tri.Areas.size(); ++t) {
        Vector3 c;
        // Adds a third of each corner to get the triangle's centroid, which then stands for the
        // whole triangle in the footprint checks.
        for (int k = 0; k < 3; ++k) c += tri.Vertices[static_cast<size_t>(tri.Indices[t * 3 + k])] / 3.0f;
        // Surfaces higher up, such as the roof at 10, lie within a footprint by right and are left
        // out.
        if (c.y < 1) {
            // Nothing inside or under the solids, and the agent radius kept from the building's walls.
            EXPECT_FALSE(InsideFootprint(kBuilding, c, 0.2f)) << "ground inside the building at " << c.x << "," << c.z;
            EXPECT_FALSE(InsideFootprint(kPlatform, c)) << "ground under the platform at " << c.x << "," << c.z;
        }
    }
}

TEST_P(StreetBlockMesh, TriangulationCarriesEveryMarkedArea) {
    const NavTriangulation& tri = mesh->Triangulation();
    std::set<int> areas(tri.Areas.begin(), tri.Areas.end());
    // Area 0 is the unmarked ground. Comparing whole sets also fails the test if a triangle
    // carries Not Walkable or Jump.
    EXPECT_EQ(areas, (std::set<int>{0, mesh->AreaIndex("Ped"), mesh->AreaIndex("Road"), mesh->AreaIndex("Grass")}));
    // These are ASSERTs because the loop below subscripts Vertices with the same indices.
    for (int index : tri.Indices) {
        ASSERT_GE(index, 0);
        ASSERT_LT(index, static_cast<int>(tri.Vertices.size()));
    }
    // Triangle t owns entries 3t to 3t + 2 of Indices, so triangle 4 uses 12, 13 and 14.
    for (size_t t = 0; t < tri.Areas.size(); ++t) {
        if (tri.Areas[t] != mesh->AreaIndex("Road")) continue;
        for (int k = 0; k < 3; ++k)
            EXPECT_LE(std::fabs(tri.Vertices[static_cast<size_t>(tri.Indices[t * 3 + k])].x), kRoadHalfWidth + 0.3f);
    }
    // The ground's outer edge is pulled in by the agent radius.
    EXPECT_NEAR(mesh->BoundsMin().x, -kGroundHalf, 1.0f);
    EXPECT_NEAR(mesh->BoundsMax().x, kGroundHalf, 1.0f);
    EXPECT_NEAR(mesh->BoundsMax().y, 10.0f, 0.3f);  // the roof
}

TEST_P(StreetBlockMesh, PathsAreCompletePartialOrInvalid) {
    struct Case {
        const char* Name;
        Vector3 From, To;
        bool PedOnly;
        NavPathStatus Status;
    };
    // In the Partial cases both ends are on the mesh but not connected: the roof and the platform
    // are out of reach by height, and the two sidewalks are split by a road the Ped mask shuts
    // out. In the Invalid cases one end has no mesh near it.
    const Case cases[] = {
        {"around the building", {15, 0, -15}, {15, 0, 15}, false, NavPathStatus::Complete},
        {"across the road", {-20, 0, -20}, {20, 0, 20}, false, NavPathStatus::Complete},
        {"onto the roof", {15, 0, -15}, {15, 10, 0}, false, NavPathStatus::Partial},
        {"onto the platform", {-10, 0, 20}, {-20, 3, 20}, false, NavPathStatus::Partial},
        {"sidewalk to sidewalk on Ped only", {5.5f, 0, -10}, {-5.5f, 0, -10}, true, NavPathStatus::Partial},
        {"start inside the building", {15, 0, 0}, {-15, 0, 0}, false, NavPathStatus::Invalid},
        {"start far off the mesh", {100, 0, 100}, {0, 0, 0}, false, NavPathStatus::Invalid},
        {"end far off the mesh", {0, 0, 0}, {0, 0, 80}, false, NavPathStatus::Invalid},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        NavPath path = mesh->CalculatePath(c.From, c.To, c.PedOnly ? ped : kAllNavAreas);
        // The checks that follow depend on the status, so a wrong one ends the test here.
        ASSERT_EQ(path.Status, c.Status);
        if (c.Status == NavPathStatus::Invalid) {
            EXPECT_TRUE(path.Corners.empty());
            continue;
        }
        ASSERT_GE(path.Corners.size(), 2u);
        EXPECT_LT(Vector3::Distance(path.Corners.front(), c.From), 0.3f);
        for (const Vector3& corner : path.Corners) {
            // A corner on the roof would be within the footprint too; the height limit of 5
            // restricts the check to the building's inside.
            EXPECT_FALSE(InsideFootprint(kBuilding, corner) && corner.y < 5);
            if (c.PedOnly) {
                // No fabs here: the Ped-only case starts at x = 5.5, and a corner on the sidewalk
                // at negative x must fail.
                EXPECT_GE(corner.x, kRoadHalfWidth - 0.05f);
            }
        }
        if (c.Status == NavPathStatus::Complete) {
            EXPECT_LT(Vector3::Distance(path.Corners.back(), c.To), 0.3f);
            // A path cannot be shorter than the straight line; the 0.1 allows for ends that are
            // moved slightly to lie on the mesh.
            EXPECT_GE(path.Length(), Vector3::Distance(c.From, c.To) - 0.1f);
        } else {
            // A partial path has to stop clearly short of its target, and in these cases on the
            // ground.
            EXPECT_GT(Vector3::Distance(path.Corners.back(), c.To), 0.5f);
            EXPECT_LT(path.Corners.back().y, 0.3f);
        }
    }
    // Going round the building takes turns and more than the straight 30 m.
    NavPath around = mesh->CalculatePath({15, 0, -15}, {15, 0, 15});
    // Start, end and at least one turn between them. The upper bound on the length below catches
    // needless detours.
    EXPECT_GE(around.Corners.size(), 3u);
    EXPECT_GT(around.Length(), 31.0f);
    EXPECT_LT(around.Length(), 45.0f);
    // The partial path to the roof ends on the ground close to the building.
    NavPath roof = mesh->CalculatePath({15, 0, -15}, {15, 10, 0});
    EXPECT_LT(DistanceToFootprint(kBuilding, roof.Corners.back()), 3.0f);
}

// Passes one NavPath through a good, a failing and again a good query, so that anything left over
// from one call would show in the next.
TEST_P(StreetBlockMesh, CalculatePathReusesTheCallersStorage) {
    NavPath path;
    EXPECT_TRUE(mesh->CalculatePath({15, 0, -15}, {15, 0, 15}, kAllNavAreas, path));
    const size_t corners = path.Corners.size();
    // The failing query must clear the corners that the call before it filled in.
    EXPECT_FALSE(mesh->CalculatePath({100, 0, 100}, {15, 0, 15}, kAllNavAreas, path));
    EXPECT_EQ(path.Status, NavPathStatus::Invalid);
    EXPECT_TRUE(path.Corners.empty());
    EXPECT_TRUE(mesh->CalculatePath({15, 0, -15}, {15, 0, 15}, kAllNavAreas, path));
    EXPECT_EQ(path.Corners.size(), corners);
}

TEST_P(StreetBlockMesh, RandomPointsStayOnTheirAreasAndRepeatWithTheSeed) {
    // Equal seeds must give exactly equal points, which holds only if RandomPoint takes its
    // randomness from nothing but the function passed in.
    auto first = Seeded(7), second = Seeded(7);
    // With equal surfaces about 150 of the 300 points are expected on each side. The limit of 100
    // leaves wide room, and the fixed seed makes the outcome repeatable.
    int east = 0, west = 0;
    for (int i = 0; i < 300; ++i) {
        auto p = mesh->RandomPoint(ped, first);
        auto q = mesh->RandomPoint(ped, second);
        ASSERT_TRUE(p && q);
        EXPECT_EQ(*p, *q);
        EXPECT_GE(std::fabs(p->x), kRoadHalfWidth - 0.05f);
        EXPECT_LE(std::fabs(p->x), kRoadHalfWidth + kSidewalkWidth + 0.05f);
        EXPECT_NEAR(p->y, 0, 0.2f);
        (p->x > 0 ? east : west)++;
    }
    // Both sidewalks have the same surface.
    EXPECT_GT(east, 100);
    EXPECT_GT(west, 100);

    auto random = Seeded(3);
    for (int i = 0; i < 100; ++i) {
        auto p = mesh->RandomPoint(road, random);
        ASSERT_TRUE(p);
        EXPECT_LE(std::fabs(p->x), kRoadHalfWidth + 0.05f);
    }
    // No polygon carries the Jump area, so the mask leaves no surface to draw from and the result
    // is empty.
    EXPECT_FALSE(mesh->RandomPoint(1u << kNavAreaJump, random));
}

// Runs each fixture test with tiles of 64 cells, with a single tile (size 0) and with tiles of 48
// cells. The function at the end appends the case's Name, giving test names that end in
// "/TiledWatershed" and so on.
INSTANTIATE_TEST_SUITE_P(Builds, StreetBlockMesh,
                         ::testing::Values(BuildCase{"TiledWatershed", 64, NavPartition::Watershed},
                                           BuildCase{"OneTileMonotone", 0, NavPartition::Monotone},
                                           BuildCase{"TiledMonotone", 48, NavPartition::Monotone}),
                         [](const ::testing::TestParamInfo<BuildCase>& param) { return std::string(param.param.Name); });

TEST(NavMeshCosts, ExpensiveAreaIsWalkedAroundAndCheapAgainAfterwards) {
    NavMesh mesh(StreetBlockInput(), StreetBlockSettings());
    // A 20 m line along z that crosses the grass.
    const Vector3 from{-17, 0, -10}, to{-17, 0, 10};
    const NavPath straight = mesh.CalculatePath(from, to);
    ASSERT_EQ(straight.Status, NavPathStatus::Complete);
    EXPECT_NEAR(straight.Length(), 20.0f, 0.3f);

    // A metre of grass now weighs as much as 20 m of plain ground, so walking round is cheaper.
    // Length() counts metres and not cost, which is why the detour shows up as a longer path.
    mesh.SetAreaCost(mesh.AreaIndex("Grass"), 20.0f);
    const NavPath around = mesh.CalculatePath(from, to);
    ASSERT_EQ(around.Status, NavPathStatus::Complete);
    EXPECT_GT(around.Length(), 21.0f);
    // The negative margin shrinks the grass by 0.3 on each side, so corners that hug its border
    // pass.
    for (const Vector3& c : around.Corners) EXPECT_FALSE(InsideFootprint(kGrass, c, -0.3f));

    // Costs take effect on the next query without a new build, so the straight path must return.
    mesh.SetAreaCost(mesh.AreaIndex("Grass"), 1.0f);
    EXPECT_NEAR(mesh.CalculatePath(from, to).Length(), 20.0f, 0.3f);
    // An index that is no area and a cost of zero are both refused.
    EXPECT_THROW(mesh.SetAreaCost(42, 1.0f), NavigationError);
    EXPECT_THROW(mesh.SetAreaCost(0, 0.0f), NavigationError);
}

TEST(NavMeshBuild, BadInputIsRefusedWithItsReason) {
    struct Case {
        const char* Name;
        std::function<void(NavBuildInput&, NavBuildSettings&)> Spoil;
        const char* Message;
    };
    // Each case spoils one thing in otherwise good input and lists a fragment the error text must
    // contain. For the index case that is the position in Indices, 4, and not the bad value 9999.
    const Case cases[] = {
        {"unknown area", [](NavBuildInput& in, NavBuildSettings&) { in.Volumes[1].Area = "Pavement"; }, "'Pavement'"},
        {"index out of range", [](NavBuildInput& in, NavBuildSettings&) { in.Indices[4] = 9999; }, "index 4"},
        {"ragged indices", [](NavBuildInput& in, NavBuildSettings&) { in.Indices.pop_back(); }, "multiple of 3"},
        {"duplicate area", [](NavBuildInput&, NavBuildSettings& s) { s.Areas.push_back({"Ped", 1}); }, "twice"},
        {"too many areas",
         [](NavBuildInput&, NavBuildSettings& s) {
             // Twelve more on top of the six existing areas make 18, above the limit of 16.
             for (int i = 0; i < 12; ++i) s.Areas.push_back({"A" + std::to_string(i), 1});
         },
         "at most 16"},
        {"zero cell size", [](NavBuildInput&, NavBuildSettings& s) { s.CellSize = 0; }, "cell size"},
        {"negative tile size", [](NavBuildInput&, NavBuildSettings& s) { s.TileSize = -1; }, "tile size"},
    };
    for (const Case& c : cases) {
        NavBuildInput input = StreetBlockInput();
        NavBuildSettings settings = StreetBlockSettings();
        c.Spoil(input, settings);
        try {
            NavMesh mesh(input, settings);
            // Reached only when the constructor did not throw. An exception of another type is not
            // caught below and fails the test as well.
            ADD_FAILURE() << c.Name << ": built";
        } catch (const NavigationError& e) {
            EXPECT_NE(std::string(e.what()).find(c.Message), std::string::npos) << c.Name << ": " << e.what();
        }
    }
}

// Having no triangles is valid input: the build succeeds and the queries report that nothing was
// found.
TEST(NavMeshBuild, EmptyInputGivesAnEmptyMesh) {
    NavMesh mesh(NavBuildInput{}, StreetBlockSettings());
    EXPECT_EQ(mesh.Stats().Polygons, 0);
    EXPECT_FALSE(mesh.FindNearestPoint({0, 0, 0}, 10.0f));
    EXPECT_EQ(mesh.CalculatePath({0, 0, 0}, {1, 0, 1}).Status, NavPathStatus::Invalid);
    EXPECT_FALSE(mesh.RandomPoint(kAllNavAreas, Seeded(1)));
    EXPECT_TRUE(mesh.Triangulation().Indices.empty());
}

TEST(NavMeshBuild, ThreadCountDoesNotChangeTheMesh) {
    NavBuildSettings one = StreetBlockSettings(), four = StreetBlockSettings();
    one.BuildThreads = 1;
    four.BuildThreads = 4;
    NavMesh a(StreetBlockInput(), one), b(StreetBlockInput(), four);
    EXPECT_EQ(a.Stats().Threads, 1);
    // With a single tile there would be no work to share out, and comparing thread counts would
    // prove little.
    EXPECT_GT(a.Stats().Tiles, 4);
    EXPECT_EQ(a.Stats().Polygons, b.Stats().Polygons);
    // Compares values and order exactly, so the result must not depend on which thread finishes
    // its tile first.
    EXPECT_EQ(a.Triangulation().Vertices, b.Triangulation().Vertices);
}

TEST(NavMeshBuild, TurnedVolumesMarkWhatTheyCover) {
    NavBuildInput input = StreetBlockInput();
    // A Ped square turned 45 degrees in the open field east of the building.
    input.Volumes.push_back({{{15, 0, -20}, {4, 1, 4}, 45}, "Ped"});
    NavMesh mesh(input, StreetBlockSettings());
    const NavAreaMask ped = 1u << mesh.AreaIndex("Ped");
    // The diamond's corner at +2.83 along x is Ped; the square's unturned corner at (+1.9, +1.9) is not.
    auto tip = mesh.FindNearestPoint({17.6f, 0, -20}, 0.2f, ped);
    // The point is 2.6 from the centre: within the diamond's 2.83, yet 0.6 past the unturned edge
    // at 2, which a reach of 0.2 cannot bridge. It is found only if the turn is applied.
    EXPECT_TRUE(tip);
    // The diamond holds points with |dx| + |dz| up to 2.83. Here the sum is 3.8, about 0.69 m
    // outside its edge and so beyond the 0.2 reach.
    EXPECT_FALSE(mesh.FindNearestPoint({16.9f, 0, -18.1f}, 0.2f, ped));
}
