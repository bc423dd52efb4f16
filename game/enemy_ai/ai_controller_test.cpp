// The frame driver: the reaction delay, word from friends and hits, the choice of the opponent,
// steering, and what content may not leave out.

#include <gtest/gtest.h>

#include "engine/core/reflection.h"
#include "engine/navigation/nav_mesh_agent.h"
#include "engine/navigation/navigation.h"
#include "engine/physics/collider.h"
#include "game/enemy_ai/test_support/armed_scene.h"
#include "kit/character/character_health.h"
#include "kit/character/character_side.h"

namespace game {
namespace {

using engine::Vector3;

class Driver : public ::testing::Test {
protected:
    void TearDown() override { EXPECT_EQ(yard.World.ComponentFaults(), 0); }
    void Frame() { yard.Frame(); }
    test::ArmedScene yard;
};

TEST_F(Driver, ReactionDelayThenAwareForGood) {
    // Behind the gunman, 5 m away and standing: noticed; the weapon stays down for the reaction time.
    kit::CharacterMotor* hero = yard.AddHero({0, 0, -5});
    AIController* ai = yard.AddGunman({0, 0, 0});
    Frame();
    EXPECT_FALSE(ai->IsAware());
    EXPECT_TRUE(ai->IsGettingAware()) << "noticed this frame";
    EXPECT_EQ(ai->State(), AIState::none) << "no plan during the delay";
    // Out of sight at once: still aware for good once the delay has run.
    hero->GetTransform().SetPosition({0, 0, -15});
    yard.Run(0.2f);
    EXPECT_FALSE(ai->IsAware());
    yard.Run(0.2f);
    EXPECT_TRUE(ai->IsAware());
    EXPECT_FALSE(ai->IsGettingAware());
    yard.Run(0.5f);
    EXPECT_TRUE(ai->IsAware());
    EXPECT_NE(ai->State(), AIState::none);
}

TEST_F(Driver, SightAnswersLastOnlyTheirOwnFrame) {
    // A ray asked again within a frame is not cast again; a wall raised or taken down between two
    // frames must still change what the next frame sees.
    kit::CharacterMotor* hero = yard.AddHero({0, 0, 12}, 180);
    AIController* ai = yard.AddGunman({0, 0, 0});
    yard.Settle();
    ai->SetEnemyForTest(hero->GetObject());
    ai->SetAwareForTest(true);
    yard.Run(0.3f);
    ASSERT_NE(ai->State(), AIState::none);
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        Frame();
        EXPECT_TRUE(ai->Situation().CanSeeFromTargetPosition) << "open ground";
        engine::Object* wall = yard.AddBox({0, 1.5f, 6}, {6, 3, 0.4f});
        yard.Settle();
        Frame();
        EXPECT_FALSE(ai->Situation().CanSeeFromTargetPosition) << "the wall raised since the last frame";
        yard.World.Destroy(wall);
        Frame();
        Frame();
        EXPECT_TRUE(ai->Situation().CanSeeFromTargetPosition) << "the wall gone";
    }
}

TEST_F(Driver, CrouchingHeroBehindIsNotNoticed) {
    kit::CharacterMotor* hero = yard.AddHero({0, 0, -5});
    auto crouch = [&](int frames) {
        for (int i = 0; i < frames; ++i) {
            hero->InputCrouch();
            Frame();
        }
    };
    crouch(5);
    ASSERT_TRUE(hero->IsCrouching());
    AIController* ai = yard.AddGunman({0, 0, 0});
    crouch(30);
    EXPECT_FALSE(ai->IsAware());
    EXPECT_FALSE(ai->IsGettingAware());
}

TEST_F(Driver, WordFromFriendsAndHits) {
    struct Case {
        const char* what;
        float friendDistance;
        bool aware;
    };
    for (const Case& c : {Case{"friend 11 m away", 11, true}, Case{"friend 13 m away, behind", 13, false}}) {
        SCOPED_TRACE(c.what);
        test::ArmedScene y;
        y.AddHero({18, 0, -18});
        AIController* aware = y.AddGunman({0, 0, -c.friendDistance / 2}, 0, "Aware");
        AIController* ai = y.AddGunman({0, 0, c.friendDistance / 2}, 0, "Me");
        aware->OnActiveAsPolice();
        y.Frame();
        EXPECT_EQ(ai->IsAware(), c.aware);
        EXPECT_FALSE(ai->IsGettingAware()) << "word from friends needs no reaction delay";
    }
    // A hit makes the struck one and its friends within the communication distance aware.
    yard.AddHero({15, 0, 15});
    AIController* struck = yard.AddGunman({0, 0, 0}, 0, "Struck");
    AIController* near = yard.AddGunman({0, 0, -11}, 0, "Near");
    AIController* far = yard.AddGunman({0, 0, 13}, 0, "Far");
    yard.Settle();
    struck->OnHit();
    EXPECT_TRUE(struck->IsAware());
    EXPECT_TRUE(near->IsAware());
    EXPECT_FALSE(far->IsAware());
}

TEST_F(Driver, HitsReachTheControllerOnceInBothGunModes) {
    for (bool byMessage : {false, true}) {
        SCOPED_TRACE(byMessage ? "by message" : "by direct calls");
        test::ArmedScene y;
        AIController* ai = y.AddGunman({0, 0, 0}, 0, "Target");
        y.AddHero({30, 0, 30});
        y.Settle();
        kit::HitRecord hit;
        hit.Damage = 10;
        kit::Gun::ReportHit(*ai->GetObject(), hit, byMessage);
        EXPECT_TRUE(ai->IsAware());
        EXPECT_EQ(ai->HitsTaken(), 1);
        EXPECT_FLOAT_EQ(ai->GetComponent<kit::CharacterHealth>()->Health(), 90) << "one hit, one damage";
    }
}

TEST_F(Driver, OpponentIsAMotorCarrierAndStaysChosen) {
    // An object with only a side is listed by the registry but cannot be fought.
    engine::Object* post = yard.World.CreateObject("Post");
    post->AddComponent<kit::CharacterSide>()->HasSide = false;
    kit::CharacterMotor* hero = yard.AddHero({0, 0, 8});
    AIController* ai = yard.AddGunman({0, 0, 0});
    Frame();
    EXPECT_EQ(ai->Enemy(), hero->GetObject());
    // Once he is destroyed he counts as dead: the gunman idles and does not choose again.
    yard.AddHero({0, 0, 12});
    yard.World.Destroy(hero->GetObject());
    yard.Run(0.5f);
    EXPECT_EQ(ai->Enemy(), nullptr);
}

TEST_F(Driver, DeadGunmanReportsNoneAndStopsBlocking) {
    yard.AddHero({0, 0, 8});
    AIController* ai = yard.AddGunman({0, 0, 0});
    yard.Run(1.0f);
    ai->GetComponent<kit::CharacterHealth>()->Kill();
    yard.Run(0.2f);
    EXPECT_EQ(ai->State(), AIState::none);
    EXPECT_FALSE(ai->GetComponent<engine::NavMeshAgent>()->Enabled());
    for (engine::Collider* c : ai->GetObject()->GetComponents<engine::Collider>()) EXPECT_FALSE(c->Enabled());
}

TEST_F(Driver, GunmanWalksToACoverFacingTheHero) {
    kit::Cover* cover = yard.AddCover({-6, 0, 2}, {3, 1, 0.6f});
    kit::CharacterMotor* hero = yard.AddHero({-6, 0, 14}, 180);
    AIController* ai = yard.AddGunman({2, 0, -4});
    ai->OnActiveAsPolice();
    yard.RebuildNavigation();
    yard.Run(6.0f);
    EXPECT_EQ(ai->GetComponent<kit::CharacterMotor>()->CurrentCover(), cover) << AIStateName(ai->State());
    EXPECT_NE(ai->State(), AIState::takeCover);
    ASSERT_GE(ai->StateHistory().size(), 2u);
    EXPECT_EQ(ai->StateHistory()[0], AIState::takeCover);
    EXPECT_TRUE(ai->IsAware());
    (void)hero;
}

// The cover stands on the road, off the gunman's areas: his path ends at the sidewalk's edge, more
// than 1 m short of the stand line, where the agent has arrived. He walks the rest straight.
TEST_F(Driver, GunmanReachesACoverOffHisAreasByWalkingTheRestStraight) {
    kit::Cover* cover = yard.AddCover({2.5f, 0, 2}, {2, 1, 0.6f});
    yard.AddHero({2.5f, 0, 14}, 180);
    AIController* ai = yard.AddGunman({-6, 0, -2});
    ai->GetComponent<engine::NavMeshAgent>()->SetAreaMask(1 << engine::Navigation::GetAreaFromName(yard.World, "Ped"));
    ai->OnActiveAsPolice();
    yard.RebuildNavigation();
    yard.Run(8.0f);
    EXPECT_EQ(ai->GetComponent<kit::CharacterMotor>()->CurrentCover(), cover) << AIStateName(ai->State());
    EXPECT_GT(ai->GetTransform().Position().x, 1.4f) << "on the road behind the cover";
}

TEST_F(Driver, ContentMustGiveARadiusWithWidthAndAnAgent) {
    AIController* ai = yard.AddGunman({0, 0, 0});
    EXPECT_NO_THROW(ai->OnValidate());
    ai->Fighting.TargetRadius.MinDistance = 20;
    EXPECT_THROW(ai->OnValidate(), engine::FieldError);
    ai->Fighting.TargetRadius.MinDistance = 3;
    engine::Object* bare = yard.World.CreateObject("Bare");
    EXPECT_THROW(bare->AddComponent<AIController>()->OnValidate(), engine::FieldError);
}

}  // namespace
}  // namespace game
