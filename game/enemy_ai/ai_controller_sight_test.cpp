// Sensing in a small yard: the assessment's thresholds, sight past corners and triggers, friendly
// fire, and the view cone's rounding at dead ahead.

#include <gtest/gtest.h>

#include <cmath>

#include "engine/physics/box_collider.h"
#include "game/enemy_ai/test_support/armed_scene.h"
#include "kit/character/character_registry.h"

namespace game {
namespace {

using engine::Vector3;

class Sight : public ::testing::Test {
protected:
    Sight() {
        hero = yard.AddHero({0, 0, 10}, 180);
        me = yard.AddGunman({0, 0, 0});
        yard.Settle();
        me->SetEnemyForTest(hero->GetObject());
    }
    void TearDown() override { EXPECT_EQ(yard.World.ComponentFaults(), 0); }
    test::ArmedScene yard;
    kit::CharacterMotor* hero = nullptr;
    AIController* me = nullptr;
};

// A direction at `degrees` from forward (+z) in the ground plane.
Vector3 At(float degrees, float distance) {
    const float r = degrees * engine::kDeg2Rad;
    return {std::sin(r) * distance, 0, std::cos(r) * distance};
}

TEST_F(Sight, TargetCoverIsGoodByDistanceAngleAndFriends) {
    struct Case {
        const char* what;
        float enemyDistance, enemyAngle;  // from the spot on the cover, off the cover's facing
        bool tall;
        bool friendNear;                  // a friend 5 m away whose target is friendOffset from the spot
        float friendOffset;
        float friendAway;                 // how far the friend stands from us
        bool good;
    };
    const Case cases[] = {
        {"5.9 m from the opponent", 5.9f, 0, false, false, 0, 0, false},
        {"6 m from the opponent", 6.0f, 0, false, false, 0, 0, true},
        {"low cover 61 deg off", 10, 61, false, false, 0, 0, false},
        {"low cover 59 deg off", 10, 59, false, false, 0, 0, true},
        {"tall cover 41 deg off", 10, 41, true, false, 0, 0, false},
        {"tall cover 40 deg off", 10, 39.99f, true, false, 0, 0, true},
        {"friend's target 4 m away", 10, 0, false, true, 4.0f, 5, false},
        {"friend's target 4.01 m away", 10, 0, false, true, 4.01f, 5, true},
        {"friend 13 m away is ignored", 10, 0, false, true, 1.0f, 13, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Vector3 spot{2, 0, -16};
        kit::Cover* cover = yard.AddCover(spot + Vector3{0, 0, 0.7f}, {2, c.tall ? 2.4f : 1.0f, 0.6f});
        me->GetTransform().SetPosition(spot);
        hero->GetTransform().SetPosition(spot + At(c.enemyAngle, c.enemyDistance));
        AIController* mate = nullptr;
        if (c.friendNear) {
            mate = yard.AddGunman(spot + Vector3{-c.friendAway, 0, 0}, 0, "Mate");
            AISituation theirs;
            theirs.TargetPosition = spot + Vector3{c.friendOffset, 0, 0};
            mate->SetSituationForTest(theirs);
        }
        yard.Settle();
        AISituation s;
        s.TargetCover = cover;
        s.TargetPosition = spot;
        EXPECT_EQ(me->updateSituation(s).IsTargetCoverGood, c.good);
        if (mate) yard.World.Destroy(mate->GetObject());
        yard.World.Destroy(cover->GetObject());
        yard.World.Tick(test::StreetYard::kFrame);
    }
}

TEST_F(Sight, RaysFromEyeToEye) {
    // Open ground: seen; beyond the distance: not, without a cast.
    const long before = me->SightCasts();
    EXPECT_FALSE(me->isInSight(hero->GetObject(), 9.0f));
    EXPECT_EQ(me->SightCasts(), before) << "too far: no ray cast";
    EXPECT_TRUE(me->isInSight(hero->GetObject(), 20.0f));

    // A wall in between hides him; a trigger volume in front of the wall shows him (first hit only).
    engine::Object* wall = yard.AddBox({0, 1.5f, 5}, {4, 3, 0.4f});
    yard.Settle();
    EXPECT_FALSE(me->isInSight(hero->GetObject(), 20.0f));
    engine::Object* trigger = yard.AddBox({0, 1.5f, 3}, {4, 3, 0.4f});
    trigger->GetComponent<engine::BoxCollider>()->IsTrigger = true;
    yard.Settle();
    EXPECT_TRUE(me->isInSight(hero->GetObject(), 20.0f));
    yard.World.Destroy(trigger);
    yard.World.Destroy(wall);
    yard.World.Tick(test::StreetYard::kFrame);

    // Eyes at one point: nothing can stand between them, and no ray is cast with no direction.
    const long casts = me->SightCasts();
    EXPECT_TRUE(me->isInSight(hero->GetTransform().Position(), hero->GetTransform().Position(), hero->GetObject(), 5));
    EXPECT_EQ(me->SightCasts(), casts);
}

TEST_F(Sight, OpponentDeadAheadIsInsideTheCone) {
    // Rounding can make the dot of the facing and a direction straight ahead exceed 1.
    for (float yaw : {0.0f, 33.3f, 90.0f, 137.0f, 271.3f}) {
        me->GetTransform().SetRotation(engine::Quaternion::Euler(0, yaw, 0));
        const Vector3 ahead = me->GetTransform().Position() + me->GetTransform().Forward() * 7.3f;
        EXPECT_TRUE(me->isInViewCone(ahead)) << yaw;
        EXPECT_FALSE(me->isInViewCone(me->GetTransform().Position() - me->GetTransform().Forward() * 7.3f)) << yaw;
    }
}

TEST_F(Sight, SegmentDistanceAndDegenerateSegment) {
    EXPECT_FLOAT_EQ(AIController::distanceToSegment({1, 0, 1}, {0, 0, 0}, {0, 0, 0}), std::sqrt(2.0f));
    EXPECT_FLOAT_EQ(AIController::distanceToSegment({1, 0, 5}, {0, 0, 0}, {0, 0, 2}), std::sqrt(10.0f));
    EXPECT_FLOAT_EQ(AIController::distanceToSegment({3, 0, 1}, {0, 0, 0}, {0, 0, 2}), 3.0f);
}

TEST_F(Sight, FriendlyFireIsAFriendOnTheGunsLine) {
    // The gun's ray towards the fire target meets a friend: possible friendly fire; the hero or a
    // wall: none.
    AIController* mate = yard.AddGunman({0, 0, 4}, 0, "Mate");
    yard.Settle();
    auto* motor = me->GetComponent<kit::CharacterMotor>();
    motor->InputWeapon(1);
    yard.Run(0.5f);
    me->SetAwareForTest(true);
    me->aimAndFire(*hero->GetObject(), hero, *motor, true);
    EXPECT_TRUE(me->isPossibleFriendlyFire());
    yard.World.Destroy(mate->GetObject());
    yard.World.Tick(test::StreetYard::kFrame);
    yard.Settle();
    me->aimAndFire(*hero->GetObject(), hero, *motor, true);
    EXPECT_FALSE(me->isPossibleFriendlyFire());
}

}  // namespace
}  // namespace game
