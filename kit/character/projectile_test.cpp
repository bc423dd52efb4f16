/*
 * Fires projectiles through a real Gun and physics system and ticks the world until they are gone.
 * The fixture mounts the gun on a child of a shooter with a collider of its own, so each shot also
 * tests that the shooter is passed through. Hook stubs and listeners record who was told of a hit
 * and with how much damage. The last test leaves the gun out and launches a projectile with a
 * dynamic body itself.
 */
#include "kit/character/projectile.h"

#include <gtest/gtest.h>

#include "engine/physics/physics_components.h"
#include "kit/character/gun.h"
#include "kit/character/test_support/kit_test_support.h"

namespace kit {
namespace {

using testing::Listener;

class ProjectileTest : public testing::KitTest {
protected:
    void SetUp() override {
        KitTest::SetUp();
        world.AddSystem<engine::PhysicsSystem>();
        shooter = world.CreateObject("Shooter");
        shooter->AddComponent<engine::CapsuleCollider>()->Radius = 0.4f;
        engine::Object* rocket = world.CreateObject("Rocket");
        projectileTemplate = rocket->AddComponent<Projectile>();
        projectileTemplate->Speed = 30;
        projectileTemplate->Damage = 12.9f;
        // The rocket must not be found as a live object once it is a template, or FramesUntilGone
        // would never see an empty list.
        world.MakeTemplate(rocket);

        engine::Object* launcher = world.CreateObject("Launcher");
        launcher->GetTransform().SetParent(&shooter->GetTransform());
        // One metre behind the shooter, so a shot towards +z has to cross the shooter's capsule.
        launcher->GetTransform().SetLocalPosition({0, 0, -1});
        gun = launcher->AddComponent<Gun>();
        gun->Spread = 0;
        gun->FireRate = 60;
        gun->Projectile = rocket;
    }
    engine::Object* MakeTarget(const std::string& name, float z) {
        engine::Object* o = world.CreateObject(name);
        o->GetTransform().SetPosition({0, 0, z});
        o->AddComponent<engine::BoxCollider>();
        return o;
    }
    Projectile* FireOne() {
        world.Tick(1 / 60.f);
        // At FireRate 60 a frame of 1/60 s has room for exactly one shot.
        EXPECT_EQ(gun->Fire({0, 0, 50}, shooter, 1 / 60.f), 1);
        auto flying = world.FindObjectsOfType<Projectile>();
        return flying.empty() ? nullptr : flying.back();
    }
    // Counts the frames until no projectile is left, whether it hit or expired; -1 means one
    // outlasted the limit.
    int FramesUntilGone(int limit = 120) {
        for (int i = 1; i <= limit; ++i) {
            world.Tick(1 / 60.f);
            if (world.FindObjectsOfType<Projectile>().empty()) return i;
        }
        return -1;
    }

    engine::Object* shooter = nullptr;
    Projectile* projectileTemplate = nullptr;
    Gun* gun = nullptr;
};

TEST_F(ProjectileTest, DirectCallsGoToKitHealthThenFighterWithWholePointsThenPart) {
    std::vector<std::string> calls;
    Hooks::Of(world).ProjectileHitFighter = [&](engine::Object& o, int damage) {
        calls.push_back("fighter:" + o.Name() + ":" + std::to_string(damage));
        // Only the Thug accepts the hit; for another object, false sends it on to BulletHitPart.
        return o.Name() == "Thug";
    };
    Hooks::Of(world).BulletHitPart = [&](engine::Object& o, float damage) {
        calls.push_back("part:" + o.Name() + ":" + std::to_string(damage).substr(0, 4));
        return true;
    };

    engine::Object* soldier = MakeTarget("Soldier", 6);
    auto* health = soldier->AddComponent<CharacterHealth>();
    Projectile* p = FireOne();
    ASSERT_NE(p, nullptr);
    EXPECT_NEAR(p->Velocity().z, 30, 1e-4f);
    EXPECT_EQ(p->Attacker.Get(), shooter);
    // 6.5 m from the launcher at 0.5 m a frame, through the shooter's own body.
    const int frames = FramesUntilGone();
    // 6.5 / 0.5 makes 13 frames, and the bounds allow one fewer or two more.
    EXPECT_GE(frames, 12);
    EXPECT_LE(frames, 15);
    EXPECT_FLOAT_EQ(health->Health(), 100 - 12.9f);
    EXPECT_TRUE(calls.empty());

    // Removed at once, because the next target stands on the same spot.
    world.DestroyImmediate(soldier);
    MakeTarget("Thug", 6);
    FireOne();
    FramesUntilGone();
    EXPECT_EQ(calls, (std::vector<std::string>{"fighter:Thug:12"}));

    world.DestroyImmediate(world.Find("Thug"));
    MakeTarget("Car", 6);
    calls.clear();
    FireOne();
    FramesUntilGone();
    EXPECT_EQ(calls, (std::vector<std::string>{"fighter:Car:12", "part:Car:12.9"}));
}

TEST_F(ProjectileTest, MessageModeSendsOnHitAndMissesExpire) {
    // Set on the template before firing, so the shot cloned from it carries both values.
    projectileTemplate->ReportByMessage = true;
    projectileTemplate->Lifetime = 0.5f;
    engine::Object* target = MakeTarget("Target", 6);
    auto* listener = target->AddComponent<Listener>();
    bool hooked = false;
    Hooks::Of(world).ProjectileHitFighter = [&](engine::Object&, int) { return hooked = true; };

    FireOne();
    FramesUntilGone();
    ASSERT_EQ(listener->Hits.size(), 1u);
    EXPECT_FLOAT_EQ(listener->Hits[0].Damage, 12.9f);
    // The target's centre is at z = 6, so the hit point must lie on its near face, half a metre
    // closer.
    EXPECT_NEAR(listener->Hits[0].Point.z, 5.5f, 1e-3f);
    EXPECT_EQ(listener->Hits[0].Attacker.Get(), shooter);
    EXPECT_FALSE(hooked);

    // Nothing in the way: gone after its lifetime, having hit nothing.
    world.DestroyImmediate(target);
    Projectile* p = FireOne();
    ASSERT_NE(p, nullptr);
    const int frames = FramesUntilGone();
    // A lifetime of 0.5 s is 30 frames of 1/60 s; one frame either way covers rounding in the
    // summed age.
    EXPECT_NEAR(frames, 30, 1);
}

TEST_F(ProjectileTest, DynamicBodyHitsOnCollision) {
    // A grenade-like projectile moved by physics instead of ray steps.
    engine::Object* ball = world.CreateObject("Ball");
    ball->GetTransform().SetPosition({0, 0, 1});
    ball->AddComponent<engine::SphereCollider>()->Radius = 0.1f;
    auto* body = ball->AddComponent<engine::Rigidbody>();
    // Keeps the ball level with the target, which sits at the same height.
    body->UseGravity = false;
    auto* p = ball->AddComponent<Projectile>();
    p->Speed = 20;
    p->ReportByMessage = true;
    engine::Object* target = MakeTarget("Target", 4);
    auto* listener = target->AddComponent<Listener>();
    // Launched before the first tick, so Start finds it under way and does not launch it again
    // without an attacker.
    p->Launch({0, 0, 1}, shooter);
    FramesUntilGone();
    ASSERT_EQ(listener->Hits.size(), 1u);
    EXPECT_EQ(listener->Hits[0].Attacker.Get(), shooter);
}

}  // namespace
}  // namespace kit
