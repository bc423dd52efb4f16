/*
 * Runs a CharacterMotor in a small physics world and checks its weapon slots, reloads, death
 * report, movement, cover behaviour and loading from JSON. Most tests build characters and boxes
 * with the fixture's helpers, feed inputs before a tick, then read the motor's state. Crouching
 * and aiming last as long as their inputs are repeated, so a plain Frames call after a Drive shows
 * what happens on release. A weapon choice acts at once and stays. Settings such as StartWeapon
 * are written before the first frame, when the motor takes them up.
 */
#include "kit/character/character_motor.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "engine/physics/physics_components.h"
#include "kit/character/gun.h"
#include "kit/character/player_controller.h"
#include "kit/character/test_support/kit_test_support.h"

namespace kit {
namespace {

using engine::Quaternion;
using engine::Vector3;

// Counts what a gun object hears: the reload message and being put away or taken up.
class GunWatch : public engine::Component {
    TETHER_COMPONENT(GunWatch)
public:
    int ReloadStarts = 0;
    int Enables = 0;
    int Disables = 0;
    void OnReloadStart() { ++ReloadStarts; }
    void OnEnable() override { ++Enables; }
    void OnDisable() override { ++Disables; }
    // Lists the handler under its message name, so that a message sent by that name can reach the
    // counter.
    static void DescribeMethods(engine::MethodTable& t) { t.Add("OnReloadStart", &GunWatch::OnReloadStart); }
};

// Adds physics and a ground before a test makes its characters, so that they have something to
// stand on from the first frame.
class MotorTest : public testing::KitTest {
protected:
    void SetUp() override {
        KitTest::SetUp();
        world.AddSystem<engine::PhysicsSystem>();
        testing::MakeGround(world);
    }

    // Hangs the guns below the character as child objects and fills Weapons in the same order, so
    // the gun at index 0 is slot 1. This happens before a frame has run, which lets the motor put
    // the guns away when it starts.
    CharacterMotor* MakeCharacter(const std::string& name, const Vector3& position, int guns = 0) {
        engine::Object* o = testing::MakeCharacterBody(world, name, position, 70);
        auto* motor = o->AddComponent<CharacterMotor>();
        for (int i = 0; i < guns; ++i) {
            engine::Object* g = world.CreateObject(name + "Gun" + std::to_string(i + 1));
            g->GetTransform().SetParent(&o->GetTransform());
            g->GetTransform().SetLocalPosition({0.25f, 1.4f, 0.3f});
            auto* gun = g->AddComponent<Gun>();
            gun->Spread = 0;
            g->AddComponent<GunWatch>();
            motor->Weapons.push_back(gun);
        }
        return motor;
    }

    // The position is the middle of the box, so a cover standing on the ground needs half its
    // height as y: 0.5 for a height of 1.
    Cover* MakeCover(const Vector3& center, const Vector3& size, float yaw = 0) {
        engine::Object* o = world.CreateObject("Cover");
        o->GetTransform().SetPositionAndRotation(center, Quaternion::Euler(0, yaw, 0));
        o->AddComponent<engine::BoxCollider>()->Size = size;
        return o->AddComponent<Cover>();
    }

    // Slots count from 1 and the list from 0. Slot 0 means bare hands and must not be passed, as
    // the index would wrap round to a huge number.
    static GunWatch* Watch(CharacterMotor* m, int slot) {
        return m->Weapons[static_cast<std::size_t>(slot - 1)]->GetObject()->GetComponent<GunWatch>();
    }

    // Runs frames giving the motor the same inputs each frame.
    template <class F>
    void Drive(CharacterMotor* m, float seconds, F&& inputs) {
        // Adding a half before the cut to int rounds to the nearest frame, so a product a hair
        // below a whole number loses none: 0.3 s gives 18 frames.
        for (int i = 0; i < static_cast<int>(seconds * 60 + 0.5f); ++i) {
            // Inputs go in before the tick that is to use them. Held ones lapse without this
            // repeat.
            inputs(*m);
            world.Tick(1 / 60.f);
        }
    }
};

TEST_F(MotorTest, WeaponSlotsShowOneGunAndIgnoreTheCurrentOrMissingSlot) {
    CharacterMotor* m = MakeCharacter("Soldier", {0, 0, 0}, 2);
    // One frame lets the motor start, which is when the guns are put away.
    Frames(1);
    Gun* first = m->Weapons[0].Get();
    Gun* second = m->Weapons[1].Get();
    EXPECT_EQ(m->CurrentWeapon(), 0);
    EXPECT_EQ(m->WeaponCount(), 2);
    EXPECT_EQ(m->ActiveGun(), nullptr);
    EXPECT_FALSE(first->GetObject()->ActiveSelf()) << "guns not in hand are put away at the start";
    EXPECT_FALSE(second->GetObject()->ActiveSelf());

    // No frame passes before the checks below: the slot and the active objects change inside the
    // call, while readiness needs time.
    m->InputWeapon(1);
    EXPECT_EQ(m->ActiveGun(), first);
    EXPECT_TRUE(first->GetObject()->ActiveSelf());
    EXPECT_FALSE(m->IsGunReady()) << "a gun just taken up is still being raised";
    Frames(30);
    EXPECT_TRUE(m->IsGunReady());

    // Asking again for the slot in hand changes nothing: no re-raise, no put-away.
    const int enables = Watch(m, 1)->Enables, disables = Watch(m, 1)->Disables;
    // The counters catch what the final state would hide: a gun put away and taken up again within
    // one call.
    for (int i = 0; i < 5; ++i) {
        m->InputWeapon(1);
        Frames(1);
        EXPECT_TRUE(m->IsGunReady());
    }
    EXPECT_EQ(Watch(m, 1)->Enables, enables);
    EXPECT_EQ(Watch(m, 1)->Disables, disables);

    // With two guns, 3 is the first slot past the end. Bad numbers leave the gun in hand instead
    // of falling back to bare hands.
    for (int bad : {3, -1, 99}) {
        m->InputWeapon(bad);
        EXPECT_EQ(m->CurrentWeapon(), 1) << "slot " << bad;
    }

    m->InputWeapon(2);
    EXPECT_EQ(m->ActiveGun(), second);
    EXPECT_FALSE(first->GetObject()->ActiveSelf());
    EXPECT_TRUE(second->GetObject()->ActiveSelf());
    m->InputWeapon(0);
    EXPECT_EQ(m->ActiveGun(), nullptr);
    EXPECT_FALSE(m->IsGunReady());
    EXPECT_FALSE(second->GetObject()->ActiveSelf());
}

TEST_F(MotorTest, ReloadStartIsAnnouncedOnceWhenAReloadBegins) {
    CharacterMotor* m = MakeCharacter("Soldier", {0, 0, 0}, 2);
    // Set before the first frame, so the motor starts with the gun in hand. The 30 frames then
    // cover the time it takes to raise it.
    m->StartWeapon = 1;
    Frames(30);
    Gun* gun = m->ActiveGun();
    ASSERT_NE(gun, nullptr);
    GunWatch* watch = Watch(m, 1);

    // A full clip: nothing to reload.
    m->InputReload();
    Frames(1);
    EXPECT_EQ(watch->ReloadStarts, 0);
    EXPECT_FALSE(m->IsReloading());

    // Ten frames are a sixth of a second, far less than the reload takes, so the repeated requests
    // all fall within one reload.
    gun->Rounds = 5;
    for (int i = 0; i < 10; ++i) {
        m->InputReload();
        Frames(1);
    }
    EXPECT_EQ(watch->ReloadStarts, 1) << "asking again while reloading starts nothing";
    EXPECT_TRUE(m->IsReloading());
    EXPECT_FALSE(m->IsGunReady());
    Frames(90);  // the gun's ReloadTime is 1.5 s
    EXPECT_FALSE(m->IsReloading());
    EXPECT_EQ(gun->RoundsLeft(), gun->ClipSize);
    EXPECT_TRUE(m->IsGunReady());

    // Firing the clip dry starts the next reload by itself, announced once.
    gun->Rounds = 1;
    Drive(m, 0.5f, [](CharacterMotor& c) {
        c.InputFireTarget({0, 1.4f, 20});
        c.InputFire();
    });
    // The count of 2 is the requested reload plus the one that began when the last round was
    // fired.
    EXPECT_EQ(gun->RoundsLeft(), 0);
    EXPECT_EQ(watch->ReloadStarts, 2);
    EXPECT_TRUE(m->IsReloading());

    // Switching away drops the reload; bare hands have nothing to reload.
    m->InputWeapon(2);
    EXPECT_FALSE(gun->IsReloading());
    // A dropped reload gives no rounds: the clip stays as empty as it was when the gun was put
    // away.
    EXPECT_EQ(gun->RoundsLeft(), 0);
    m->InputWeapon(0);
    m->InputReload();
    Frames(1);
    // Adding both guns' counts shows that neither the switch nor the request with bare hands was
    // announced to either of them.
    EXPECT_EQ(watch->ReloadStarts + Watch(m, 2)->ReloadStarts, 2);
}

TEST_F(MotorTest, OnlyTheHerosDeathIsReportedAndOnlyOnce) {
    std::vector<std::string> deaths;
    Hooks::Of(world).HeroDied = [&](engine::Object& o) { deaths.push_back(o.Name()); };
    CharacterMotor* hero = MakeCharacter("Hero", {0, 0, 0}, 1);
    // The PlayerController is what makes this character the hero. The enemy is built the same way
    // without one, and its death goes unreported.
    hero->GetObject()->AddComponent<PlayerController>();
    CharacterMotor* enemy = MakeCharacter("Enemy", {3, 0, 0}, 1);
    Frames(2);

    enemy->Die();
    EXPECT_FALSE(enemy->IsAlive());
    EXPECT_TRUE(deaths.empty());

    // Death is asked for three times, twice directly and once by message, yet the hook may run
    // once.
    hero->Die();
    hero->Die();
    hero->GetObject()->SendMessage("Die");
    EXPECT_EQ(deaths, (std::vector<std::string>{"Hero"}));
    EXPECT_FALSE(hero->IsAlive());

    // The dead take no more orders.
    const Vector3 before = hero->GetTransform().Position();
    hero->InputWeapon(1);
    Drive(hero, 0.5f, [](CharacterMotor& c) { c.InputMovement({0, 0, 1}, 1); });
    EXPECT_EQ(hero->CurrentWeapon(), 0);
    // Half a second of running would cover well over a metre, so 5 cm leaves room for settling but
    // not for walking.
    EXPECT_LT(Vector3::Distance(hero->GetTransform().Position(), before), 0.05f);
}

TEST_F(MotorTest, RunsWalksTurnsCrouchesAndJumps) {
    CharacterMotor* m = MakeCharacter("Runner", {0, 0, 0});
    // A few frames let the body settle, so that the ground contact is known before it is checked.
    Frames(10);
    EXPECT_TRUE(m->IsGrounded());
    EXPECT_FLOAT_EQ(m->DefaultCapsuleHeight(), 1.8f);

    // Running to the right: up to speed within a fraction of a second, facing the way it goes.
    Drive(m, 1.0f, [](CharacterMotor& c) { c.InputMovement({1, 0, 0}, 1); });
    EXPECT_NEAR(m->Velocity().Magnitude(), m->RunSpeed, 0.2f);
    EXPECT_GT(m->GetTransform().Position().x, 3.5f);
    EXPECT_GT(Vector3::Dot(m->GetTransform().Forward(), {1, 0, 0}), 0.99f);
    // ...and stops when let go.
    Frames(30);
    EXPECT_LT(m->Velocity().Magnitude(), 0.05f);

    // The second argument scales the pace: 1 gives RunSpeed, as above, and 0.5 gives WalkSpeed.
    Drive(m, 1.0f, [](CharacterMotor& c) { c.InputMovement({0, 0, -1}, 0.5f); });
    EXPECT_NEAR(m->Velocity().Magnitude(), m->WalkSpeed, 0.15f);
    // A dot product under -0.99 with +z means facing -z to within about 8 degrees, so the body has
    // turned to its new direction.
    EXPECT_LT(Vector3::Dot(m->GetTransform().Forward(), {0, 0, 1}), -0.99f);

    // Full pace is asked for on purpose, to show that CrouchSpeed caps it.
    Drive(m, 0.5f, [](CharacterMotor& c) {
        c.InputCrouch();
        c.InputMovement({0, 0, -1}, 1);
    });
    EXPECT_TRUE(m->IsCrouching());
    EXPECT_NEAR(m->CurrentHeight(), m->CrouchHeight, 1e-3f);
    // The collider shrinks along with the reported height, while DefaultCapsuleHeight keeps the
    // standing value to return to.
    EXPECT_NEAR(m->GetComponent<engine::CapsuleCollider>()->Height, m->CrouchHeight, 1e-3f);
    EXPECT_LE(m->Velocity().Magnitude(), m->CrouchSpeed + 0.05f);
    EXPECT_FLOAT_EQ(m->DefaultCapsuleHeight(), 1.8f);
    EXPECT_LT(m->Pivot().y, 1.0f);
    // No crouch input arrives in these frames, so the character stands up again by itself.
    Frames(30);
    EXPECT_FALSE(m->IsCrouching());
    EXPECT_NEAR(m->CurrentHeight(), 1.8f, 1e-3f);

    m->InputJump();
    // The peak and the time off the ground fall in the middle of the jump, so both are gathered
    // frame by frame; the state after the loop would show neither.
    float highest = 0;
    bool left = false;
    for (int i = 0; i < 90; ++i) {
        world.Tick(1 / 60.f);
        highest = std::max(highest, m->GetTransform().Position().y);
        left = left || !m->IsGrounded();
    }
    EXPECT_TRUE(left);
    EXPECT_GT(highest, 0.8f);
    EXPECT_TRUE(m->IsGrounded()) << "back on the ground";
    EXPECT_NEAR(m->GetTransform().Position().y, 0, 0.1f);
}

TEST_F(MotorTest, MovingIntoALowCoverTakesItCrouchesAndSlidesToItsEnds) {
    // The box spans x -2 to 2 and is 1 m high, under the default TallThreshold of 1.5, so it
    // counts as low.
    Cover* cover = MakeCover({0, 0.5f, 0}, {4, 1, 0.6f});  // back face at z = -0.3
    CharacterMotor* m = MakeCharacter("Soldier", {0.5f, 0, -3}, 1);
    m->StartWeapon = 1;
    Frames(5);
    // No cover input is given: walking into the box is enough to take it.
    Drive(m, 1.5f, [](CharacterMotor& c) { c.InputMovement({0, 0, 1}, 1); });
    ASSERT_EQ(m->CurrentCover(), cover);
    EXPECT_TRUE(m->IsInCover());
    EXPECT_FALSE(m->IsInTallCover());
    EXPECT_TRUE(m->IsCrouching());
    EXPECT_NEAR(m->GetTransform().Position().z, -0.3f - 0.3f, 0.06f) << "hugging the back face";

    // Slides right and stops inside the end by the low-cover side radius.
    Drive(m, 1.5f, [](CharacterMotor& c) {
        c.InputMovement({1, 0, 0}, 1);
        c.InputMaintainCover();
    });
    EXPECT_EQ(m->CurrentCover(), cover);
    // With the default radius of 0.5 the slide ends at x = 1.5. InputMaintainCover holds the
    // character there although the push to the right goes on.
    EXPECT_NEAR(m->GetTransform().Position().x, 2.0f - m->CoverSettings.LowSideEnterRadius, 0.05f);
    EXPECT_TRUE(m->IsNearRightCorner());
    EXPECT_FALSE(m->IsNearLeftCorner());

    // Aiming over it stands the character up but keeps the cover.
    Drive(m, 0.3f, [](CharacterMotor& c) {
        c.InputAim();
        c.InputLookTarget({1.5f, 1, 10});
    });
    // Unlike the step out of a tall cover, aiming over a low one still counts as being in cover.
    EXPECT_FALSE(m->IsCrouching());
    EXPECT_TRUE(m->IsInCover());
    EXPECT_TRUE(m->IsAiming());

    // Pushing on past the end with nothing beyond leaves the cover after a moment.
    Drive(m, 1.0f, [](CharacterMotor& c) { c.InputMovement({1, 0, 0}, 1); });
    // This push comes without InputMaintainCover, which is why the end no longer holds the
    // character.
    EXPECT_EQ(m->CurrentCover(), nullptr);
    EXPECT_GT(m->GetTransform().Position().x, 2.2f);
}

TEST_F(MotorTest, SlidingOffAnEndCarriesOnIntoTheAdjacentCoverAndBackingAwayLeaves) {
    // The two boxes span x -1 to 1 and 1 to 3, so they touch at x = 1 with their back faces in
    // line.
    Cover* a = MakeCover({0, 0.5f, 0}, {2, 1, 0.6f});
    Cover* b = MakeCover({2, 0.5f, 0}, {2, 1, 0.6f});
    CharacterMotor* m = MakeCharacter("Soldier", {0, 0, -0.65f});
    Frames(20);
    ASSERT_EQ(m->CurrentCover(), a) << "standing still right behind a cover takes it";
    // Nothing in the test links the covers; the neighbour is found from where they stand.
    EXPECT_EQ(a->RightAdjacent(), b);

    Drive(m, 1.0f, [](CharacterMotor& c) { c.InputMovement({1, 0, 0}, 1); });
    EXPECT_EQ(m->CurrentCover(), b);
    // Past x = 1.4 the character is well inside the second box, not merely at the seam.
    EXPECT_GT(m->GetTransform().Position().x, 1.4f);

    Drive(m, 0.3f, [](CharacterMotor& c) { c.InputMovement({0, 0, -1}, 0.5f); });
    EXPECT_EQ(m->CurrentCover(), nullptr);
    // Does not snap back in while walking away.
    Drive(m, 0.5f, [](CharacterMotor& c) { c.InputMovement({0, 0, -1}, 0.5f); });
    EXPECT_EQ(m->CurrentCover(), nullptr);
    EXPECT_LT(m->GetTransform().Position().z, -1.4f);

    // The cover input finds a cover a couple of metres away.
    Drive(m, 1.5f, [&](CharacterMotor& c) {
        // Asks just while there is no cover, so the input stops once one is taken. Either box will
        // do.
        if (!c.CurrentCover()) c.InputTakeCover();
    });
    EXPECT_NE(m->CurrentCover(), nullptr);
    EXPECT_GT(m->GetTransform().Position().z, -0.75f);
}

TEST_F(MotorTest, AimingAtATallCoversCornerStepsOutAndBack) {
    Cover* cover = MakeCover({0, 1, 0}, {3, 2, 0.6f});  // x -1.5..1.5, back face z = -0.3
    // The right end is at x = 1.5, so x = 0.9 puts the character exactly at the default
    // CornerAimTriggerDistance of 0.6.
    CharacterMotor* m = MakeCharacter("Soldier", {0.9f, 0, -0.65f}, 1);
    m->StartWeapon = 1;
    Frames(20);
    ASSERT_EQ(m->CurrentCover(), cover);
    EXPECT_TRUE(m->IsInTallCover());
    EXPECT_FALSE(m->IsCrouching());
    EXPECT_TRUE(m->IsNearRightCorner()) << "0.6 m from the end is the corner";

    const Vector3 target{4, 1.2f, 8};
    Drive(m, 0.5f, [&](CharacterMotor& c) {
        c.InputStandRight();
        c.InputAim();
        c.InputLookTarget(target);
    });
    EXPECT_TRUE(m->IsPeeking());
    EXPECT_FALSE(m->IsInCover()) << "aiming out of a tall cover is not being in cover";
    // The cover is kept during the peek although IsInCover is false, so code that needs the wall
    // itself must ask CurrentCover.
    EXPECT_EQ(m->CurrentCover(), cover);
    EXPECT_TRUE(m->IsInTallCover());
    EXPECT_GT(m->GetTransform().Position().x, 1.5f + 0.3f) << "stepped past the corner";

    // With the aim input gone the peek ends and the character returns to its starting spot, not to
    // the corner.
    Frames(30);
    EXPECT_FALSE(m->IsPeeking());
    EXPECT_TRUE(m->IsInCover());
    EXPECT_NEAR(m->GetTransform().Position().x, 0.9f, 0.06f) << "back where the peek started";

    // Away from the corners nothing peeks unless forced at a corner.
    Drive(m, 1.6f, [](CharacterMotor& c) {
        // Walks along the wall to its other end; InputMaintainCover keeps the character from
        // sliding off there.
        c.InputMovement({-1, 0, 0}, 0.5f);
        c.InputMaintainCover();
    });
    EXPECT_FALSE(m->IsNearRightCorner());
    EXPECT_TRUE(m->IsNearLeftCorner());
    // The target lies to the right: an unforced aim at the left corner stays behind the wall.
    Drive(m, 0.3f, [&](CharacterMotor& c) {
        c.InputAim();
        c.InputLookTarget({6, 1.2f, 3});
    });
    EXPECT_FALSE(m->IsPeeking());
    Drive(m, 0.4f, [&](CharacterMotor& c) {
        c.InputAim();
        c.InputForcedCornerPeek();
        c.InputLookTarget({6, 1.2f, 3});
    });
    EXPECT_TRUE(m->IsPeeking());
    // The left end is at x = -1.5, so this is the same 0.3 m step past the corner as on the right.
    // The forced input alone makes the difference, as the target is unchanged.
    EXPECT_LT(m->GetTransform().Position().x, -1.5f - 0.3f);
}

TEST_F(MotorTest, ContentSetsWeaponsAndCoverSettingsByTheirNames) {
    CharacterMotor* m = MakeCharacter("Soldier", {0, 0, 0});
    engine::Object* rifle = world.CreateObject("Rifle");
    // The rifle must exist before the load, because the JSON refers to it by object name.
    rifle->AddComponent<Gun>();
    // Turns a name from the JSON into an object of the test's world. The world pointer has no
    // initial value, so it must be set before LoadFields runs.
    struct Paths final : engine::LoadContext {
        engine::World* world;
        engine::Object* ResolveObject(const engine::Json& value) override { return world->Find(value.get<std::string>()); }
    } paths;
    paths.world = &world;
    auto fields = engine::DescribedFields(*m);
    engine::LoadFields(fields,
                       engine::Json::parse(R"({"Weapons": ["Rifle"], "StartWeapon": 1, "RunSpeed": 5.5,
                           "CoverSettings": {"TallThreshold": 1.2, "CornerAimTriggerDistance": 0.7,
                                             "LowSideEnterRadius": 0.4}})"),
                       paths);
    // Stops the test here if the list did not load, before its first element is read.
    ASSERT_EQ(m->WeaponCount(), 1);
    // The JSON names the object, but the slot ends up holding the Gun component on it.
    EXPECT_EQ(m->Weapons[0].Get(), rifle->GetComponent<Gun>());
    EXPECT_EQ(m->StartWeapon, 1);
    EXPECT_FLOAT_EQ(m->RunSpeed, 5.5f);
    // The loaded cover values differ from the defaults below (1.2 against 1.5, for instance), so a
    // field that was skipped would show.
    EXPECT_FLOAT_EQ(m->CoverSettings.TallThreshold, 1.2f);
    EXPECT_FLOAT_EQ(m->CoverSettings.CornerAimTriggerDistance, 0.7f);
    EXPECT_FLOAT_EQ(m->CoverSettings.LowSideEnterRadius, 0.4f);
    // Defaults a fresh motor carries.
    MotorCoverSettings defaults;
    // The cover tests above place their characters by these numbers, so a changed default moves
    // their corners and stopping points too.
    EXPECT_FLOAT_EQ(defaults.TallThreshold, 1.5f);
    EXPECT_FLOAT_EQ(defaults.CornerAimTriggerDistance, 0.6f);
    EXPECT_FLOAT_EQ(defaults.LowSideEnterRadius, 0.5f);
}

}  // namespace
}  // namespace kit
