// The state machine as tables of (state, time, situation) -> state, and the peek counter and the
// state clock as states are entered.

#include <gtest/gtest.h>

#include "engine/core/world.h"
#include "game/enemy_ai/ai_controller.h"

namespace game {
namespace {

using S = AIState;
using engine::Vector3;

// Holds a bare controller in a world that is never ticked. The tests hand it situations built by
// hand, so no motor, enemy or physics takes part and each result depends only on the arguments and
// the settings.
class StateMachine : public ::testing::Test {
protected:
    StateMachine() { ai = world.CreateObject("Gunman")->AddComponent<AIController>(); }
    engine::World world;
    AIController* ai = nullptr;
};

// At a good cover that sees the opponent, gun ready: the picture of a settled gunman.
AISituation AtCover(kit::Cover* cover) {
    AISituation s;
    // Twenty metres is beyond the approach range, which the behaviour test below places between 11
    // and 13, so distance alone never triggers an approach in this picture.
    s.EnemyPosition = {0, 0, 20};
    s.TargetCover = cover;
    // The same cover in both fields is what the state machine reads as having arrived.
    s.CurrentCover = cover;
    s.TargetPosition = {0, 0, 0};
    s.CurrentPosition = {0, 0, 0};
    s.IsTargetCoverGood = true;
    s.CanSeeFromTargetPosition = true;
    s.IsGunReady = true;
    return s;
}

// The tests below lean on these defaults: 1.9 s and four bursts mark the borders in the table, and
// 1.6 s returns in the behaviour test. Changing a default means moving those numbers as well.
TEST_F(StateMachine, FreshControllerHoldsTheDefaults) {
    EXPECT_EQ(ai->State(), S::none);
    EXPECT_FALSE(ai->IsAware());
    EXPECT_FLOAT_EQ(ai->CoveredFightingBursts.TotalPeekDuration(), 1.9f);
    EXPECT_FLOAT_EQ(ai->CoveredApproachBursts.TotalPeekDuration(), 1.6f);
    EXPECT_EQ(ai->CoveredFightingBursts.Count, 4);
    EXPECT_EQ(ai->Fighting.WeaponToUse, 2);
    EXPECT_FLOAT_EQ(ai->View.FieldOfView, 160);
    EXPECT_FLOAT_EQ(ai->Cover.MinCoverToEnemyDistance, 6);
    // Awareness is off on a fresh controller and is switched on by this call alone.
    ai->OnActiveAsPolice();
    EXPECT_TRUE(ai->IsAware());
}

// Each row puts one situation to both functions, and their answers are independent. An opponent
// who moves 4.1 m in mid-peek makes the plan invalid, yet the next state is still the peek. Pairs
// such as 1.2 and 1.21 s pin down that a time limit includes its own value.
TEST_F(StateMachine, ValidityAndNextStateByTable) {
    kit::Cover* cover = world.CreateObject("Cover")->AddComponent<kit::Cover>();
    kit::Cover* other = world.CreateObject("Other")->AddComponent<kit::Cover>();
    struct Case {
        const char* what;
        S state;
        float time;
        // A plain function pointer, so the lambdas cannot capture anything; the second cover
        // therefore arrives as an argument.
        void (*change)(AISituation&, kit::Cover*);
        // The count as it stands during the given state, so 4 means that the fourth peek has
        // already been entered.
        int burstCount;
        bool valid;
        S next;
    };
    // For rows where only the time or the burst count matters.
    auto same = [](AISituation&, kit::Cover*) {};
    const Case cases[] = {
        {"hide 1.2 s: still hiding", S::hideInCover, 1.2f, same, 1, true, S::hideInCover},
        {"hide 1.21 s: the next peek", S::hideInCover, 1.21f, same, 1, false, S::fireInCover},
        {"hide after the fourth peek: a new cover", S::hideInCover, 1.21f, same, 4, false, S::takeCover},
        {"peek 1.9 s: still peeking", S::fireInCover, 1.9f, same, 1, true, S::fireInCover},
        {"peek 1.91 s: hide", S::fireInCover, 1.91f, same, 1, false, S::hideInCover},
        {"fourth peek over: a new cover", S::fireInCover, 1.91f, same, 4, false, S::takeCover},
        {"opponent moved 4.1 m mid-peek: keep peeking", S::fireInCover, 0.5f,
         [](AISituation& s, kit::Cover*) { s.EnemyPosition.x += 4.1f; }, 1, false, S::fireInCover},
        {"opponent moved 4 m: nothing changed", S::fireInCover, 0.5f,
         [](AISituation& s, kit::Cover*) { s.EnemyPosition.x += 4.0f; }, 1, true, S::fireInCover},
        {"opponent went into cover", S::hideInCover, 0.5f,
         [](AISituation& s, kit::Cover*) { s.IsEnemyInCover = true; }, 1, false, S::hideInCover},
        {"clip low: reload", S::hideInCover, 1.21f, [](AISituation& s, kit::Cover*) { s.IsGunReady = false; }, 1,
         false, S::reloadInCover},
        {"cover no longer good", S::hideInCover, 0.5f,
         [](AISituation& s, kit::Cover*) { s.IsTargetCoverGood = false; }, 1, false, S::takeCover},
        {"no sight from the spot", S::fireInCover, 0.5f,
         [](AISituation& s, kit::Cover*) { s.CanSeeFromTargetPosition = false; }, 1, false, S::takeCover},
        {"travelling to the target cover", S::takeCover, 3,
         [](AISituation& s, kit::Cover* o) { s.CurrentCover = o; }, 0, true, S::takeCover},
        {"arrived at the target cover", S::takeCover, 3, same, 0, false, S::hideInCover},
        {"health at MinHealth: retreat rules", S::hideInCover, 0.5f,
         [](AISituation& s, kit::Cover*) { s.IsRetreating = true, s.CanSeeFromTargetPosition = false; }, 1, true,
         S::hideInCover},
        {"none is never valid", S::none, 0, [](AISituation& s, kit::Cover*) { s.CurrentCover = nullptr; }, 0, false,
         S::takeCover},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Built anew for each row, so no change leaks into the next one.
        const AISituation previous = AtCover(cover);
        AISituation next = previous;
        // Set before the row's own change, and only in next; the validity check does not look at
        // burst counts.
        next.BurstCount = c.burstCount;
        c.change(next, other);
        EXPECT_EQ(ai->isStateStillValid(c.state, c.time, previous, next), c.valid);
        // Asked even when the state is still valid: for those rows it must return the state
        // already held.
        EXPECT_EQ(ai->calcState(next, c.state, c.time), c.next);
    }
}

// Flips one switch at a time and puts it back before the next part, since all parts share one
// controller.
TEST_F(StateMachine, BehaviourSwitchesChooseApproachOrRetreat) {
    kit::Cover* cover = world.CreateObject("Cover")->AddComponent<kit::Cover>();
    AISituation s = AtCover(nullptr);
    s.CurrentCover = nullptr;
    s.TargetCover = nullptr;

    ai->Behaviour.IsApproachingUsingCovers = false;
    EXPECT_EQ(ai->calcState(s, S::none, 0), S::approach) << "not approaching by covers: always approach";
    // Approach stays valid here because sight is clear and one of the two cover switches is off.
    EXPECT_TRUE(ai->isStateStillValid(S::approach, 0, s, s));
    ai->Behaviour.IsApproachingUsingCovers = true;

    // Not fighting from covers: near within MaxApproach of the opponent.
    ai->Behaviour.IsFightingUsingCovers = false;
    // Both the target and the current position are at the origin, so 11 and 13 are the distances
    // tested, one on each side of MaxApproach. No cover is held yet, which keeps the cover rule
    // out of it.
    s.EnemyPosition = {0, 0, 11};
    s.TargetPosition = {0, 0, 0};
    EXPECT_EQ(ai->calcState(s, S::none, 0), S::approach);
    s.EnemyPosition = {0, 0, 13};
    EXPECT_EQ(ai->calcState(s, S::none, 0), S::takeCover);
    // The opponent is still 13 m away, so only the held cover can turn the answer back to
    // approach.
    s.CurrentCover = cover;
    s.IsNewCover = false;
    EXPECT_EQ(ai->calcState(s, S::none, 0), S::approach) << "an old cover counts as near";
    // With CoveredApproachBursts in force the peek ends after 1.6 s.
    s = AtCover(cover);
    EXPECT_TRUE(ai->isStateStillValid(S::fireInCover, 1.6f, s, s));
    EXPECT_FALSE(ai->isStateStillValid(S::fireInCover, 1.61f, s, s));
    ai->Behaviour.IsFightingUsingCovers = true;

    // The character sits at a good cover with a clear view, yet must leave: the retreat switch is
    // consulted before any cover is looked at.
    s.IsRetreating = true;
    ai->Behaviour.IsRetreatingUsingCovers = false;
    EXPECT_EQ(ai->calcState(s, S::hideInCover, 0), S::retreat);
    EXPECT_FALSE(ai->isStateStillValid(S::retreat, 0, s, s)) << "re-planned every frame";
    ai->Behaviour.IsRetreatingUsingCovers = true;
    EXPECT_TRUE(ai->isStateStillValid(S::retreat, 0, s, s));
}

// Walks one controller through a run of states. SetStateForTest plants a state and a clock
// reading, so that what setState does to each can be seen.
TEST_F(StateMachine, PeekCounterAndClockThroughAReload) {
    AISituation s;
    // Taking cover zeroes the count, giving the peeks below a known start.
    ai->setState(S::takeCover, s);
    EXPECT_EQ(ai->Situation().BurstCount, 0);
    ai->SetStateForTest(S::hideInCover, 0.7f);
    ai->setState(S::fireInCover, ai->Situation());
    EXPECT_EQ(ai->Situation().BurstCount, 1);
    EXPECT_FLOAT_EQ(ai->StateTime(), 0);
    // A non-zero clock is planted so that the restart can be told from a clock that was at zero
    // anyway.
    ai->SetStateForTest(S::fireInCover, 0.8f);
    ai->setState(S::fireInCover, ai->Situation());
    EXPECT_EQ(ai->Situation().BurstCount, 1) << "re-entering the current state counts no new peek";
    EXPECT_FLOAT_EQ(ai->StateTime(), 0) << "but restarts its clock";

    // Entering and leaving a reload keep the clock running.
    ai->SetStateForTest(S::fireInCover, 1.0f);
    ai->setState(S::reloadInCover, ai->Situation());
    EXPECT_FLOAT_EQ(ai->StateTime(), 1.0f);
    // Half a second of reloading is simulated by moving the clock from 1.0 to 1.5.
    ai->SetStateForTest(S::reloadInCover, 1.5f);
    ai->setState(S::hideInCover, ai->Situation());
    // The time carries over into hiding. At 1.5 s the default wait of 1.2 s is already over, so
    // the next peek need not wait again.
    EXPECT_FLOAT_EQ(ai->StateTime(), 1.5f);
    // Neither the reload nor the return to hiding counted a peek or lost one.
    EXPECT_EQ(ai->Situation().BurstCount, 1);
    // Approaching gives up the cover cycle, so the count starts over.
    ai->setState(S::approach, ai->Situation());
    EXPECT_EQ(ai->Situation().BurstCount, 0);
}

}  // namespace
}  // namespace game
