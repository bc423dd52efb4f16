// The hit machine: two clocks (the hit ends on its animation, the cooldown runs from the start),
// the hero's buttons, the random choices and the faults a content mistake can cause.

#include "game/combat/player_fighting_mech.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

#include "engine/input/input_module.h"
#include "engine/log/log.h"
#include "game/combat/melee_setup.h"
#include "game/combat/test_support/melee_test_scene.h"
#include "kit/character/player_controller.h"

using namespace engine;
using namespace game;
using namespace game::testing;

namespace {

// Stands in for a street fighter's AI: asks for a random hit in every frame and notes each start.
class Striker : public Component {
    TETHER_COMPONENT(Striker)
public:
    // World times at which a hit was seen to begin and to end; the cooldown test measures the gaps
    // between them.
    std::vector<double> Starts;
    std::vector<double> Ends;
    void Update() override {
        auto* mech = GetComponent<PlayerFightingMech>();
        // Fight changes hit, so the old value is needed to tell a start (-1 to a number) from an
        // end (a number to -1).
        const int before = mech->hit;
        // Choosing before Fight in every frame means a start never finds Hit_ at -1, so the two
        // clocks alone set the pace.
        mech->GenerateHit();
        mech->Fight(true);
        if (before < 0 && mech->hit >= 0) Starts.push_back(GetWorld().Time().time);
        if (before >= 0 && mech->hit < 0) Ends.push_back(GetWorld().Time().time);
    }
};

// A fighter with three hits on two capsules: hits 0 and 1 share the right hand, hit 2 has the
// right foot. Tests call Fight themselves, since the mech has no frame routine.
class FightingMechTest : public MeleeTest {
protected:
    FightingMechTest() {
        fighter = Body("Fighter", {0, 0, 0});
        animator = Animate(fighter);
        jab = Capsule(fighter, "Right Hand", 10);
        kick = Capsule(fighter, "Right Foot", 20);
        shock = world.CreateObject("Shock");
        // Hidden at first, so that its becoming active can be put down to the end of a hit.
        shock->SetActive(false);
        mech = fighter->AddComponent<PlayerFightingMech>();
        mech->HitNumber = "HitNumber";
        mech->FightingLayer = kFightingLayer;
        mech->HitDelay = 0.3f;
        mech->ElectricShock = shock;
        mech->HitValues = {Entry(HitType::RightJab, "Jab", jab), Entry(HitType::LeftJab, "Hook", jab),
                           Entry(HitType::RightKick, "Kick", kick)};
        Frames(1);  // starts
    }
    // Frames in which the owner only watches the running hit, as an owner must every frame.
    void Watch(int n) {
        // The world ticks first, so each Fight call judges the animator as that frame left it.
        for (int i = 0; i < n; ++i) {
            Frames(1);
            mech->Fight(false);
        }
    }
    // An enabled collider is what counts as an armed capsule.
    Collider* Armed(HitCap* cap) const { return cap->GetComponent<Collider>(); }
    AnimatorStateInfo Fighting() const { return animator->GetCurrentAnimatorStateInfo(kFightingLayer); }

    Object* fighter = nullptr;
    Object* shock = nullptr;
    Animator* animator = nullptr;
    HitCap* jab = nullptr;
    HitCap* kick = nullptr;
    PlayerFightingMech* mech = nullptr;
};

TEST_F(FightingMechTest, AStartArmsTheCapsuleAndTheHitEndsStrictlyPast074OfItsState) {
    EXPECT_EQ(mech->hit, -1);
    EXPECT_EQ(mech->PendingHit(), 0) << "nothing chosen yet: the first start uses hit 0";
    EXPECT_TRUE(mech->HitAllowed());

    mech->Fight(true);
    EXPECT_EQ(mech->hit, 0);
    EXPECT_EQ(mech->PendingHit(), -1);
    EXPECT_FALSE(mech->HitAllowed());
    EXPECT_TRUE(mech->IsInvoking("AllowHit"));
    EXPECT_TRUE(Armed(jab)->Enabled());
    EXPECT_EQ(jab->Reaction, HitType::RightJab);
    EXPECT_TRUE(Fighting().IsName("Jab"));

    // Play sets the state to exactly the limit without a cross-fade, which tests the strict
    // comparison before any time passes.
    animator->Play("Jab", kFightingLayer, 0.74f);
    mech->Fight(false);
    EXPECT_EQ(mech->hit, 0) << "exactly 0.74 does not end the hit";
    EXPECT_TRUE(Armed(jab)->Enabled());
    // The parameter keeps its earlier value while the hit runs; Fight writes -1 to it when the hit
    // ends.
    EXPECT_EQ(animator->GetInteger("HitNumber"), 7);

    Frames(1);  // the animator moves past 0.74; Fight is only called by the owner
    ASSERT_GT(Fighting().NormalizedTime, 0.74f);
    // The animation is past the limit, yet the hit still counts as running until the owner calls
    // Fight again.
    EXPECT_EQ(mech->hit, 0);
    mech->Fight(false);
    EXPECT_EQ(mech->hit, -1);
    EXPECT_FALSE(Armed(jab)->Enabled());
    EXPECT_EQ(animator->GetInteger("HitNumber"), -1);
    EXPECT_TRUE(mech->FireBallReady());
    EXPECT_TRUE(shock->ActiveSelf()) << "the electric shock object shows at the end of every hit";
}

TEST_F(FightingMechTest, AHitGoesOnWhileAnotherStateIsCurrentOnTheFightingLayer) {
    // The fade is a fraction of the state's length: 0.5 of 0.5 s. The ten frames watched below
    // must fall inside it, which the transition check confirms.
    mech->HitValues[0].TransDuration = 0.5f;  // a cross-fade of 0.25 s into the jab
    mech->Fight(true);
    Watch(10);
    EXPECT_TRUE(animator->IsInTransition(kFightingLayer));
    EXPECT_TRUE(Fighting().IsName("None")) << "the source stays current during the cross-fade";
    EXPECT_EQ(mech->hit, 0);

    // The same state current on another layer does not count.
    mech->FightingLayer = 0;
    Watch(15);  // the jab now stands past 0.74 of its 0.5 s
    EXPECT_EQ(mech->hit, 0) << "a wrong layer: the hit never ends";
    mech->FightingLayer = kFightingLayer;
    // No frame passes in between: the jab was already over on the right layer, so one call is
    // enough to end the hit.
    mech->Fight(false);
    EXPECT_EQ(mech->hit, -1);
}

TEST_F(FightingMechTest, TheCooldownRunsFromTheStartAndTheHitFromItsAnimation) {
    // 0.5 s states pass 0.74 after 0.37 s.
    struct Case {
        float hitDelay;
        // The longer clock decides. With a delay of 0.1 s the animation's 0.37 s is the gap; with
        // 1.0 s the cooldown is.
        double expectedGap;
    } cases[] = {{0.1f, 0.37}, {1.0f, 1.0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.hitDelay);
        mech->HitValues.pop_back();  // punches only: both last 0.5 s
        mech->HitDelay = c.hitDelay;
        auto* striker = fighter->AddComponent<Striker>();
        Frames(150);
        ASSERT_GE(striker->Starts.size(), 2u);
        ASSERT_GE(striker->Ends.size(), 1u);
        EXPECT_LT(striker->Ends[0], striker->Starts[1]);
        // Starts and ends are seen only at frame steps, so each may come a little late; 2.5 frames
        // of slack cover that.
        EXPECT_NEAR(striker->Ends[0] - striker->Starts[0], 0.37, 2.5 * kFrame);
        for (std::size_t i = 1; i < striker->Starts.size(); ++i) {
            const double gap = striker->Starts[i] - striker->Starts[i - 1];
            // The lower bound has no slack: neither clock may let a hit start early.
            EXPECT_GE(gap, c.expectedGap);
            EXPECT_LE(gap, c.expectedGap + 2.5 * kFrame);
        }
        world.Destroy(striker);
        // Puts back the kick removed at the top of the loop, so the next pop_back again leaves the
        // two punches.
        mech->HitValues.push_back(Entry(HitType::RightKick, "Kick", kick));
        // With the striker gone, this lets its last hit end and its cooldown run out, so the next
        // case starts from rest.
        Watch(90);
    }
}

TEST_F(FightingMechTest, AStartWithNothingPendingStillSpendsTheCooldown) {
    mech->HitDelay = 0.5f;
    mech->Fight(true);  // hit 0
    // Has to outlast both the jab (0.37 s) and the 0.5 s cooldown; the two assertions below make
    // sure it did.
    Watch(40);
    ASSERT_EQ(mech->hit, -1);
    ASSERT_TRUE(mech->HitAllowed());

    // The first start set Hit_ to -1 and no choice was made since, so this start takes -1: it
    // spends the cooldown and returns before touching animator or collider.
    mech->Fight(true);  // nothing chosen since the last start
    EXPECT_EQ(mech->hit, -1);
    EXPECT_FALSE(mech->HitAllowed());
    EXPECT_TRUE(mech->IsInvoking("AllowHit"));
    EXPECT_FALSE(Armed(jab)->Enabled());
    Frames(1);
    EXPECT_TRUE(Fighting().IsName("None")) << "no animation starts";

    mech->GenerateHit();
    mech->Fight(true);
    EXPECT_EQ(mech->hit, -1) << "still cooling down";
    // The refused call returned before taking the choice, so the same number serves the start
    // further down.
    EXPECT_GE(mech->PendingHit(), 0);
    // Fight is not called in these frames: the scheduled AllowHit ends the cooldown by itself.
    Frames(30);
    EXPECT_TRUE(mech->HitAllowed());
    mech->Fight(true);
    EXPECT_GE(mech->hit, 0);
}

TEST_F(FightingMechTest, TheCapsuleComponentIsFoundOnceAndAMissingOneOnlyLosesTheKind) {
    EXPECT_FALSE(mech->HitValues[0].AssociatedHitCap);
    // The entry has no capsule yet, so Fight looks for a HitCap on the collider's object and
    // stores it in the table.
    mech->Fight(true);
    EXPECT_EQ(mech->HitValues[0].AssociatedHitCap.Get(), jab);

    // A stored capsule is used as it is, even when the collider's object has another.
    auto* other = Capsule(fighter, "Other", 1);
    mech->HitValues[2].AssociatedHitCap = other;
    Watch(40);
    // A list with one element makes the random choice certain.
    mech->GenerateHit({2});
    mech->Fight(true);
    EXPECT_EQ(mech->hit, 2);
    EXPECT_EQ(other->Reaction, HitType::RightKick);
    // The foot's own capsule was never given a kind, which shows that the stored one was used in
    // its place.
    EXPECT_EQ(kick->Reaction, HitType::None);

    // No HitCap at all: the collider is armed all the same.
    Object* bare = world.CreateObject("Bare");
    bare->GetTransform().SetParent(&fighter->GetTransform(), false);
    auto* collider = bare->AddComponent<SphereCollider>();
    collider->IsTrigger = true;
    // Disabled beforehand, so that finding it enabled later proves that Fight armed it.
    collider->SetEnabled(false);
    mech->HitValues[1] = Entry(HitType::LeftJab, "Hook", nullptr);
    mech->HitValues[1].AssociatedCollider = collider;
    // The kick still running must end and its cooldown pass, or the next Fight(true) could not
    // start hit 1.
    Watch(70);
    mech->GenerateHit({1});
    mech->Fight(true);
    EXPECT_EQ(mech->hit, 1);
    EXPECT_TRUE(collider->Enabled());
    EXPECT_FALSE(mech->HitValues[1].AssociatedHitCap);
}

TEST_F(FightingMechTest, ANumberOutsideTheTableIsDroppedInsteadOfHangingTheFighter) {
    LogCapture log;
    // Leaves entries 0 and 1, so 2 is the first number past the end.
    mech->HitValues.pop_back();
    mech->GenerateHit({2});  // a content mistake: the table has two entries
    mech->Fight(true);
    EXPECT_EQ(mech->hit, -1);
    EXPECT_FALSE(mech->HitAllowed()) << "the cooldown is spent as for a start without a hit";
    EXPECT_TRUE(log.ContainsFragment("hit 2 is not in its table"));
    // Outlasts the fixture's 0.3 s delay. No animation has to end, because the bad number was
    // dropped at once.
    Frames(30);
    mech->GenerateHit({0});
    mech->Fight(true);
    EXPECT_EQ(mech->hit, 0) << "the fighter strikes on with valid numbers";

    mech->HitValues.clear();
    mech->GenerateHit();
    EXPECT_EQ(mech->PendingHit(), -1) << "an empty table has nothing to choose";
}

// Equal counts of numbers, each of them allowed, mean that the whole range was drawn and nothing
// outside it. The slack is 5 % of the 3000 draws, so 150: three choices must come to 1000 each
// within 150, two to 1500 each.
TEST_F(FightingMechTest, RandomChoicesCoverTheirRangeEvenly) {
    struct Case {
        std::vector<int> overrides;
        std::set<int> allowed;
    } cases[] = {{{}, {0, 1, 2}}, {{2, 0}, {0, 2}}, {{1}, {1}}};
    for (const Case& c : cases) {
        std::map<int, int> counts;
        const int draws = 3000;
        for (int i = 0; i < draws; ++i) {
            if (c.overrides.empty()) mech->GenerateHit();
            else mech->GenerateHit(c.overrides);
            ++counts[mech->PendingHit()];
        }
        ASSERT_EQ(counts.size(), c.allowed.size());
        for (auto [number, count] : counts) {
            EXPECT_TRUE(c.allowed.count(number)) << number;
            EXPECT_NEAR(count, draws / static_cast<double>(c.allowed.size()), draws * 0.05) << number;
        }
    }
}

// The hero: the player controller's melee hook reads the buttons and steps the machine.
class HeroInputTest : public FightingMechTest {
protected:
    HeroInputTest() {
        // No bindings are given; the tests press buttons by name through the touch source.
        input = &world.AddSystem<InputModule>(InputBindings{});
        InstallMelee(world);
        fighter->AddComponent<kit::PlayerController>();
    }
    void Frame(bool punch, bool kick) {
        // Taps go in after BeginFrame and before Tick, so that the melee hook reads them as
        // pressed in this same frame.
        input->BeginFrame(kFrame, 0);
        if (punch) input->Input().TapButton(input->TouchSource(), "Punch");
        if (kick) input->Input().TapButton(input->TouchSource(), "kick");
        world.Tick(kFrame);
    }
    InputModule* input = nullptr;
};

TEST_F(HeroInputTest, PunchPicksAJabAndWinsOverKickWhichPicksHitTwo) {
    struct Case {
        bool punch, kick;
        std::set<int> expected;
    } cases[] = {{true, false, {0, 1}}, {true, true, {0, 1}}, {false, true, {2}}};
    for (const Case& c : cases) {
        std::set<int> seen;
        // Forty draws make it practically impossible to miss one of the two jabs: the chance is 2
        // in 2 to the power of 40.
        for (int i = 0; i < 40; ++i) {
            input->BeginFrame(kFrame, 0);
            if (c.punch) input->Input().TapButton(input->TouchSource(), "Punch");
            if (c.kick) input->Input().TapButton(input->TouchSource(), "kick");
            // Called directly, without a tick, so no Fight runs that could take the choice before
            // it is read.
            EXPECT_TRUE(mech->GetInputHit());
            seen.insert(mech->PendingHit());
            input->BeginFrame(kFrame, 0);  // the releases show
        }
        EXPECT_EQ(seen, c.expected);
    }
    input->BeginFrame(kFrame, 0);
    EXPECT_FALSE(mech->GetInputHit());
    // The last case was the kick, so 2 is still pending.
    EXPECT_EQ(mech->PendingHit(), 2) << "no press leaves the pending hit as it was";
}

TEST_F(HeroInputTest, OnlyAPressMadeWhenAHitMayStartBeginsOne) {
    mech->HitDelay = 0.5f;
    Frame(false, true);
    EXPECT_EQ(mech->hit, 2) << "the press starts the kick in its own frame";
    // The hook stores the new choice, but Fight is busy with the running kick and drops the
    // request itself.
    Frame(true, false);  // while the kick runs: chosen, not started
    EXPECT_EQ(mech->hit, 2);
    const int chosen = mech->PendingHit();
    EXPECT_TRUE(chosen == 0 || chosen == 1);

    // Hit_ holds a jab all this time, yet no start follows, because a start needs a press in the
    // frame where it is allowed.
    for (int i = 0; i < 90; ++i) Frame(false, false);
    EXPECT_EQ(mech->hit, -1) << "the kick ended, and the earlier press never starts a hit";
    EXPECT_TRUE(mech->HitAllowed());
    EXPECT_EQ(mech->PendingHit(), chosen);

    // This press chooses afresh, so the jab may differ from the one kept before; either is
    // accepted.
    Frame(true, false);
    EXPECT_TRUE(mech->hit == 0 || mech->hit == 1);
    EXPECT_TRUE(Armed(jab)->Enabled());
}

}  // namespace
