// The cover search, the approaches and the retreat on a yard built in code.

#include <gtest/gtest.h>

#include <cmath>

#include "engine/navigation/nav_mesh_agent.h"
#include "game/enemy_ai/test_support/armed_scene.h"
#include "kit/character/character_health.h"

namespace game {
namespace {

using engine::Vector3;

// Yaw [deg] of a horizontal direction.
float YawOf(const Vector3& d) { return std::atan2(d.x, d.z) * engine::kRad2Deg; }

class Search : public ::testing::Test {
protected:
    /// The gunman at c and the hero at e, the gunman's situation as assessed there.
    void Place(const Vector3& c, const Vector3& e) {
        hero = yard.AddHero(e);
        me = yard.AddGunman(c);
        motor = me->GetComponent<kit::CharacterMotor>();
        yard.RebuildNavigation();
        yard.Settle();
        me->SetEnemyForTest(hero->GetObject());
        s.EnemyPosition = e;
        s.CurrentPosition = c;
    }
    /// A cover whose standing line passes near `spot`, facing `towards`.
    kit::Cover* CoverFacing(const Vector3& spot, const Vector3& towards, const Vector3& size = {3, 1, 0.6f}) {
        const Vector3 f = (towards - spot).Normalized();
        return yard.AddCover(spot + f * (size.z * 0.5f + 0.35f), size, YawOf(f));
    }
    void TearDown() override { EXPECT_EQ(yard.World.ComponentFaults(), 0); }
    test::ArmedScene yard;
    kit::CharacterMotor* hero = nullptr;
    AIController* me = nullptr;
    kit::CharacterMotor* motor = nullptr;
    AISituation s;
};

TEST_F(Search, NoCoverInReachLeavesTheGunmanWhereHeIs) {
    Place({0, 0, -10}, {0, 0, 10});
    s.TargetPosition = {5, 0, 5};
    me->updateCover(s, *motor, false);
    EXPECT_EQ(me->CoverSearches(), 2) << "a second pass without the sight test";
    EXPECT_EQ(s.TargetCover.Get(), nullptr);
    EXPECT_FALSE(s.IsNewCover);
    EXPECT_FLOAT_EQ(Vector3::Distance(s.TargetPosition, s.CurrentPosition), 0);
    EXPECT_EQ(me->TargetDirection(), 0);
}

TEST_F(Search, PathPassingTheOpponentIsDroppedUnlessHeIsTooCloseAlready) {
    // The spot is the cover's standing point nearest the gunman, about (7, 0, 0); the path to it
    // runs along z = 0 and bends round the cover's carved-out edge just before it.
    struct Case {
        const char* what;
        Vector3 enemy;
        float coverYaw;
        bool taken;
    };
    for (const Case& c : {Case{"path under 6 m from him", {-0.5f, 0, 5.2f}, 0, false},
                          Case{"path over 6 m from him", {-0.5f, 0, 6.6f}, 0, true},
                          Case{"he is 5.7 m from the gunman", {-4, 0, 4}, -70, true}}) {
        SCOPED_TRACE(c.what);
        test::ArmedScene y;
        kit::CharacterMotor* h = y.AddHero(c.enemy);
        AIController* ai = y.AddGunman({-8, 0, 0});
        const Vector3 spot{8, 0, 0};
        const float r = c.coverYaw * engine::kDeg2Rad;
        const Vector3 f{std::sin(r), 0, std::cos(r)};
        kit::Cover* cover = y.AddCover(spot + f * 0.65f, {3, 1, 0.6f}, c.coverYaw);
        y.RebuildNavigation();
        y.Settle();
        ai->SetEnemyForTest(h->GetObject());
        AISituation st;
        st.EnemyPosition = c.enemy;
        st.CurrentPosition = {-8, 0, 0};
        ai->updateCover(st, *ai->GetComponent<kit::CharacterMotor>(), true);
        EXPECT_EQ(st.TargetCover.Get() == cover, c.taken);
    }
}

TEST_F(Search, HealthyMovesCloserWoundedMovesAwayWithoutLooking) {
    // At a cover 14 m from the hero; one candidate 9 m from him, one 19 m from him behind a wall.
    const Vector3 e{0, 0, 16};
    Place({0, 0, 2}, e);
    kit::Cover* current = CoverFacing({0, 0, 2}, e);
    kit::Cover* closer = CoverFacing({-6, 0, 9}, e);
    kit::Cover* farther = CoverFacing({8, 0, -2}, e);
    yard.AddBox({8, 1.5f, 1.5f}, {4, 3, 0.3f});
    yard.RebuildNavigation();
    yard.Settle();
    s.CurrentCover = current;
    s.TargetCover = current;

    AISituation healthy = s;
    me->updateCover(healthy, *motor, false);
    EXPECT_EQ(healthy.TargetCover.Get(), closer);

    me->GetComponent<kit::CharacterHealth>()->SetHealth(me->Fighting.MinHealth);
    AISituation wounded = s;
    me->updateCover(wounded, *motor, false);
    EXPECT_EQ(wounded.TargetCover.Get(), farther) << "no sight test while wounded";
}

TEST_F(Search, CoversOutOfSightAreTakenOnlyByTheSecondPass) {
    // Two covers facing the hero, the nearer 4 m from the gunman, the farther 7 m; a wall 3 m past a
    // cover's spot hides the hero from it. Seen covers win the first pass; only when none is seen
    // does the second take the nearest.
    struct Case {
        const char* what;
        bool hideNear, hideFar;
        bool takesNear;
        long passes;
    };
    for (const Case& c : {Case{"both seen: the nearer", false, false, true, 1},
                          Case{"the nearer hidden: the farther, seen", true, false, false, 1},
                          Case{"the farther hidden: the nearer", false, true, true, 1},
                          Case{"both hidden: the nearer, in the second pass", true, true, true, 2}}) {
        SCOPED_TRACE(c.what);
        test::ArmedScene y;
        const Vector3 e{0, 0, 16};
        kit::CharacterMotor* h = y.AddHero(e);
        AIController* ai = y.AddGunman({0, 0, 0});
        auto cover = [&](const Vector3& spot, bool hidden) {
            const Vector3 f = (e - spot).Normalized();
            if (hidden) y.AddBox(spot + f * 3.0f + Vector3{0, 1.5f, 0}, {3, 3, 0.3f});
            return y.AddCover(spot + f * 0.65f, {3, 1, 0.6f}, YawOf(f));
        };
        kit::Cover* nearer = cover({-3, 0, 3}, c.hideNear);
        kit::Cover* farther = cover({6, 0, 4}, c.hideFar);
        y.RebuildNavigation();
        y.Settle();
        ai->SetEnemyForTest(h->GetObject());
        AISituation st;
        st.EnemyPosition = e;
        st.CurrentPosition = {0, 0, 0};
        ai->updateCover(st, *ai->GetComponent<kit::CharacterMotor>(), false);
        EXPECT_EQ(st.TargetCover.Get(), c.takesNear ? nearer : farther);
        EXPECT_TRUE(st.IsNewCover);
        EXPECT_EQ(ai->CoverSearches(), c.passes);
        EXPECT_EQ(y.World.ComponentFaults(), 0);
    }
}

TEST_F(Search, SpotsSlideAwayFromAFriendsTarget) {
    const Vector3 e{0, 0, 16};
    Place({-9, 0, -2}, e);
    kit::Cover* wall = yard.AddCover({0, 0.5f, 0}, {10, 1, 0.6f});  // faces +z, back line z = -0.65
    yard.RebuildNavigation();
    yard.Settle();
    AISituation free = s;
    me->updateCover(free, *motor, false);
    ASSERT_EQ(free.TargetCover.Get(), wall);
    EXPECT_EQ(me->TargetDirection(), 0) << "a low cover";
    const Vector3 spot = free.TargetPosition;
    EXPECT_NEAR(spot.x, -4.5f, 0.01f) << "the closest point, kept inside the end";

    AIController* mate = yard.AddGunman({-8, 0, -6}, 0, "Mate");
    AISituation theirs;
    theirs.TargetPosition = spot;
    mate->SetSituationForTest(theirs);
    yard.Settle();
    AISituation slid = s;
    me->updateCover(slid, *motor, false);
    ASSERT_EQ(slid.TargetCover.Get(), wall);
    EXPECT_NEAR(slid.TargetPosition.x, spot.x + 4.5f, 0.01f) << "0.5 m steps until more than MinFriend away";
}

TEST_F(Search, TallCoverSpotIsTheNearerEndInset) {
    const Vector3 e{0, 0, 16};
    Place({-6, 0, -3}, e);
    kit::Cover* tall = yard.AddCover({0, 0, 0}, {2, 2.4f, 0.8f});
    yard.RebuildNavigation();
    yard.Settle();
    me->updateCover(s, *motor, false);
    ASSERT_EQ(s.TargetCover.Get(), tall);
    EXPECT_EQ(me->TargetDirection(), -1);
    EXPECT_NEAR(s.TargetPosition.x, -1 + motor->CoverSettings.CornerAimTriggerDistance, 0.01f);
    EXPECT_NEAR(s.TargetPosition.y, tall->BottomHeight(), 0.01f);
}

TEST_F(Search, RetreatAndFlankingPoints) {
    Place({0, 0, -5}, {0, 0, 5});
    auto* agent = me->GetComponent<engine::NavMeshAgent>();
    yard.Run(0.1f);
    // The yard ends 20 m out: every retreat point 40..59 m away is off the mesh, so he stays.
    me->updateRetreat(s, *agent);
    EXPECT_FLOAT_EQ(Vector3::Distance(s.TargetPosition, s.CurrentPosition), 0);
    // Nearer candidates: the first one on the mesh, on the line from him through the gunman.
    me->CharacterDistances.MinRetreat = 12;
    me->updateRetreat(s, *agent);
    EXPECT_NEAR(s.TargetPosition.z, 5 - 12, 0.01f);
    EXPECT_NEAR(s.TargetPosition.x, 0, 0.01f);

    // Round an opponent in cover the circle points lie at MinEnemy from him.
    kit::Cover* cover = yard.AddCover({0, 0, 6}, {3, 1, 0.6f}, 90);
    (void)cover;
    me->updateApproachCovered(s, hero);
    const float d = Vector3::Distance(s.TargetPosition, hero->GetTransform().Position());
    EXPECT_NEAR(d, me->CharacterDistances.MinEnemy, 0.01f);
    EXPECT_EQ(s.TargetCover.Get(), nullptr);
}

}  // namespace
}  // namespace game

namespace game {
namespace {

TEST_F(Search, FreeApproachStopsWhereTheWalkingFightDistanceIsLeft) {
    struct Case {
        const char* what;
        float distance;   // to the hero, straight down the yard
        float expectedZ;  // of the spot
    };
    // Far: the point along the path from which MaxWalkingFight (6 m) is still to go, in sight at once.
    // Near (within 6 m): the end of the first segment (his own spot) is tested first.
    for (const Case& c : {Case{"15 m away", 15, -5 + 15 - 6.0f}, Case{"5 m away", 5, -5 + 5}}) {
        SCOPED_TRACE(c.what);
        test::ArmedScene y;
        kit::CharacterMotor* h = y.AddHero({0, 0, -5 + c.distance});
        AIController* ai = y.AddGunman({0, 0, -5});
        y.Settle();
        ai->SetEnemyForTest(h->GetObject());
        y.Run(0.1f);
        AISituation st;
        st.CurrentPosition = {0, 0, -5};
        ai->updateApproachFree(st, *ai->GetComponent<engine::NavMeshAgent>());
        EXPECT_NEAR(st.TargetPosition.z, c.expectedZ, 0.1f);
        EXPECT_NEAR(st.TargetPosition.x, 0, 0.1f);
        EXPECT_EQ(st.TargetCover.Get(), nullptr);
    }
}

}  // namespace
}  // namespace game
