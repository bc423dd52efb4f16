/*
 * Builds a car with Health on its root and Its_Hit on two parts, damages it directly or through
 * the kit's reports, and checks what is left behind. The destruction happens inside the hit
 * itself, so the flag, the clones and "OnDeath" can be checked at once. The car disappears only
 * with the next frame, which is why the tests call Frames before looking for it. Clones are found
 * by the names of their templates.
 */
#include "game/combat/health.h"

#include <gtest/gtest.h>

#include <vector>

#include "game/combat/its_hit.h"
#include "game/combat/test_support/health_scene.h"
#include "kit/character/gun.h"
#include "kit/character/projectile.h"

namespace game {
namespace {

using engine::Object;
using engine::Quaternion;
using engine::Vector3;
using testing::DeathListener;
using testing::HealthTest;

class DestructibleTest : public HealthTest {
protected:
    // A car: Health on the root, Its_Hit on two parts, explosion and wreck templates.
    Object* Car(const Vector3& at = {}, const Quaternion& rotation = Quaternion::Identity()) {
        Object* car = world.CreateObject("Car");
        car->GetTransform().SetPositionAndRotation(at, rotation);
        health = car->AddComponent<Health>();
        health->Explosion = explosion;
        health->DeadCar = wreck;
        for (const char* name : {"Body", "Wheel"}) {
            Object* part = world.CreateObject(name);
            part->GetTransform().SetParent(&car->GetTransform(), false);
            part->AddComponent<Its_Hit>()->parentHealth = health;
            // The body is parts[0] and the wheel parts[1]. A second car would append behind them,
            // so a test that builds several has to clear the list.
            parts.push_back(part);
        }
        listener = car->AddComponent<DeathListener>();
        return car;
    }
    void SetUp() override {
        HealthTest::SetUp();
        explosion = Template("Explosion");
        wreck = Template("Wreck");
    }
    Object* Template(const char* name) {
        Object* t = world.CreateObject(name);
        // As a template it is skipped by Named, which then finds only the clones.
        world.MakeTemplate(t);
        return t;
    }
    std::vector<Object*> Named(const char* name) {
        std::vector<Object*> out;
        // Goes through all objects and not just the roots, so that the car's parts can be looked
        // up too. The name is matched as a prefix.
        for (Object* o : world.Objects())
            if (!o->IsTemplate() && !o->IsDestroyed() && o->Name().rfind(name, 0) == 0) out.push_back(o);
        return out;
    }
    kit::HitRecord Hit(float damage) {
        kit::HitRecord r;
        r.Damage = damage;
        return r;
    }

    Object* explosion = nullptr;
    Object* wreck = nullptr;
    Health* health = nullptr;
    DeathListener* listener = nullptr;
    std::vector<Object*> parts;
};

TEST_F(DestructibleTest, ItGoesAtExactlyAHundredPoints) {
    struct Case {
        const char* name;
        std::vector<float> hits;  // damage; 0 stands for a hit by message (10 points)
        bool destroyed;
        float left;
    };
    // Two rows show the limit: 60 and 39.99 leave 0.01, which is still above zero, while the tenth
    // message hit finds 10 - 10 = 0 and destroys.
    const Case cases[] = {
        {"a hundred at once", {100}, true, 0},
        {"just short", {99.5f}, false, 0.5f},
        {"just over", {100.5f}, true, 0},
        {"two halves", {50, 50}, true, 0},
        {"a hair short in two", {60, 39.99f}, false, 0.01f},
        {"nine message hits", {0, 0, 0, 0, 0, 0, 0, 0, 0}, false, 10},
        {"ten message hits", {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, true, 0},
        {"nothing", {0.0001f}, false, 99.9999f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Object* car = Car();
        engine::Handle<Object> handle(car);
        for (float d : c.hits) {
            if (d == 0) health->OnHit();
            else health->ApplyDamage(d);
        }
        EXPECT_EQ(health->isDestroyed, c.destroyed);
        // Compared with a tolerance, because results such as 100 - 60 - 39.99 are not exact in
        // float.
        EXPECT_NEAR(health->health, c.left, 1e-3f);
        EXPECT_EQ(listener->Deaths, c.destroyed ? 1 : 0);
        Frames(1);
        // The handle turns false once the car is really gone, so it must be empty exactly in the
        // cases that destroy.
        EXPECT_EQ(!handle, c.destroyed);
        if (handle) world.Destroy(car);
        // Clones outlive their car, so they are cleared away before the next case starts.
        for (Object* o : Named("Explosion")) world.Destroy(o);
        for (Object* o : Named("Wreck")) world.Destroy(o);
        Frames(1);
        parts.clear();
    }
}

TEST_F(DestructibleTest, DestructionLeavesAnExplosionAndAWreckAndAnnouncesItOnce) {
    const Vector3 at{4, 0, -7};
    const Quaternion facing = Quaternion::Euler(0, 35, 0);
    Car(at, facing);
    health->ApplyDamage(150);
    health->ApplyDamage(150);  // the same frame, before the car is gone: ignored
    health->OnHit();
    // The first call set isDestroyed, so the two after it returned before sending anything.
    EXPECT_EQ(listener->Deaths, 1);
    ASSERT_EQ(Named("Explosion").size(), 1u);
    ASSERT_EQ(Named("Wreck").size(), 1u);
    for (Object* o : {Named("Explosion")[0], Named("Wreck")[0]}) {
        EXPECT_EQ(o->GetTransform().Position(), at);
        EXPECT_NEAR(Quaternion::Angle(o->GetTransform().Rotation(), facing), 0.0f, 0.01f);
        // The clones stand on their own; as children of the car they would be removed along with
        // it.
        EXPECT_EQ(o->GetTransform().Parent(), nullptr);
    }
    Frames(1);
    EXPECT_TRUE(Named("Car").empty());
    EXPECT_TRUE(Named("Body").empty()) << "the parts go with it";

    // Five seconds on, the explosion and the wreck left by ApplyDamage are gone.
    Frames(static_cast<int>(Health::kWreckLifetime * 60) - 10);
    // 1 + 290 frames have passed, just short of the 300 that make 5 s. The next 20 bring it to
    // 311, past the lifetime of both clones.
    EXPECT_EQ(Named("Wreck").size(), 1u);
    Frames(20);
    EXPECT_TRUE(Named("Wreck").empty());
    EXPECT_TRUE(Named("Explosion").empty());
}

TEST_F(DestructibleTest, AWreckLeftByAMessageHitStays) {
    Car();
    // Ten points left, so a single message hit is enough.
    health->health = 10;
    health->OnHit();
    EXPECT_TRUE(health->isDestroyed);
    // 330 frames are half a second more than a wreck's lifetime. OnHit leaves the wreck without a
    // time limit, while the explosion is given one either way.
    Frames(static_cast<int>(Health::kWreckLifetime * 60) + 30);
    EXPECT_EQ(Named("Wreck").size(), 1u);
    EXPECT_TRUE(Named("Explosion").empty());
}

TEST_F(DestructibleTest, NoExplosionOrWreckSetSkipsThem) {
    Car();
    // With both handles empty Damage makes no clones, yet it still sends "OnDeath" and removes the
    // object.
    health->Explosion = nullptr;
    health->DeadCar = nullptr;
    health->ApplyDamage(100);
    EXPECT_EQ(listener->Deaths, 1);
    Frames(1);
    EXPECT_TRUE(Named("Car").empty());
    EXPECT_TRUE(Named("Explosion").empty());
    EXPECT_TRUE(Named("Wreck").empty());
}

TEST_F(DestructibleTest, BulletsAndProjectilesOnThePartsReachTheHealth) {
    Car();
    // Direct calls: the bullet's own damage through the part.
    kit::Gun::ReportHit(*parts[0], Hit(30), false);
    kit::Projectile::ReportHit(*parts[1], Hit(45.5f), false);
    // 100 - 30 - 45.5 = 24.5: both hits count in full, whichever part they meet.
    EXPECT_FLOAT_EQ(health->health, 24.5f);
    // By message the part has nothing to say; the car's health takes 10 a hit.
    kit::Gun::ReportHit(*parts[0], Hit(30), true);
    EXPECT_FLOAT_EQ(health->health, 24.5f);
    // Sent to the root, where Health itself receives "OnHit": 24.5 less the fixed 10 is 14.5,
    // whatever the record carries.
    kit::Gun::ReportHit(*parts[0]->Parent(), Hit(30), true);
    EXPECT_FLOAT_EQ(health->health, 14.5f);
    // Exactly what is left, so health reaches zero and the car is destroyed.
    kit::Gun::ReportHit(*parts[1], Hit(14.5f), false);
    EXPECT_TRUE(health->isDestroyed);
    EXPECT_EQ(listener->Deaths, 1);
    // Another bullet in the same frame finds a destroyed health.
    kit::Gun::ReportHit(*parts[0], Hit(30), false);
    EXPECT_EQ(listener->Deaths, 1);
    EXPECT_EQ(Named("Explosion").size(), 1u);

    // Something without a part declines.
    Object* wall = world.CreateObject("Wall");
    EXPECT_FALSE(kit::Hooks::Of(world).BulletHitPart(*wall, 10));
}

TEST_F(DestructibleTest, APartWithoutItsHealthIsASetupError) {
    Object* part = world.CreateObject("Loose part");
    auto* hit = part->AddComponent<Its_Hit>();
    // The part has no parentHealth yet, which validation reports by throwing.
    EXPECT_THROW(hit->OnValidate(), engine::FieldError);
    hit->OnHit(50);  // logged, nothing else
    Car();
    // The same part passes once the link is set, so the missing link was the only complaint.
    hit->parentHealth = health;
    EXPECT_NO_THROW(hit->OnValidate());
}

}  // namespace
}  // namespace game
