// Hit reactions: the choice per kind of blow, the watch that ends a reaction past 0.95 of its
// state, and the death with its steps and the kill count.

#include "game/combat/reaction_controller.h"

#include <gtest/gtest.h>

#include "engine/navigation/nav_mesh_agent.h"
#include "game/combat/test_support/melee_test_scene.h"
#include "game/level/objectives_handler.h"
#include "game/npc/ai_character_control_non_ped_fighter.h"

using namespace engine;
using namespace game;
using namespace game::testing;

namespace {

Reaction ReactionEntry(HitType type, const char* state, ParticleEffect* particle = nullptr) {
    Reaction r;
    r.Name = state;
    r.Type = type;
    r.State = state;
    // No cross-fade: the state is current right after React, so tests can check it without waiting
    // a frame.
    r.TransDuration = 0;
    r.HitParticle = particle;
    return r;
}

// Builds fighters whose table covers four kinds of blow; LeftKick and ElectricShock have no entry
// and so must fall back to Default.
class ReactionTest : public MeleeTest {
protected:
    ParticleEffect* Particle(const char* name) {
        Object* o = world.CreateObject(name);
        auto* p = o->AddComponent<ParticleEffect>();
        // With this off, a playing effect can only have been started by the reaction.
        p->PlayOnAwake = false;
        o->SetActive(false);
        return p;
    }
    ReactionController* Fighter(const char* name) {
        Object* o = Body(name, {0, 0, 0});
        // Points to the animator of the fighter built last, which ReactionState reads.
        animator = Animate(o);
        o->AddComponent<AudioSource>();
        auto* r = o->AddComponent<ReactionController>();
        r->ReactionLayer = kReactionLayer;
        // Default is given an effect on purpose, so a test can show that it stays hidden.
        r->Default = ReactionEntry(HitType::None, "Flinch", defaultParticle);
        // RightKick has two entries, "Stomach" before "Side", to show that the order decides.
        r->AllReactions = {ReactionEntry(HitType::RightJab, "Face Right", jabParticle), ReactionEntry(HitType::LeftJab, "Face Left"),
                           ReactionEntry(HitType::RightKick, "Stomach"), ReactionEntry(HitType::RightKick, "Side"),
                           ReactionEntry(HitType::FireBall, "Burned")};
        r->AllReactions[0].Clip = {"grunt_1"};
        return r;
    }
    AnimatorStateInfo ReactionState() const { return animator->GetCurrentAnimatorStateInfo(kReactionLayer); }

    // The world belongs to the base class, so it already exists when these initialisers create
    // objects in it.
    ParticleEffect* jabParticle = Particle("Jab Sparks");
    ParticleEffect* defaultParticle = Particle("Default Sparks");
    Animator* animator = nullptr;
};

TEST_F(ReactionTest, EachKindPlaysTheFirstMatchingEntryOrTheDefault) {
    const Vector3 point{0.2f, 1.4f, 0.5f};
    struct Case {
        HitType kind;
        const char* state;
        bool particle;
    } cases[] = {
        {HitType::RightJab, "Face Right", true}, {HitType::LeftJab, "Face Left", false},
        {HitType::RightKick, "Stomach", false},  {HitType::LeftKick, "Flinch", false},
        {HitType::FireBall, "Burned", false},    {HitType::ElectricShock, "Flinch", false},
        {HitType::None, "Flinch", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.state);
        ReactionController* r = Fighter("Fighter");
        // The RightJab case leaves the effect's object active; hiding it again keeps the later
        // cases independent.
        jabParticle->GetObject()->SetActive(false);
        Frames(1);
        EXPECT_FALSE(r->Reacting);
        r->React(c.kind, point);
        EXPECT_TRUE(r->Reacting);
        EXPECT_EQ(r->Last().State, c.state);
        EXPECT_TRUE(ReactionState().IsName(c.state));
        EXPECT_EQ(jabParticle->GetObject()->ActiveSelf(), c.particle);
        // The kinds without an entry end in React(), which has no hit point to pass on, though the
        // call above gave one.
        EXPECT_FALSE(defaultParticle->GetObject()->ActiveSelf()) << "the default shows no hit-point effect";
        if (c.particle) {
            EXPECT_TRUE(jabParticle->IsPlaying());
            EXPECT_LT(Vector3::Distance(jabParticle->GetTransform().Position(), point), 1e-5f);
        }
        // A new fighter is built for each case; the frame that follows carries out the removal.
        world.Destroy(r->GetObject());
        Frames(1);
    }
}

TEST_F(ReactionTest, MembersWithoutAHitPointShowNoEffect) {
    ReactionController* r = Fighter("Fighter");
    Frames(1);
    r->React(HitType::RightJab);
    EXPECT_EQ(r->Last().State, "Face Right");
    EXPECT_FALSE(jabParticle->GetObject()->ActiveSelf());
    // A reaction passed in directly is played as it is, with no search of the table.
    r->React(ReactionEntry(HitType::None, "Side"));
    EXPECT_EQ(r->Last().State, "Side");
    EXPECT_TRUE(ReactionState().IsName("Side"));
    r->React();
    EXPECT_EQ(r->Last().State, "Flinch");
    r->GetObject()->SendMessage("React", HitType::LeftJab);
    EXPECT_EQ(r->Last().State, "Face Left");
    // The missing argument becomes kind None. The table has no entry of that kind, so the search
    // fails and Default plays.
    r->GetObject()->SendMessage("React");
    EXPECT_EQ(r->Last().State, "Flinch") << "by name without a kind: the default";

    // Without an animator the sound and bookkeeping still happen, but nothing is "reacting".
    world.Destroy(animator);
    Frames(1);
    // The reactions above left the flag true. It is cleared by hand so that the next call would
    // show if it set it.
    r->Reacting = false;
    r->React(HitType::LeftJab);
    EXPECT_FALSE(r->Reacting);
    EXPECT_EQ(r->Last().State, "Face Left");
}

TEST_F(ReactionTest, TheWatchEndsTheLastReactionStrictlyPast095) {
    ReactionController* r = Fighter("Fighter");
    Frames(1);
    r->React(HitType::RightJab);
    // The second call overwrites LastReaction with "Face Left", so that state alone can end the
    // watch.
    r->React(HitType::LeftJab);  // replaces the first; the watch follows the new one
    // 0.99 is past the limit, but the state's name is not the one in LastReaction.
    animator->Play("Face Right", kReactionLayer, 0.99f);
    Frames(2);
    EXPECT_TRUE(r->Reacting) << "another state past 0.95 is not the last reaction's";

    animator->Play("Face Left", kReactionLayer, 0.95f);
    Frames(1);
    EXPECT_TRUE(r->Reacting) << "exactly 0.95 does not end it";
    // The frame before judged exactly 0.95 and only then moved the animation on; this one sees a
    // value past the limit.
    Frames(1);
    EXPECT_FALSE(r->Reacting);

    // A cross-fade that has not made the state current yet changes nothing.
    r->Default.TransDuration = 0.5f;
    // "Flinch" is now what the watch waits for, but five frames into the fade it is not yet the
    // current state.
    r->React();
    Frames(5);
    EXPECT_TRUE(animator->IsInTransition(kReactionLayer));
    EXPECT_TRUE(r->Reacting);
}

// Adds a mission whose first objective has two objects, which gives two enemies to kill; a counted
// death lowers Enemies() by one. The second objective is there for the mission to move on to.
class DeathTest : public ReactionTest {
protected:
    DeathTest() {
        objectives = world.CreateObject("Level")->AddComponent<ObjectivesHandler>();
        Mission mission;
        mission.Objectives.resize(2);
        mission.Objectives[0].AssociatedObjects.resize(2);
        objectives->AllMissions = {mission};
        objectives->InitObjective(0);
    }
    ObjectivesHandler* objectives = nullptr;
};

TEST_F(DeathTest, OnDeathStripsTheFighterOnceAndRemovesItself) {
    ReactionController* r = Fighter("Fighter");
    Object* o = r->GetObject();
    // Starts as a moving body, so that the switch to kinematic can be seen.
    o->GetComponent<Rigidbody>()->IsKinematic = false;
    o->AddComponent<PlayerFightingMech>();
    o->AddComponent<NavMeshAgent>();
    // Disabled so that its own frame routine stays out of the test; OnDeath finds and removes it
    // all the same.
    o->AddComponent<AICharacterControl_NonPedFighter>()->SetEnabled(false);
    Frames(1);
    r->SetEnabled(false);  // frozen by a web: messages still reach it

    o->SendMessage("OnDeath");
    EXPECT_TRUE(r->IsDead());
    EXPECT_TRUE(o->GetComponent<Rigidbody>()->IsKinematicNow());
    EXPECT_FALSE(o->GetComponent<Collider>()->Enabled());
    EXPECT_EQ(objectives->Enemies(), 1);
    o->SendMessage("OnDeath");
    // The AI component is still on the object at this point, so it is the isdead flag that
    // prevents a second count.
    EXPECT_EQ(objectives->Enemies(), 1) << "a second OnDeath does nothing";
    r->React(HitType::RightJab, {0, 1, 0});
    EXPECT_FALSE(jabParticle->GetObject()->ActiveSelf()) << "the dead do not react";
    EXPECT_NE(o->GetComponent<PlayerFightingMech>(), nullptr) << "removals wait for the end of the frame";

    Frames(1);
    EXPECT_EQ(o->GetComponent<PlayerFightingMech>(), nullptr);
    EXPECT_EQ(o->GetComponent<AICharacterControl_NonPedFighter>(), nullptr);
    EXPECT_EQ(o->GetComponent<NavMeshAgent>(), nullptr);
    EXPECT_EQ(o->GetComponent<ReactionController>(), nullptr);
    // The body is made kinematic and kept, unlike the four components checked above.
    EXPECT_NE(o->GetComponent<Rigidbody>(), nullptr);
    EXPECT_TRUE(animator->GetCurrentAnimatorStateInfo(0).IsName("Die")) << "the Die trigger was set";
}

TEST_F(DeathTest, OnlyFightersThatAreNotPoliceCount) {
    struct Case {
        const char* name;
        bool fighterAI, police;
        int enemiesLeft;
    } cases[] = {
        {"fighter", true, false, 1},
        {"police fighter", true, true, 2},
        {"pedestrian fighter (no fighter AI)", false, false, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Sets the count back to 2, since the first case has used up one enemy.
        objectives->InitObjective(0);
        ReactionController* r = Fighter(c.name);
        r->IsPolice = c.police;
        if (c.fighterAI) r->GetObject()->AddComponent<AICharacterControl_NonPedFighter>()->SetEnabled(false);
        Frames(1);
        r->GetObject()->SendMessage("OnDeath");
        EXPECT_EQ(objectives->Enemies(), c.enemiesLeft);
        Frames(1);
    }
}

TEST_F(DeathTest, TheLastEnemyOfAKillObjectiveMovesTheMissionOnInTheSameCall) {
    // Takes the count from 2 to 1, so the death below is the last one needed.
    objectives->EnemyKilled();
    ReactionController* r = Fighter("Fighter");
    r->GetObject()->AddComponent<AICharacterControl_NonPedFighter>()->SetEnabled(false);
    Frames(1);
    ASSERT_EQ(objectives->CurrentObjective(), 0);
    r->OnDeath();
    // No frame has passed since OnDeath: the kill is reported inside that call, and so the
    // objective changes there too.
    EXPECT_EQ(objectives->CurrentObjective(), 1);
}

TEST_F(DeathTest, ADeathWithoutTheOptionalPartsStillCompletes) {
    Object* o = world.CreateObject("Bare");
    auto* r = o->AddComponent<ReactionController>();
    Frames(1);
    // This object has no animator, body, collider, melee, AI or agent. OnDeath looks for each part
    // and skips what it does not find, but still removes the controller.
    o->SendMessage("OnDeath");
    EXPECT_TRUE(r->IsDead());
    Frames(1);
    EXPECT_EQ(o->GetComponent<ReactionController>(), nullptr);
    // Without the fighter AI the death is not reported, so both enemies remain.
    EXPECT_EQ(objectives->Enemies(), 2);
}

}  // namespace
