/*
 * Drives a pedestrian that can turn fighter through street scenes built by FighterScene, stepping
 * frame by frame and reading the body, agent, animator, melee component and hero's health after
 * each stage. The first test follows the whole path from strolling, through a blow, to hurting the
 * hero; the others each isolate one rule: waiting for StartFollow, the striking distance, the
 * lethal car speed. Pedestrian() gives the options they share. Every test, and every case in a
 * loop, builds its own scene, so nothing carries over between them.
 */
#include "game/npc/ai_character_control_ped_fighter.h"

#include <gtest/gtest.h>

#include "engine/animation/animator.h"
#include "engine/audio/audio_source.h"
#include "engine/navigation/nav_mesh_agent.h"
#include "engine/navigation/navigation.h"
#include "engine/physics/capsule_collider.h"
#include "engine/physics/ragdoll_skeleton.h"
#include "engine/physics/rigidbody.h"
#include "game/combat/health_manager.h"
#include "game/combat/player_fighting_mech.h"
#include "game/npc/test_support/fighter_scene.h"
#include "game/npc/third_person_character_two.h"
#include "kit/character/character_health.h"

namespace game {
namespace {

using engine::Object;
using engine::Vector3;
using fighter_test::FighterKind;
using fighter_test::FighterOptions;
using fighter_test::FighterScene;
using fighter_test::FlatDistance;

// Speed is set well below kFighterSpeed (1.5 against 3.5 m/s), so the speed check after a blow can
// show the change. WithHealth is on because the first test strikes through HealthManager.
FighterOptions Pedestrian() {
    FighterOptions o;
    o.Kind = FighterKind::Pedestrian;
    o.Speed = 1.5f;
    o.StoppingDistance = 1.2f;
    o.WithHealth = true;
    return o;
}

TEST(PedFighter, WandersThePedAreasUntilStruckThenChasesTheHeroAnywhereAndStrikes) {
    FighterScene scene;
    scene.Hero->GetTransform().SetPosition({12, 0, 0});  // on the road
    Object* ped = scene.AddFighter({-10, 0, 0}, Pedestrian());
    auto* ai = ped->GetComponent<AICharacterControl_PedFighter>();
    auto* agent = ped->GetComponent<engine::NavMeshAgent>();
    auto* animator = ped->GetComponent<engine::Animator>();
    auto* mech = ped->GetComponent<PlayerFightingMech>();

    // A pedestrian: strolls from one random sidewalk point to the next, never engaged.
    float walked = 0;
    Vector3 last = ped->GetTransform().Position();
    for (int i = 0; i < 60 * 8; ++i) {
        scene.Frame();
        const Vector3 p = ped->GetTransform().Position();
        walked += (p - last).Magnitude();
        last = p;
        EXPECT_LT(p.x, 0.3f) << "stays on the sidewalk, frame " << i;
        EXPECT_FALSE(animator->GetBool("Engaged"));
        EXPECT_LT(mech->hit, 0);
    }
    EXPECT_GT(walked, 4.0f);
    // BoundsSize() is negative infinity until measured, so this also proves that the measuring
    // took place.
    EXPECT_GT(ai->BoundsSize(), 40.0f) << "the mesh's box, measured once";
    EXPECT_FALSE(ai->IsAware());
    EXPECT_FLOAT_EQ(scene.HeroHealth->Health(), 1000.0f);

    // Struck: a fighter for good, free of the sidewalk, at fighting pace.
    ped->GetComponent<HealthManager>()->OnHit(HitPacket(5));
    // No frame runs between the blow and these checks: mode, area mask and speed must all have
    // changed inside the OnHit call.
    EXPECT_EQ(ai->PedState, PedStates::Fighter);
    EXPECT_TRUE(ai->IsAware());
    EXPECT_TRUE(ai->seen);
    EXPECT_EQ(agent->AreaMask, engine::Navigation::AllAreas);
    EXPECT_FLOAT_EQ(agent->Speed, AICharacterControl_PedFighter::kFighterSpeed);
    EXPECT_FALSE(agent->isStopped());

    bool struck = false;
    for (int i = 0; i < 60 * 12 && scene.HeroHealth->Health() >= 1000.0f; ++i) {
        scene.Frame();
        // hit is read once a frame and latched, so a strike that has ended by the time the loop
        // stops still counts.
        struck = struck || mech->hit >= 0;
    }
    EXPECT_GT(ped->GetTransform().Position().x, 5.0f) << "followed the hero onto the road";
    EXPECT_LT(FlatDistance(*ped, *scene.Hero), 2.0f);
    EXPECT_TRUE(struck);
    EXPECT_TRUE(animator->GetBool("Engaged"));
    EXPECT_LT(scene.HeroHealth->Health(), 1000.0f);
    EXPECT_EQ(scene.World.ComponentFaults(), 0);
}

TEST(PedFighter, AFighterFromTheStartWaitsForStartFollow) {
    FighterScene scene;
    scene.Hero->GetTransform().SetPosition({-4, 0, 8});
    Object* ped = scene.AddFighter({-12, 0, 8}, Pedestrian());
    auto* ai = ped->GetComponent<AICharacterControl_PedFighter>();
    // Setting only the mode leaves seen false; GotHit would have set both.
    ai->PedState = PedStates::Fighter;
    scene.Run(1.0f);
    const Vector3 at = ped->GetTransform().Position();
    scene.Run(1.0f);
    EXPECT_LT((ped->GetTransform().Position() - at).Magnitude(), 0.2f) << "not seen: it idles";
    ped->SendMessage("StartFollow");
    EXPECT_TRUE(ai->seen);
    // The gap is 8 m and must shrink below 2 m in 3 s, so the body needs over 2 m/s: strolling at
    // 1.5 would not do.
    scene.Run(3.0f);
    EXPECT_LT(FlatDistance(*ped, *scene.Hero), 2.0f);
}

TEST(PedFighter, StrikesFromExactlyItsStoppingDistanceInAStraightLine) {
    struct Case {
        float offset;
        bool strikes;
    };
    // 1.25 and -5 + 1.25 = -3.75 are exact in binary, so the first case sits on the limit itself
    // and shows that it is included; one centimetre more must not strike.
    for (const Case c : {Case{1.25f, true}, Case{1.26f, false}}) {
        SCOPED_TRACE(testing::Message() << "hero " << c.offset << " m away");
        FighterScene scene;
        scene.Hero->GetTransform().SetPosition({-5 + c.offset, 0, 5});
        FighterOptions options = Pedestrian();
        // Pinned down, or the chase would close the extra centimetre and the second case would
        // strike too.
        options.FixedInPlace = true;
        options.WithHealth = false;
        options.StoppingDistance = 1.25f;
        Object* ped = scene.AddFighter({-5, 0, 5}, options);
        // One frame lets Start find the hero before GotHit asks for a chase.
        scene.Frame();
        ped->GetComponent<AICharacterControl_PedFighter>()->GotHit();
        bool struck = false;
        auto* mech = ped->GetComponent<PlayerFightingMech>();
        for (int i = 0; i < 20; ++i) {
            scene.Frame();
            struck = struck || mech->hit >= 0;
        }
        EXPECT_EQ(struck, c.strikes);
    }
}

TEST(PedFighter, ACarFasterThanTenMetresASecondTurnsItIntoARagdollRemovedTenSecondsLater) {
    struct Case {
        float speed;
        bool dies;
    };
    for (const Case c : {Case{10.0f, false}, Case{10.5f, true}}) {
        SCOPED_TRACE(testing::Message() << "car at " << c.speed << " m/s");
        FighterScene scene;
        Object* ped = scene.AddFighter({-10, 0, 0}, Pedestrian());
        engine::Handle<Object> handle(ped);
        // A fighter that has not seen the hero stands still for the car.
        ped->GetComponent<AICharacterControl_PedFighter>()->PedState = PedStates::Fighter;
        auto* skeleton = ped->GetComponentInChildren<engine::RagdollSkeleton>();
        scene.Frame();
        ASSERT_FALSE(skeleton->Enabled()) << "held out of the physics world while alive";
        ASSERT_EQ(skeleton->Native(), nullptr);
        const Vector3 stood = ped->GetTransform().Position();
        scene.AddCar(stood + Vector3{0, 0, -8}, {0, 0, c.speed});
        // At a steady 10 m/s the 8 m take 0.8 s (48 frames), so 90 frames suffice. The loop stops
        // early once the AI component is gone, which is the sign of death here.
        for (int i = 0; i < 90 && ped->GetComponent<AICharacterControl_PedFighter>(); ++i) scene.Frame();
        ASSERT_TRUE(handle);
        EXPECT_EQ(ped->GetComponent<AICharacterControl_PedFighter>() == nullptr, c.dies);
        if (!c.dies) {
            // Without this a car that missed would pass as a survived crash.
            EXPECT_GT((ped->GetTransform().Position() - stood).Magnitude(), 1.0f) << "the car did hit it";
            continue;
        }
        EXPECT_TRUE(ped->GetComponent<engine::Rigidbody>()->IsKinematic);
        EXPECT_TRUE(ped->GetComponent<engine::CapsuleCollider>()->IsTrigger);
        EXPECT_FALSE(ped->GetComponent<engine::Animator>()->Enabled());
        EXPECT_EQ(ped->GetComponent<engine::NavMeshAgent>(), nullptr);
        EXPECT_FALSE(ped->GetComponent<ThirdPersonCharacterTwo>()->Enabled());
        EXPECT_TRUE(skeleton->Enabled());
        EXPECT_TRUE(skeleton->IsRagdoll());
        EXPECT_NE(skeleton->Native(), nullptr);
        const std::string scream = ped->GetComponent<engine::AudioSource>()->Clip.Name;
        EXPECT_TRUE(scream == "scream_1" || scream == "scream_2") << scream;
        EXPECT_EQ(ped->GetComponent<HealthManager>()->health, 100.0f) << "no health is taken";
        // 9.8 s and then 10.1 s after the crash bracket kRagdollRemoveDelay of 10 s.
        scene.Run(9.8f);
        EXPECT_TRUE(handle) << "still lying there";
        scene.Run(0.3f);
        EXPECT_FALSE(handle) << "removed ten seconds after the crash";
    }
}

}  // namespace
}  // namespace game
