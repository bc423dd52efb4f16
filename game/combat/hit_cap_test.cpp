// Hit capsules: one contact per arming, impact effect and sound, and the contact order: damage
// first (the fighters' health winning over the kit's), fright for kit-health pedestrians, then
// the reaction, which a killing blow no longer shows.

#include "game/combat/hit_cap.h"

#include <gtest/gtest.h>

#include "engine/log/log.h"
#include "engine/navigation/nav_mesh_agent.h"
#include "game/combat/health_manager.h"
#include "game/combat/test_support/melee_test_scene.h"
#include "game/level/objectives_handler.h"
#include "game/npc/ai_character_control.h"
#include "game/npc/ai_character_control_non_ped_fighter.h"
#include "kit/character/character_health.h"

using namespace engine;
using namespace game;
using namespace game::testing;

namespace {

// Notes the messages and reactions a victim receives, in order.
class Journal : public Component {
    TETHER_COMPONENT(Journal)
public:
    std::vector<std::string> Lines;
    void OnDeath() { Lines.push_back("OnDeath"); }
    // Lists OnDeath by name, so that the message sent on death finds this component.
    static void DescribeMethods(MethodTable& t) { t.Add("OnDeath", &Journal::OnDeath); }
};

// A hero whose right hand carries a capsule of 10 damage, with a victim standing 1 in front of
// him. The victim starts without health, AI or reactions; each test adds what it needs before it
// strikes.
class HitCapTest : public MeleeTest {
protected:
    HitCapTest() {
        hero = Body("Hero", {0, 0, 0});
        cap = Capsule(hero, "Right Hand", 10);
        // Added before the first frame, because HitCap::Start replaces source with whatever audio
        // source it finds on this object.
        cap->GetObject()->AddComponent<AudioSource>();
        cap->HitSound = {"punch"};
        Object* spark = world.CreateObject("Spark");
        // Starts as a child of the capsule, so a test can see that HitCap::Start detaches it.
        spark->GetTransform().SetParent(&cap->GetTransform(), false);
        auto* effect = spark->AddComponent<ParticleEffect>();
        effect->PlayOnAwake = false;
        effect->Stop();  // it was enabled, and so played, as it was added
        cap->HitEffect = effect;
        victim = Body("Thug", {0, 0, 1.0f});
    }
    // Arms the capsule for a right jab and gives physics a few steps to report the contact.
    void Strike() {
        // The kind is set before the collider is enabled, since OnTriggerEnter reads it at the
        // moment of contact. In play the fighter's hit machine does this.
        cap->Reaction = HitType::RightJab;
        cap->GetComponent<Collider>()->SetEnabled(true);
        Frames(3);
    }
    // The default reaction and the jab's use different states, so finding "Face Right" shows that
    // the kind was matched and the default was not used. Zero durations leave no blend to wait
    // for.
    ReactionController* Reactions(Object* o) {
        if (!o->GetComponent<Animator>()) Animate(o);
        auto* r = o->AddComponent<ReactionController>();
        r->ReactionLayer = kReactionLayer;
        r->Default.State = "Flinch";
        r->Default.TransDuration = 0;
        Reaction jab;
        jab.Type = HitType::RightJab;
        jab.State = "Face Right";
        jab.TransDuration = 0;
        r->AllReactions = {jab};
        return r;
    }
    // Only the configured amount is set here; callers run a frame before they strike, so that the
    // component has started.
    HealthManager* FighterHealth(Object* o, float health) {
        auto* h = o->AddComponent<HealthManager>();
        h->Health = health;
        return h;
    }
    // A pedestrian's AI with an agent of its own, held still (its wandering is not under test).
    AICharacterControl* Pedestrian(Object* o) {
        auto* agent = o->AddComponent<NavMeshAgent>();
        agent->Speed = 1.2f;
        auto* ai = o->AddComponent<AICharacterControl>();
        // HitCap calls ScareOff directly, so the fright still reaches a disabled component.
        ai->SetEnabled(false);
        ai->SetAgent(agent);
        return ai;
    }

    Object* hero = nullptr;
    Object* victim = nullptr;
    HitCap* cap = nullptr;
};

TEST_F(HitCapTest, AContactDisarmsShowsTheImpactAndStrikesOncePerArming) {
    // Runs HitCap::Start, which finds the collider, detaches the effect and sets source. The
    // checks below depend on it.
    Frames(1);
    ParticleEffect* effect = cap->HitEffect.Get();
    EXPECT_EQ(effect->GetObject()->Parent(), nullptr) << "the effect no longer follows the fist";
    EXPECT_EQ(cap->source.Get(), cap->GetComponent<AudioSource>());
    EXPECT_EQ(cap->Cap(), cap->GetComponent<Collider>());
    EXPECT_FALSE(effect->IsPlaying());

    auto* health = victim->AddComponent<kit::CharacterHealth>();
    // The detached effect stays where it was, 0.1 behind the fist, so the distance check below
    // passes only if the contact moves it.
    hero->GetTransform().SetPosition({0, 0, 0.1f});  // the fist has moved on since start
    Strike();
    EXPECT_FALSE(cap->GetComponent<Collider>()->Enabled());
    EXPECT_TRUE(effect->IsPlaying());
    EXPECT_LT(Vector3::Distance(effect->GetTransform().Position(), cap->GetTransform().Position()), 1e-4f);
    EXPECT_TRUE(cap->source->IsPlaying());
    EXPECT_EQ(cap->source->Clip, cap->HitSound);
    // Kit health starts at 100 here, so one blow of 10 leaves 90.
    EXPECT_FLOAT_EQ(health->Health(), 90);

    // The fist still overlaps the victim during these frames; only the disabled collider prevents
    // further damage.
    Frames(30);
    EXPECT_FLOAT_EQ(health->Health(), 90) << "a disarmed capsule strikes no more";
    Strike();
    EXPECT_FLOAT_EQ(health->Health(), 80) << "armed again, it strikes again";
}

// HitCap looks for a HealthManager first and turns to the kit's health only without one; the
// fright belongs to that second branch. In the first row the fighter goes from 25 to 15, while the
// kit health stays at 100 and the pedestrian stays calm.
TEST_F(HitCapTest, WhatTheVictimCarriesDecidesWhoIsDamagedAndWhoIsFrightened) {
    struct Case {
        const char* name;
        bool fighterHealth, kitHealth, pedestrianAI, reactions;
        // Compared only when the row has that kind of health; otherwise the 0 is just a filler.
        float expectedFighter, expectedKit;
        bool frightened;
    } cases[] = {
        {"fighter health wins over the kit's", true, true, true, true, 15, 100, false},
        {"kit pedestrian", false, true, true, false, 0, 90, true},
        {"armed enemy: kit health, no pedestrian AI", false, true, false, false, 0, 90, false},
        {"no health at all", false, false, true, true, 0, 0, false},
    };
    // Earlier victims are parked at 50, 100, 150 and 200, so they neither meet the fist nor stand
    // in one another.
    float z = 1.0f;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LogCapture log;
        // Each case gets its own victim in front of the fist, the previous one moved away.
        victim->GetTransform().SetPosition({0, 0, 50 * z});
        z += 1;
        victim = Body("Thug", {0, 0, 1.0f});
        HealthManager* fighter = c.fighterHealth ? FighterHealth(victim, 25) : nullptr;
        auto* kitHealth = c.kitHealth ? victim->AddComponent<kit::CharacterHealth>() : nullptr;
        AICharacterControl* pedestrian = c.pedestrianAI ? Pedestrian(victim) : nullptr;
        ReactionController* reactions = c.reactions ? Reactions(victim) : nullptr;
        Frames(1);
        Strike();

        EXPECT_FALSE(cap->GetComponent<Collider>()->Enabled());
        if (fighter) {
            EXPECT_FLOAT_EQ(fighter->health, c.expectedFighter);
        }
        if (kitHealth) {
            EXPECT_FLOAT_EQ(kitHealth->Health(), c.expectedKit);
        }
        if (pedestrian) {
            EXPECT_EQ(pedestrian->IsScared(), c.frightened);
            // Fright shows in the agent too: its speed goes from the 1.2 set by Pedestrian to 3.5.
            EXPECT_FLOAT_EQ(victim->GetComponent<NavMeshAgent>()->GetSpeed(), c.frightened ? 3.5f : 1.2f);
        }
        if (reactions) {
            EXPECT_TRUE(reactions->Reacting) << "the reaction follows the damage";
            EXPECT_EQ(reactions->Last().State, "Face Right");
        }
        // The line is logged only in the HealthManager branch, so it also tells which branch ran.
        EXPECT_EQ(log.Contains("Col: Thug"), c.fighterHealth);
        Frames(60);
    }
}

TEST_F(HitCapTest, KitCharactersTakeTheDamageTheCapsuleHadAtStart) {
    auto* kitHealth = victim->AddComponent<kit::CharacterHealth>();
    // The capsule has to start before its damage is changed, or the kit's copy would be made from
    // 40 instead of 10.
    Frames(1);
    cap->HitPacket.Damage = 40;
    EXPECT_FLOAT_EQ(cap->CoverHit().Damage, 10);
    Strike();
    EXPECT_FLOAT_EQ(kitHealth->Health(), 90);

    Object* fighter = Body("Fighter", {0, 0, 1.0f});
    // Takes the first victim out of reach, so that the next contact is with the fighter.
    victim->GetTransform().SetPosition({0, 0, 40});
    HealthManager* health = FighterHealth(fighter, 100);
    Frames(1);
    Strike();
    EXPECT_FLOAT_EQ(health->health, 60) << "fighters take the record as it is now";
}

TEST_F(HitCapTest, AKillingBlowReachesOnDeathFirstAndShowsNoReaction) {
    ObjectivesHandler* objectives = world.CreateObject("Level")->AddComponent<ObjectivesHandler>();
    Mission mission;
    mission.Objectives.resize(2);
    // Two associated objects in the first objective are what make the enemy count start at 2.
    mission.Objectives[0].AssociatedObjects.resize(2);
    objectives->AllMissions = {mission};
    objectives->InitObjective(0);
    ASSERT_EQ(objectives->Enemies(), 2);

    // Equal to the capsule's damage, so the blow brings health to exactly 0, which must already
    // count as dead.
    HealthManager* health = FighterHealth(victim, 10);
    auto* journal = victim->AddComponent<Journal>();
    ReactionController* reactions = Reactions(victim);
    victim->AddComponent<AICharacterControl_NonPedFighter>()->SetEnabled(false);
    Frames(1);
    Strike();

    EXPECT_LE(health->health, 0);
    EXPECT_EQ(journal->Lines, std::vector<std::string>{"OnDeath"});
    EXPECT_EQ(objectives->Enemies(), 1) << "the fighter's death counts";
    // Looked up again because the pointer kept in reactions may no longer be valid after the
    // controller has removed itself.
    EXPECT_EQ(victim->GetComponent<ReactionController>(), nullptr) << "the controller removed itself";
    Animator* animator = victim->GetComponent<Animator>();
    EXPECT_TRUE(animator->GetCurrentAnimatorStateInfo(kReactionLayer).IsName("None"));
    EXPECT_FALSE(animator->IsInTransition(kReactionLayer)) << "no hit reaction on the killing blow";
    // HitCap does not hold a killed victim's animator, so the fall is not delayed by the hit-stop.
    EXPECT_TRUE(animator->GetCurrentAnimatorStateInfo(0).IsName("Die"));
    (void)reactions;
}

}  // namespace
