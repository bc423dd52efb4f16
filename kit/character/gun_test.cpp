/*
 * Fires a gun frame by frame in a small physics world and checks the shot count, reload, hit
 * routing, aiming ray and scatter. Each test sets the gun's fields, advances the world through
 * Frames or FireFrame, and reads results from hooks, Listener components or the gun itself. The
 * expected numbers follow from the fixture's layout, with the muzzle at z = -1 and the line of
 * fire along +z.
 */
#include "kit/character/gun.h"

#include <gtest/gtest.h>

#include "engine/physics/physics_components.h"
#include "kit/character/test_support/kit_test_support.h"

namespace kit {
namespace {

using testing::Listener;

// Spread is zero here so that shots go exactly where they are aimed; the scatter test turns it
// back on. The listener on the gun's object records the OnFire messages.
class GunTest : public testing::KitTest {
protected:
    void SetUp() override {
        KitTest::SetUp();
        world.AddSystem<engine::PhysicsSystem>();
        shooter = world.CreateObject("Shooter");
        auto* body = shooter->AddComponent<engine::CapsuleCollider>();
        body->Radius = 0.4f;
        engine::Object* gunObject = world.CreateObject("Gun");
        gunObject->GetTransform().SetParent(&shooter->GetTransform());
        // Behind the shooter: every shot passes through the shooter's own capsule first.
        gunObject->GetTransform().SetLocalPosition({0, 0.2f, -1});
        gun = gunObject->AddComponent<Gun>();
        gun->Spread = 0;
        gunListener = gunObject->AddComponent<Listener>();
    }
    engine::Object* MakeTarget(const std::string& name, const engine::Vector3& position) {
        engine::Object* o = world.CreateObject(name);
        o->GetTransform().SetPosition(position);
        o->AddComponent<engine::BoxCollider>();
        return o;
    }
    // Holds the trigger for one frame of dt.
    int FireFrame(float dt, const engine::Vector3& target = {0, 0.2f, 10}) {
        // The tick comes first because Fire takes the world time as the end of the frame and dt as
        // its length.
        world.Tick(dt);
        return gun->Fire(target, shooter, dt);
    }

    engine::Object* shooter = nullptr;
    Gun* gun = nullptr;
    Listener* gunListener = nullptr;
};

TEST_F(GunTest, ShotsPerFrameAndDelaysFollowTheFireRate) {
    struct Case {
        float fireRate;
        float frameTime;
        std::vector<int> shotsPerFrame;
    };
    // At 10 shots/s the interval is six frames of 1/60 s: the first frame fires, five stay silent,
    // and the next shot falls on the start of the seventh.
    const Case cases[] = {
        {8, 0.25f, {2, 2, 2}},
        {300, 1 / 60.f, {5, 5, 5}},
        {10, 1 / 60.f, {1, 0, 0, 0, 0, 0, 1}},
        {45, 1 / 30.f, {2, 1, 2, 1}},
        {60, 1 / 60.f, {1, 1, 1, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.fireRate << " shots/s at " << c.frameTime << " s frames");
        gun->FireRate = c.fireRate;
        gun->ClipSize = 1000;
        // A clip already filled keeps its old count when ClipSize changes, so it is filled again
        // by hand.
        gun->FinishReload();
        std::vector<float> delays;
        Hooks::Of(world).ShotFired = [&](engine::Object& g, float delay) {
            EXPECT_EQ(&g, gun->GetObject());
            delays.push_back(delay);
        };
        // Let go of the trigger long enough for a fresh pull.
        Frames(2, 0.25f);
        // The half second just passed is longer than the longest interval here, 0.1 s, so no
        // remainder from the previous case shifts the first shot.
        for (int expected : c.shotsPerFrame) {
            delays.clear();
            EXPECT_EQ(FireFrame(c.frameTime), expected);
            ASSERT_EQ(delays.size(), static_cast<std::size_t>(expected));
            for (int k = 0; k < expected; ++k) EXPECT_NEAR(delays[k], k / c.fireRate, 1e-6f);
        }
    }
}

TEST_F(GunTest, ClipEmptiesAndReloadRefillsAfterReloadTime) {
    gun->ClipSize = 3;
    gun->FinishReload();
    gun->FireRate = 300;
    EXPECT_FALSE(gun->StartReload()) << "a full clip needs no reload";
    // The rate alone would allow 300 / 60 = 5 shots in this frame; the clip stops it at 3.
    EXPECT_EQ(FireFrame(1 / 60.f), 3);
    EXPECT_EQ(gun->RoundsLeft(), 0);
    EXPECT_FALSE(gun->IsReady());
    EXPECT_EQ(FireFrame(1 / 60.f), 0);

    ASSERT_TRUE(gun->StartReload());
    EXPECT_FALSE(gun->StartReload()) << "already reloading";
    EXPECT_TRUE(gun->IsReloading());
    Frames(84);  // 1.4 s of the 1.5 s reload
    EXPECT_TRUE(gun->IsReloading());
    EXPECT_EQ(gun->RoundsLeft(), 0);
    EXPECT_EQ(FireFrame(1 / 60.f), 0) << "no shots while reloading";
    // With the tick inside FireFrame this makes 84 + 1 + 6 = 91 ticks, just past the 90 that 1.5 s
    // needs.
    Frames(6);
    EXPECT_FALSE(gun->IsReloading());
    EXPECT_EQ(gun->RoundsLeft(), 3);
    EXPECT_TRUE(gun->IsReady());

    // Put away mid-reload: the reload is dropped.
    gun->FireRate = 60;
    EXPECT_EQ(FireFrame(1 / 60.f), 1);
    ASSERT_TRUE(gun->StartReload());
    // Disabling runs OnDisable, which cancels the reload. The 120 frames that follow last 2 s,
    // longer than a reload, so a surviving one would have brought the clip back to 3.
    gun->SetEnabled(false);
    gun->SetEnabled(true);
    Frames(120);
    EXPECT_FALSE(gun->IsReloading());
    EXPECT_EQ(gun->RoundsLeft(), 2);
}

// Puts three targets in the same place in turn, each falling one step further down the order in
// ReportHit: kit health, fighter hook, part hook.
TEST_F(GunTest, DirectCallsGoToKitHealthThenFighterThenPart) {
    engine::Object* soldier = MakeTarget("Soldier", {0, 0.2f, 5});
    auto* health = soldier->AddComponent<CharacterHealth>();
    gun->Damage = 12;
    std::vector<std::string> calls;
    Hooks::Of(world).BulletHitFighter = [&](engine::Object& o) {
        calls.push_back("fighter:" + o.Name());
        // Only the Thug is claimed as a fighter; for other objects the false answer passes the hit
        // on to the part hook.
        return o.Name() == "Thug";
    };
    Hooks::Of(world).BulletHitPart = [&](engine::Object& o, float damage) {
        calls.push_back("part:" + o.Name() + ":" + std::to_string(static_cast<int>(damage)));
        return true;
    };
    int shots = 0;
    Hooks::Of(world).ShotFired = [&](engine::Object&, float) { ++shots; };
    gun->FireRate = 60;

    Frames(1);
    EXPECT_EQ(FireFrame(1 / 60.f, {0, 0.2f, 5}), 1);
    EXPECT_FLOAT_EQ(health->Health(), 88);
    EXPECT_TRUE(calls.empty()) << "a kit health takes the hit itself";
    EXPECT_EQ(shots, 1);
    EXPECT_TRUE(gunListener->FireDelays.empty()) << "no message when reporting by hook";

    // Removed at once, or the next shot would strike the old target standing in the same spot.
    world.DestroyImmediate(soldier);
    MakeTarget("Thug", {0, 0.2f, 5});
    Frames(1);
    FireFrame(1 / 60.f, {0, 0.2f, 5});
    EXPECT_EQ(calls, (std::vector<std::string>{"fighter:Thug"}));

    world.DestroyImmediate(world.Find("Thug"));
    MakeTarget("Car", {0, 0.2f, 5});
    calls.clear();
    Frames(1);
    FireFrame(1 / 60.f, {0, 0.2f, 5});
    // Both hooks are called, in order, and the part hook receives the gun's damage of 12.
    EXPECT_EQ(calls, (std::vector<std::string>{"fighter:Car", "part:Car:12"}));

    // Nothing in range: no hit at all, the shot still counts.
    world.DestroyImmediate(world.Find("Car"));
    calls.clear();
    Frames(1);
    EXPECT_EQ(FireFrame(1 / 60.f, {0, 0.2f, 5}), 1);
    EXPECT_TRUE(calls.empty());
}

TEST_F(GunTest, MessageModeSendsOnFireAndOnHitWithTheRecord) {
    gun->ReportByMessage = true;
    gun->FireRate = 120;
    gun->Damage = 7;
    engine::Object* target = MakeTarget("Target", {0, 0.2f, 5});
    auto* listener = target->AddComponent<Listener>();
    // The health sits on the target to show that message mode reaches it through OnHit and not
    // through a direct call.
    auto* health = target->AddComponent<CharacterHealth>();
    bool hooked = false;
    Hooks::Of(world).ShotFired = [&](engine::Object&, float) { hooked = true; };
    Hooks::Of(world).BulletHitPart = [&](engine::Object&, float) { return hooked = true; };

    Frames(1);
    // 120 shots/s over 1/30 s gives 4 shots, the last one 3 / 120 = 0.025 s after the first.
    EXPECT_EQ(FireFrame(1 / 30.f, {0, 0.2f, 5}), 4);
    EXPECT_FALSE(hooked);
    ASSERT_EQ(gunListener->FireDelays.size(), 4u);
    EXPECT_NEAR(gunListener->FireDelays[3], 3 / 120.f, 1e-6f);
    ASSERT_EQ(listener->Hits.size(), 4u);
    const HitRecord& hit = listener->Hits[0];
    EXPECT_FLOAT_EQ(hit.Damage, 7);
    // The box is 1 m deep and centred on z = 5, so its near face is at 4.5 and faces back towards
    // the gun.
    EXPECT_NEAR(hit.Point.z, 4.5f, 1e-3f);
    EXPECT_NEAR(hit.Normal.z, -1, 1e-3f);
    EXPECT_EQ(hit.Attacker.Get(), shooter);
    // The kit health on the struck object hears the same message.
    EXPECT_FLOAT_EQ(health->Health(), 100 - 4 * 7);
}

TEST_F(GunTest, AimRaySkipsTheHolderAndTracersFade) {
    engine::Object* wall = MakeTarget("Wall", {0, 0.2f, 8});
    Frames(1);
    engine::RayHit hit;
    ASSERT_TRUE(gun->AimRay({0, 0.2f, 20}, hit));
    EXPECT_EQ(hit.collider->GetObject(), wall);
    // From the muzzle at z = -1 to the wall's near face at 7.5.
    EXPECT_NEAR(hit.distance, 8.5f, 1e-3f);
    EXPECT_FALSE(gun->AimRay({0, 20.2f, -1}, hit)) << "straight up hits nothing";

    // From z = -1 a range of 8 ends at z = 7, half a metre short of the wall. The tracer check
    // below relies on the same end point.
    gun->Range = 8;
    EXPECT_FALSE(gun->AimRay({0, 0.2f, 20}, hit)) << "the wall is out of range";

    gun->TracerTime = 0.05f;
    gun->FireRate = 60;
    FireFrame(1 / 60.f);
    ASSERT_EQ(gun->Tracers().size(), 1u);
    EXPECT_NEAR(gun->Tracers()[0].To.z, 7.0f, 1e-3f) << "a miss draws to the end of the range";
    // Four ticks of 1/60 s come to about 0.067 s, past the tracer's 0.05 s.
    Frames(4);
    EXPECT_TRUE(gun->Tracers().empty());
}

// Fires 10 shots in each of 10 frames at a wall so wide that each must land on it, then measures
// the angle of each hit from the muzzle. At the wall's near face, 10.5 m away, the 5 degree cone
// is only about 0.9 m in radius.
TEST_F(GunTest, SpreadStaysInsideItsCone) {
    gun->Spread = 5;
    gun->FireRate = 600;
    gun->ClipSize = 1000;
    gun->FinishReload();
    gun->ReportByMessage = true;
    engine::Object* wall = MakeTarget("Wall", {0, 0.2f, 10});
    wall->GetComponent<engine::BoxCollider>()->SetSize({40, 40, 1});
    auto* listener = wall->AddComponent<Listener>();
    Frames(1);
    for (int i = 0; i < 10; ++i) FireFrame(1 / 60.f);
    ASSERT_EQ(listener->Hits.size(), 100u);
    const engine::Vector3 muzzle = gun->MuzzlePosition();
    float widest = 0;
    for (const HitRecord& h : listener->Hits)
        widest = std::max(widest, engine::Vector3::Angle(h.Point - muzzle, engine::Vector3::Forward()));
    EXPECT_LE(widest, 5.0f + 1e-3f);
    // Guards against a scatter that is far too narrow. Spread evenly over the disc, about 84 % of
    // shots should lie beyond 2 degrees, so 100 shots reach that easily.
    EXPECT_GT(widest, 2.0f) << "shots do scatter";
}

}  // namespace
}  // namespace kit
