/*
 * Runs fighters in a small simulated yard and checks when they notice, chase, strike and give up.
 * Each case builds a fresh scene, places the hero, adds a fighter with its options and steps
 * frames before reading the state, because binding and sighting happen inside those frames. The
 * NonPedFighter tests cover the enemy alone; the FighterAIs tests run the same set-up for the
 * pedestrian fighter as well, to show where the two differ and what they share.
 */
#include "game/npc/ai_character_control_non_ped_fighter.h"

#include <gtest/gtest.h>

#include <set>

#include "engine/animation/animator.h"
#include "engine/navigation/nav_mesh_agent.h"
#include "game/combat/player_fighting_mech.h"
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
using fighter_test::FlatDistance;

// Moves the hero at once by writing his transform, so he can enter or leave a range between two
// frames without walking there.
void PlaceHero(FighterScene& scene, const Vector3& at) { scene.Hero->GetTransform().SetPosition(at); }

// The hero starts 8 m away, inside the range of 10, so the very first frame must already bind and
// notice him.
TEST(NonPedFighter, NoticesTheHeroWithinRangeChasesHimAndStrikes) {
    FighterScene scene;
    PlaceHero(scene, {-4, 0, -10});
    FighterOptions options;
    options.Range = 10;
    Object* fighter = scene.AddFighter({-12, 0, -10}, options);
    auto* ai = fighter->GetComponent<AICharacterControl_NonPedFighter>();
    auto* mech = fighter->GetComponent<PlayerFightingMech>();
    auto* animator = fighter->GetComponent<engine::Animator>();
    scene.Frame();
    EXPECT_EQ(ai->target.Get(), &scene.Hero->GetTransform()) << "the hero, through the follow camera";
    EXPECT_TRUE(ai->Seen());

    // A hit number is below zero while no hit runs and may be so again at the last frame, so both
    // signs are remembered over the whole loop instead of being read at its end.
    bool struck = false, engaged = false;
    for (int i = 0; i < 360; ++i) {
        scene.Frame();
        struck = struck || mech->hit >= 0;
        engaged = engaged || animator->GetBool("Engaged");
    }
    EXPECT_LT(FlatDistance(*fighter, *scene.Hero), 2.0f);
    EXPECT_TRUE(engaged);
    EXPECT_TRUE(struck);
    EXPECT_LT(scene.HeroHealth->Health(), 1000.0f) << "its fist found the hero";
    EXPECT_EQ(scene.World.ComponentFaults(), 0);
}

// Both cases start with the hero 17 m off against a range of 10, so the first frame binds him
// without a sighting.
TEST(NonPedFighter, IdlesWhileTheHeroIsOutOfRangeOrMissing) {
    for (const bool missing : {false, true}) {
        SCOPED_TRACE(missing ? "no target" : "hero out of range");
        FighterScene scene;
        PlaceHero(scene, {5, 0, -10});
        FighterOptions options;
        options.Range = 10;
        Object* fighter = scene.AddFighter({-12, 0, -10}, options);
        auto* ai = fighter->GetComponent<AICharacterControl_NonPedFighter>();
        scene.Frame();
        // The target is cleared only after the first frame, since binding at start sets it. The
        // hero then moves to 4 m, well inside the range, which leaves the missing target as the
        // only reason to idle.
        if (missing) {
            ai->SetTarget(nullptr);
            PlaceHero(scene, {-8, 0, -10});
        }
        // Measured after the first frame, so that settling at the start is not counted as walking.
        const Vector3 at = fighter->GetTransform().Position();
        scene.Run(2.0f);
        EXPECT_FALSE(ai->Seen());
        EXPECT_LT((fighter->GetTransform().Position() - at).Magnitude(), 0.3f);
        EXPECT_FALSE(fighter->GetComponent<engine::Animator>()->GetBool("Engaged"));
        EXPECT_LT(fighter->GetComponent<PlayerFightingMech>()->hit, 0);
    }
}

TEST(NonPedFighter, SightIsAStraightLineAndTheRangeItselfCounts) {
    struct Case {
        float range;
        bool seen;
    };
    // From x = -5 to x = 3 is exactly 8 m, so a range of 8 just includes the hero and 7.99 just
    // misses him. The fighter must not move, or the distance would no longer be the one under
    // test.
    for (const Case c : {Case{8.0f, true}, Case{7.99f, false}}) {
        SCOPED_TRACE(testing::Message() << "range " << c.range);
        FighterScene scene;
        PlaceHero(scene, {3, 0, 0});
        FighterOptions options;
        options.FixedInPlace = true;
        options.FollowOnceSeen = false;
        options.Range = c.range;
        Object* fighter = scene.AddFighter({-5, 0, 0}, options);
        scene.Run(0.1f);
        EXPECT_EQ(fighter->GetComponent<AICharacterControl_NonPedFighter>()->Seen(), c.seen);
    }
}

// The hero starts 4 m off on both axes, about 5.7 m in a straight line and so just inside the
// range of 6.
TEST(NonPedFighter, GivesUpWhenTheHeroLeavesUnlessItFollowsOnceSeen) {
    for (const bool followOnceSeen : {false, true}) {
        SCOPED_TRACE(followOnceSeen ? "follows once seen" : "only within range");
        FighterScene scene;
        PlaceHero(scene, {-12, 0, -12});
        FighterOptions options;
        options.Range = 6;
        options.FollowOnceSeen = followOnceSeen;
        Object* fighter = scene.AddFighter({-16, 0, -16}, options);
        auto* ai = fighter->GetComponent<AICharacterControl_NonPedFighter>();
        auto* mech = fighter->GetComponent<PlayerFightingMech>();
        // Wait for a hit to be running, then the hero is gone in a flash.
        for (int i = 0; i < 600 && mech->hit < 0; ++i) scene.Frame();
        // The wait above stops after 600 frames at the latest; without a running hit the checks
        // below would prove nothing, so the test ends here.
        ASSERT_GE(mech->hit, 0);
        PlaceHero(scene, {14, 0, 14});
        // One frame is enough for the verdict: the range test runs in each update and the hero is
        // now far beyond 6 m.
        scene.Frame();
        EXPECT_EQ(ai->Seen(), followOnceSeen);
        scene.Run(1.0f);
        EXPECT_LT(mech->hit, 0) << "the running hit still ends in time";
        // Taken after the hit has had its second to end, so the next two seconds show pure chasing
        // or pure idling. Closing more than 4 m in that time needs over 2 m/s.
        const float before = FlatDistance(*fighter, *scene.Hero);
        scene.Run(2.0f);
        const float after = FlatDistance(*fighter, *scene.Hero);
        if (followOnceSeen) {
            EXPECT_LT(after, before - 4.0f) << "chases across the whole yard";
        } else {
            EXPECT_NEAR(after, before, 0.3f);
            EXPECT_FALSE(fighter->GetComponent<engine::Animator>()->GetBool("Engaged"));
        }
    }
}

// The hero stands 20 m away against a range of 5, so only the message can start the chase.
TEST(NonPedFighter, StartFollowMakesItChaseAHeroOutOfRange) {
    for (const bool followOnceSeen : {true, false}) {
        SCOPED_TRACE(followOnceSeen ? "follows once seen" : "only within range");
        FighterScene scene;
        PlaceHero(scene, {10, 0, -10});
        FighterOptions options;
        options.Range = 5;
        options.FollowOnceSeen = followOnceSeen;
        Object* fighter = scene.AddFighter({-10, 0, -10}, options);
        auto* ai = fighter->GetComponent<AICharacterControl_NonPedFighter>();
        scene.Run(0.2f);
        ASSERT_FALSE(ai->Seen());
        // Sent by name, which also checks that the method is registered. It only sets the flag, so
        // the sighting shows before another frame runs.
        fighter->SendMessage("StartFollow");
        EXPECT_TRUE(ai->Seen());
        const float before = FlatDistance(*fighter, *scene.Hero);
        scene.Run(2.0f);
        // Without FollowOnceSeen the next range test forgets it again.
        EXPECT_EQ(ai->Seen(), followOnceSeen);
        if (followOnceSeen) {
            EXPECT_LT(FlatDistance(*fighter, *scene.Hero), before - 4.0f);
        } else {
            EXPECT_NEAR(FlatDistance(*fighter, *scene.Hero), before, 0.3f);
        }
    }
}

TEST(NonPedFighter, AFighterOffTheMeshIsPutBackOnItsNearestPointAndChasesOn) {
    FighterScene scene;
    PlaceHero(scene, {12, 0, 0});
    FighterOptions options;
    // The range has to cover the hero, 11 m from the start point: Update stands down before it
    // looks at the mesh, so a fighter that has not seen him would not be put back. The 3 m to the
    // edge lie within the 5 m search radius.
    options.Range = 30;
    Object* fighter = scene.AddFighter({23, 0, 0}, options);  // 3 m past the yard's edge
    auto* agent = fighter->GetComponent<engine::NavMeshAgent>();
    scene.Run(0.2f);
    EXPECT_LT(fighter->GetTransform().Position().x, 20.0f);
    EXPECT_GT(fighter->GetTransform().Position().y, -0.5f) << "put back, not fallen";
    EXPECT_TRUE(agent->isOnNavMesh());
    scene.Run(3.0f);
    EXPECT_LT(FlatDistance(*fighter, *scene.Hero), 2.0f);
}

// The pedestrian fighter measures its reach as a straight line to the hero, the fighter along its
// remaining path: a wall between them, or a hero up in the air, tells them apart.
TEST(FighterAIs, StrikingDistanceIsAStraightLineForThePedestrianFighterAndThePathForTheFighter) {
    struct Case {
        const char* name;
        Vector3 fighter;
        Vector3 hero;
        bool wall;
        bool pedStrikes;
        bool fighterStrikes;
    };
    // The reach is 1.25 m. Across the wall the straight line is 1.2 m, but the path must go round
    // the wall's end. In the air the straight line is about 1.89 m (1 across, 1.6 up), while the
    // path on the ground is 1 m.
    const Case cases[] = {
        {"open ground, 1 m", {-5, 0, 5}, {-4, 0, 5}, false, true, true},
        {"1.2 m across a wall", {-0.6f, 0, 0}, {0.6f, 0, 0}, true, true, false},
        {"1 m out and 1.6 m up in the air", {-5, 0, 5}, {-4, 1.6f, 5}, false, false, true},
        {"3 m away", {-5, 0, 5}, {-2, 0, 5}, false, false, false},
    };
    for (const Case& c : cases) {
        for (const FighterKind kind : {FighterKind::Pedestrian, FighterKind::Enemy}) {
            const bool ped = kind == FighterKind::Pedestrian;
            SCOPED_TRACE(testing::Message() << c.name << (ped ? ", pedestrian fighter" : ", fighter"));
            FighterScene scene;
            if (c.wall) {
                scene.AddBox({0, 1.25f, 0}, {0.2f, 2.5f, 24});
                // The mesh must know the wall before the fighter plans a path, or the path would
                // run straight through it, 1.2 m long, and count as within reach.
                scene.RebuildNavigation();
            }
            PlaceHero(scene, c.hero);
            FighterOptions options;
            options.Kind = kind;
            options.FixedInPlace = true;
            options.StoppingDistance = 1.25f;
            Object* fighter = scene.AddFighter(c.fighter, options);
            scene.Frame();
            // A pedestrian fighter only wanders until it is hit. The call follows the first frame
            // because it works on the agent bound at start.
            if (ped) fighter->GetComponent<AICharacterControl_PedFighter>()->GotHit();
            auto* mech = fighter->GetComponent<PlayerFightingMech>();
            auto* animator = fighter->GetComponent<engine::Animator>();
            bool struck = false, engaged = false;
            for (int i = 0; i < 30; ++i) {
                scene.Frame();
                struck = struck || mech->hit >= 0;
                engaged = engaged || animator->GetBool("Engaged");
            }
            const bool expected = ped ? c.pedStrikes : c.fighterStrikes;
            EXPECT_EQ(struck, expected);
            EXPECT_EQ(engaged, expected);
        }
    }
}

TEST(FighterAIs, OverriddenHitsLimitTheHitsDrawn) {
    struct Case {
        std::vector<std::int32_t> overridden;
        std::set<int> allowed;
    };
    // The numbers index the mech's hit list. The repeated 2 should make that hit come up twice as
    // often as 3, and an empty list leaves all four open.
    const Case cases[] = {
        {{2, 2, 3}, {2, 3}},
        {{}, {0, 1, 2, 3}},
    };
    for (const Case& c : cases) {
        for (const FighterKind kind : {FighterKind::Pedestrian, FighterKind::Enemy}) {
            const bool ped = kind == FighterKind::Pedestrian;
            SCOPED_TRACE(testing::Message() << c.overridden.size() << " overridden, " << (ped ? "pedestrian fighter" : "fighter"));
            FighterScene scene;
            PlaceHero(scene, {-4, 0, 5});
            FighterOptions options;
            options.Kind = kind;
            options.FixedInPlace = true;
            options.StoppingDistance = 1.25f;
            Object* fighter = scene.AddFighter({-5, 0, 5}, options);
            auto* mech = fighter->GetComponent<PlayerFightingMech>();
            // Four hits, one for each state of the fighting layer, all on the one fist.
            const char* states[] = {"Right Jab", "Left Jab", "Right Kick", "Left Kick"};
            // Taken as a copy, because clearing the list destroys the original entry.
            const hitInfo jab = mech->HitValues[0];
            mech->HitValues.clear();
            for (int i = 0; i < 4; ++i) {
                hitInfo h = jab;
                h.Hit = static_cast<HitType>(i + 1);
                h.HitState = states[i];
                mech->HitValues.push_back(h);
            }
            // The pedestrian's fields are set directly instead of through GotHit. Both are needed:
            // the state selects the fighting step, and that step stands down while seen is false.
            if (ped) {
                auto* ai = fighter->GetComponent<AICharacterControl_PedFighter>();
                ai->OverriddenHits = c.overridden;
                ai->PedState = PedStates::Fighter;
                ai->seen = true;
            } else {
                fighter->GetComponent<AICharacterControl_NonPedFighter>()->OverriddenHits = c.overridden;
            }
            std::vector<int> started(4, 0);
            int last = -1;
            for (int i = 0; i < 60 * 30; ++i) {
                scene.Frame();
                // Counts starts, not frames: a hit is counted when the frame before had none. The
                // sequence -1, 2, 2, -1, 2 adds two to hit 2.
                if (mech->hit >= 0 && last < 0) ++started[static_cast<size_t>(mech->hit)];
                last = mech->hit;
            }
            int total = 0;
            for (int h = 0; h < 4; ++h) {
                total += started[static_cast<size_t>(h)];
                if (c.allowed.count(h))
                    EXPECT_GT(started[static_cast<size_t>(h)], 0) << "hit " << h;
                else
                    EXPECT_EQ(started[static_cast<size_t>(h)], 0) << "hit " << h;
            }
            // Guards the comparisons around it: with only a few hits, a missing number or a wrong
            // order could be mere chance.
            EXPECT_GT(total, 30);
            if (c.overridden.size() == 3) {
                EXPECT_GT(started[2], started[3]) << "2 is listed twice";
            }
        }
    }
}

}  // namespace
}  // namespace game
