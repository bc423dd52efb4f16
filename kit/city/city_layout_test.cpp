/*
 * Checks generated cities and parameter reading mostly by properties instead of fixed coordinates.
 * One city is walked box by box for placement, another is searched for its covers, a third has its
 * lanes compared with the right-hand side of their roads, and the last test compares seeds and
 * feeds in bad parameters. The tests share no state: each builds its own layouts, and the seed
 * makes them repeatable.
 */
#include "kit/city/city_layout.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

using namespace kit;
using engine::Json;
using engine::Vector3;

namespace {

// The centre distance is doubled to compare it with the sum of the full sizes. The millimetre
// taken off lets boxes that merely touch count as apart.
bool Overlap2D(const CityBox& a, const CityBox& b) {
    // Axis-aligned footprints only (roads and buildings are never turned).
    return std::abs(a.Center.x - b.Center.x) * 2 < a.Size.x + b.Size.x - 1e-3f &&
           std::abs(a.Center.z - b.Center.z) * 2 < a.Size.z + b.Size.z - 1e-3f;
}

int CountOf(const CityLayout& c, CityPiece piece) {
    int n = 0;
    for (const auto& b : c.Boxes) n += b.Piece == piece;
    return n;
}

}  // namespace

TEST(CityLayout, BuildingsStandOnSidewalksAndNeverOnRoads) {
    CityParams p;
    p.BlocksX = 4;
    p.BlocksZ = 3;
    p.Arenas = 3;
    CityLayout city = MakeCityLayout(p);
    ASSERT_EQ(city.Blocks.size(), 12u);
    EXPECT_EQ(city.ArenaCenters.size(), 3u);
    EXPECT_EQ(CountOf(city, CityPiece::Sidewalk), 12);
    // A grid has one more road than blocks each way: 5 for the 4 blocks along x and 4 for the 3
    // along z.
    EXPECT_EQ(CountOf(city, CityPiece::Road), 5 + 4);
    EXPECT_EQ(city.Rooftops.size(), static_cast<size_t>(CountOf(city, CityPiece::Building)));
    EXPECT_EQ(city.SpawnPoints.size(), 12u);

    for (const auto& b : city.Boxes) {
        EXPECT_GE(b.Center.x - b.Size.x / 2, city.Min.x - 1e-3f);
        EXPECT_LE(b.Center.x + b.Size.x / 2, city.Max.x + 1e-3f);
        EXPECT_GE(b.Center.z - b.Size.z / 2, city.Min.z - 1e-3f);
        EXPECT_LE(b.Center.z + b.Size.z / 2, city.Max.z + 1e-3f);
        if (b.Piece == CityPiece::Ground || b.Piece == CityPiece::Road || b.Piece == CityPiece::Sidewalk) continue;
        // Everything standing lies inside its own block's sidewalk ring, on the slab.
        const CityBlock& block = city.Blocks[b.Block];
        float inner = p.BlockSize - 2 * p.SidewalkWidth;
        float reach = std::max(b.Size.x, b.Size.z) * 0.75f;
        // These limits apply to the centre of a piece; overlap with roads is checked on the
        // footprints further down.
        EXPECT_LE(std::abs(b.Center.x - block.Center.x), inner / 2 + (b.Piece == CityPiece::Building ? 1e-3f : reach));
        EXPECT_LE(std::abs(b.Center.z - block.Center.z), inner / 2 + (b.Piece == CityPiece::Building ? 1e-3f : reach));
        EXPECT_NEAR(b.Center.y - b.Size.y / 2, CityLayout::kCurb, 1e-4f) << "stands on the slab";
        for (const auto& r : city.Boxes) {
            if (r.Piece != CityPiece::Road) continue;
            EXPECT_FALSE(Overlap2D(b, r)) << "piece at " << b.Center.x << "," << b.Center.z;
        }
        if (b.Piece == CityPiece::Building) {
            // The layout rounds heights to whole metres, which may carry them up to 0.5 m outside
            // the range.
            EXPECT_GE(b.Size.y, p.MinHeight - 0.5f);
            EXPECT_LE(b.Size.y, p.MaxHeight + 0.5f);
            EXPECT_FALSE(block.Arena);
        } else {
            EXPECT_TRUE(block.Arena) << "covers and props only in arenas";
        }
    }
}

TEST(CityLayout, ArenasHoldLowAndTallCoversWithAPairTouchingEndToEnd) {
    CityParams p;
    p.Arenas = 1;
    CityLayout city = MakeCityLayout(p);
    // Only unturned covers are collected, since a cover at 90 degrees has its Size.x along z and
    // the comparison below would not hold for it.
    std::vector<CityBox> low;
    for (const auto& b : city.Boxes)
        if (b.Piece == CityPiece::CoverLow && b.Yaw == 0.0f) low.push_back(b);
    EXPECT_GE(CountOf(city, CityPiece::CoverTall), 4);
    EXPECT_GE(CountOf(city, CityPiece::Prop), 1);
    bool touching = false;
    // Touching means the same z and centres one length apart, as at x = -1.5 and 1.5 with covers 3
    // m long.
    for (size_t i = 0; i < low.size(); ++i)
        for (size_t k = i + 1; k < low.size(); ++k)
            touching |= std::abs(low[i].Center.z - low[k].Center.z) < 1e-3f &&
                        std::abs(std::abs(low[i].Center.x - low[k].Center.x) - low[i].Size.x) < 1e-3f;
    EXPECT_TRUE(touching);
}

TEST(CityLayout, LanesDriveOnTheRightAndMeetAtCrossings) {
    CityParams p;
    p.BlocksX = 2;
    p.BlocksZ = 2;
    CityLayout city = MakeCityLayout(p);
    ASSERT_EQ(city.Lanes.size(), 12u);  // 3 roads each way, two lanes a road
    for (const auto& lane : city.Lanes) {
        ASSERT_EQ(lane.Points.size(), 3u);
        // Lanes are straight, so the first segment gives the direction of the whole lane.
        Vector3 dir = (lane.Points[1] - lane.Points[0]).Normalized();
        Vector3 right{dir.z, 0, -dir.x};  // left-handed, y up: right of forward
        // The lane's centre line is off the road's centre line towards the driver's right.
        float roadCentre = std::abs(dir.z) > 0.5f ? std::round((lane.Points[0].x - p.RoadWidth / 2) / (p.BlockSize + p.RoadWidth)) *
                                                            (p.BlockSize + p.RoadWidth) + p.RoadWidth / 2
                                                      : std::round((lane.Points[0].z - p.RoadWidth / 2) / (p.BlockSize + p.RoadWidth)) *
                                                            (p.BlockSize + p.RoadWidth) + p.RoadWidth / 2;
        // The +z lane of the second road has x = 57.5 in the default sizes: (57.5 - 5) / 50 rounds
        // to 1, the road's centre is 55 and side is 2.5, equal to the expected 1 * 10 / 4.
        float side = std::abs(dir.z) > 0.5f ? lane.Points[0].x - roadCentre : lane.Points[0].z - roadCentre;
        float expected = (std::abs(dir.z) > 0.5f ? right.x : right.z) * p.RoadWidth / 4;
        EXPECT_NEAR(side, expected, 1e-3f);
    }
}

TEST(CityLayout, TheSeedDecidesAndBadParametersAreNamed) {
    CityParams a;
    CityParams b = a;
    b.Seed = 99;
    CityLayout c1 = MakeCityLayout(a), c2 = MakeCityLayout(a), c3 = MakeCityLayout(b);
    ASSERT_EQ(c1.Boxes.size(), c2.Boxes.size());
    for (size_t i = 0; i < c1.Boxes.size(); ++i) EXPECT_EQ(c1.Boxes[i].Size.y, c2.Boxes[i].Size.y);
    // Both seeds yield 7 built blocks and 2 arenas and so equal box counts, which leaves the
    // comparison of heights to tell them apart.
    bool differs = c1.Boxes.size() != c3.Boxes.size();
    for (size_t i = 0; !differs && i < c1.Boxes.size(); ++i) differs = c1.Boxes[i].Size.y != c3.Boxes[i].Size.y;
    EXPECT_TRUE(differs);

    struct Case {
        const char* json;
        const char* mentions;
    } cases[] = {
        {R"({"blocksX": 0})", "blocksX"},
        {R"({"blocksX": 2.5})", "blocksX"},
        {R"({"roadWidth": "wide"})", "roadWidth"},
        {R"({"blockSize": 10})", "blockSize"},
        {R"({"minHeight": 20, "maxHeight": 10})", "minHeight"},
        {R"({"arenas": 10})", "arenas"},
        {R"({"blocks": 3})", "blocks"},
    };
    // A case fails when nothing is thrown and also when the message lacks the key; an exception of
    // another type is not caught here and fails the test as well.
    for (const auto& c : cases) {
        try {
            CityParams::FromJson(Json::parse(c.json));
            ADD_FAILURE() << c.json << " was accepted";
        } catch (const engine::FieldError& e) {
            EXPECT_NE(std::string(e.what()).find(c.mentions), std::string::npos) << e.what();
        }
    }
    CityParams ok = CityParams::FromJson(Json::parse(R"({"blocksX": 5, "seed": 7, "maxHeight": 50})"));
    EXPECT_EQ(ok.BlocksX, 5);
    EXPECT_EQ(ok.Seed, 7u);
    EXPECT_EQ(ok.MaxHeight, 50.0f);
}
