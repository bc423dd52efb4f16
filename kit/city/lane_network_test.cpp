#include "kit/city/lane_network.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace kit {
namespace {

using engine::Vector3;

CityLayout Grid(int bx, int bz) {
    CityParams p;
    p.BlocksX = bx;
    p.BlocksZ = bz;
    p.Arenas = 0;
    return MakeCityLayout(p);
}

TEST(LaneNetwork, EveryCrossingOfTheGridOffersTurnsAndNoLaneEndIsADeadEnd) {
    const CityLayout city = Grid(3, 2);
    LaneNetwork net;
    net.Build(city.Lanes);
    EXPECT_EQ(net.CrossingCount(), (3 + 1) * (2 + 1));
    for (int l = 0; l < net.LaneCount(); ++l) {
        const int points = static_cast<int>(city.Lanes[l].Points.size());
        for (int p = 0; p < points; ++p) {
            SCOPED_TRACE("lane " + std::to_string(l) + " point " + std::to_string(p));
            EXPECT_GE(net.CrossingOf(l, p), 0);
            int straight = 0, left = 0, right = 0, uturn = 0;
            for (const LaneExit& e : net.Exits(l, p)) {
                straight += e.Turn == LaneTurn::Straight;
                left += e.Turn == LaneTurn::Left;
                right += e.Turn == LaneTurn::Right;
                uturn += e.Turn == LaneTurn::UTurn;
                // Every way on leads somewhere.
                EXPECT_LT(e.Point + 1, static_cast<int>(city.Lanes[e.Lane].Points.size()));
            }
            // The outer ring always leaves a way round, so a lane end never traps a car.
            EXPECT_GE(straight + left + right, 1);
            const bool inside = p > 0 && p + 1 < points;
            if (inside) {
                EXPECT_EQ(straight, 1);
            }
            EXPECT_LE(uturn, 1);
            if (uturn) {
                EXPECT_EQ(net.Exits(l, p).back().Turn, LaneTurn::UTurn);
            }
        }
    }
    // An inner crossing of a lane going +z: right is +x (east), left is -x (west).
    int up = -1;
    for (int l = 0; l < net.LaneCount(); ++l)
        if (net.Direction(l, 0).z > 0.9f && city.Lanes[l].Points[0].x > 20.0f) up = l;
    ASSERT_GE(up, 0);
    for (const LaneExit& e : net.Exits(up, 1)) {
        if (e.Turn == LaneTurn::Right) {
            EXPECT_GT(net.Direction(e.Lane, e.Point).x, 0.9f);
        }
        if (e.Turn == LaneTurn::Left) {
            EXPECT_LT(net.Direction(e.Lane, e.Point).x, -0.9f);
        }
    }
}

// Chooses ways on by a rule: 0 straight on when it can, 1 the last turn, 2 at random.
struct PickRule {
    const char* name;
    int rule;
};

class LaneRouteDrive : public testing::TestWithParam<PickRule> {};

TEST_P(LaneRouteDrive, StaysOnItsLanesAndTurnsSmoothlyThroughCrossings) {
    const CityLayout city = Grid(3, 3);
    LaneNetwork net;
    net.Build(city.Lanes);
    std::mt19937 rng(7);
    const int rule = GetParam().rule;
    auto pick = [&](int n) {
        if (rule == 0) return 0;
        if (rule == 1) return n - 1;
        return static_cast<int>(rng() % static_cast<unsigned>(n));
    };

    LaneRoute route;
    ASSERT_TRUE(route.Start(net, 0, 12.0f));
    Vector3 lastHeading = route.Heading();
    float worst = 0, sharpest = 0;
    int junctions = 0;
    const float step = 0.25f;
    for (float driven = 0; driven < 8000.0f; driven += step) {
        route.Extend(net, 60.0f, pick);
        ASSERT_FALSE(route.DeadEnd());
        const auto& js = route.Junctions();
        for (std::size_t k = 0; k < js.size(); ++k) {
            EXPECT_LE(js[k].Enter, js[k].CurveStart);
            EXPECT_LE(js[k].CurveStart, js[k].CurveEnd);
            EXPECT_LE(js[k].CurveEnd, js[k].Leave);
            if (k > 0) {
                EXPECT_GE(js[k].Enter, js[k - 1].Leave) << "junctions overlap";
            }
        }
        while (!js.empty() && js.front().Leave < route.Along()) {
            route.PopJunction();
            ++junctions;
        }
        route.Advance(step);
        const LaneSpot spot = net.Nearest(route.Position());
        worst = std::max(worst, spot.Distance);
        const Vector3 h = route.Heading();
        sharpest = std::max(sharpest, Vector3::Angle(lastHeading, h));
        lastHeading = h;
        // The heading follows the lane the car is on (a curve's ends are on lanes too).
        if (spot.Distance < 0.05f) {
            const float along = Vector3::Dot(h, net.Direction(spot.Lane, spot.Segment));
            if (along < -0.5f) ADD_FAILURE() << "driving against lane " << spot.Lane << " at " << driven << " m";
        }
    }
    // The layout's lanes stop short of the outer corners (half a lane from the corner point), so a turn
    // there must bridge about 1.8 m; everywhere else the curve keeps within 1.25 m.
    EXPECT_LT(worst, 1.8f) << "furthest from a lane [m]";
    EXPECT_LT(sharpest, 8.0f) << "largest heading change over " << step << " m [deg]";
    EXPECT_GT(junctions, 8000 / 60);
}

INSTANTIATE_TEST_SUITE_P(Rules, LaneRouteDrive,
                         testing::Values(PickRule{"Straight", 0}, PickRule{"Turn", 1}, PickRule{"Random", 2}),
                         [](const testing::TestParamInfo<PickRule>& rule) { return std::string(rule.param.name); });

TEST(LaneNetwork, OneCarAtATimeHoldsACrossing) {
    LaneNetwork net;
    net.Build(Grid(1, 1).Lanes);
    int a = 0, b = 0;
    ASSERT_GT(net.CrossingCount(), 0);
    EXPECT_TRUE(net.TryReserve(0, &a));
    EXPECT_TRUE(net.TryReserve(0, &a));
    EXPECT_FALSE(net.TryReserve(0, &b));
    net.Release(0, &b);  // not the holder: no effect
    EXPECT_EQ(net.Holder(0), &a);
    net.Release(0, &a);
    EXPECT_TRUE(net.TryReserve(0, &b));
    // A lane point that is no crossing needs no reservation.
    EXPECT_TRUE(net.TryReserve(-1, &a));
}

}  // namespace
}  // namespace kit
