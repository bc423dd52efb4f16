// Gun effects: the moments at which flashes, shells and shot sounds of one frame's shots appear
// (and not while time is frozen), the one reused muzzle clone under the aim point, reload sounds
// dropped by putting the gun away, shells leaving their list, and what a missing piece skips.

#include "game/guns/gun_effects.h"

#include <gtest/gtest.h>

#include <cmath>

#include "engine/audio/audio_source.h"
#include "engine/core/world.h"
#include "engine/physics/physics_system.h"
#include "game/guns/guns_setup.h"
#include "kit/character/gun.h"

using namespace engine;
using namespace game;

namespace {

// Used both as the tick length and as the fixed physics step, so the two advance together.
constexpr float kFrame = 1.0f / 60.0f;

// Gives each test a world with physics and audio, a flash and a shell template, and a rifle whose
// aim point is a child object. The rifle's effects are fully filled in; tests that need another
// gun, or one with parts missing, build it themselves.
class GunEffectsTest : public ::testing::Test {
protected:
    GunEffectsTest() {
        world.Time().fixedDeltaTime = kFrame;
        world.AddSystem<PhysicsSystem>();
        world.AddSystem<AudioModule>(AudioSystemOptions{true, 44100, 1024, std::string(TETHER_SOURCE_DIR) + "/content/sounds"});
        // Also sets the shot hook of this world, through which gun->Fire reaches fx.
        InstallGuns(world);
        flash = Template("Flash", true);
        shell = Template("Shell", false);
        gunObject = world.CreateObject("Rifle");
        gunObject->GetTransform().SetPosition({1, 1.3f, 2});
        muzzle = world.CreateObject("Muzzle");
        muzzle->GetTransform().SetParent(&gunObject->GetTransform(), false);
        muzzle->GetTransform().SetLocalPosition({0, 0.02f, 0.4f});
        gun = gunObject->AddComponent<kit::Gun>();
        // Ten shots a second are 0.1 s apart, the spacing that the held-trigger test counts on.
        gun->FireRate = 10;
        gun->Spread = 0;
        gun->Aim = &muzzle->GetTransform();
        fx = Effects(gunObject);
    }
    // Adds a check to every test: a component fault anywhere in the run fails it, even when the
    // counters come out right.
    void TearDown() override { EXPECT_EQ(world.ComponentFaults(), 0); }

    Object* Template(const char* name, bool withEffect) {
        Object* o = world.CreateObject(name);
        // With automatic play off, a clone that is playing can only have been started by the gun
        // effects.
        if (withEffect) o->AddComponent<ParticleEffect>()->PlayOnAwake = false;
        world.MakeTemplate(o);
        return o;
    }
    GunEffects* Effects(Object* o) {
        auto* e = o->AddComponent<GunEffects>();
        e->FireParticles = flash;
        e->useShell = true;
        e->ShellParticle = shell;
        e->FireSounds = {{"gunshot_1"}, {"gunshot_2"}};
        e->EjectSound = {"reload_eject"};
        e->RechamberSound = {"reload_rechamber"};
        return e;
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) world.Tick(kFrame);
    }
    // Rounds to the nearest whole frame: 0.25 s is 15 frames, and 0.08 s is 4.8, so 5 frames.
    void RunFor(double seconds) { Frames(static_cast<int>(std::lround(seconds / kFrame))); }

    World world;
    Object *flash, *shell, *gunObject, *muzzle;
    kit::Gun* gun;
    GunEffects* fx;
};

// Scaled time from `start` at which each of the three counters reached 2 and 3.
struct Moments {
    // -1 means not reached. A count that never gets there keeps it and fails the comparison with
    // 0.1 or 0.2.
    double flash[2] = {-1, -1}, shell[2] = {-1, -1}, sound[2] = {-1, -1};
};

TEST_F(GunEffectsTest, ThreeShotsOfOneFrameShowAtTheirDelaysAndWaitWhileTimeIsFrozen) {
    // Both passes expect the same moments in scaled time; the second puts a frozen second between
    // the shots and the measurement.
    for (bool frozen : {false, true}) {
        SCOPED_TRACE(frozen ? "time frozen for 1 s after the shots" : "time running");
        GunEffects* e = Effects(world.CreateObject("Gun"));
        // Adding the gun after the effects is enough, because OnFire looks it up at each shot.
        e->GetObject()->AddComponent<kit::Gun>();
        for (float delay : {0.0f, 0.1f, 0.2f}) e->OnFire(delay);
        EXPECT_EQ(e->Flashes(), 1) << "the first shot of the frame shows at once";
        EXPECT_EQ(e->LiveShells(), 1);
        EXPECT_EQ(e->ShotSounds(), 1);
        if (frozen) {
            world.SetTimeScale(0);
            RunFor(1.0);
            EXPECT_EQ(e->Flashes(), 1);
            EXPECT_EQ(e->LiveShells(), 1);
            EXPECT_EQ(e->ShotSounds(), 1);
            world.SetTimeScale(1);
        }
        const double start = world.Time().time;
        Moments m;
        // Twenty frames are 0.33 s: beyond the last delay of 0.2 s, yet far below the shell
        // lifetime of 4 s. No shell expires meanwhile, so LiveShells can stand for the number
        // ejected.
        for (int i = 0; i < 20; ++i) {
            world.Tick(kFrame);
            const double t = world.Time().time - start;
            // Keeps only the first time at which a count is seen. If a count jumped from 1 to 3 in
            // one frame, both entries would get the same time.
            auto note = [t](double (&at)[2], int count) {
                if (count >= 2 && at[0] < 0) at[0] = t;
                if (count >= 3 && at[1] < 0) at[1] = t;
            };
            note(m.flash, e->Flashes());
            note(m.shell, e->LiveShells());
            note(m.sound, e->ShotSounds());
        }
        for (const double* at : {m.flash, m.shell, m.sound}) {
            // A wait ends on a frame boundary, so it may be off by one frame; the extra hundredth
            // absorbs rounding.
            EXPECT_NEAR(at[0], 0.1, kFrame * 1.01);
            EXPECT_NEAR(at[1], 0.2, kFrame * 1.01);
        }
        world.Destroy(e->GetObject());
        Frames(1);
    }
}

TEST_F(GunEffectsTest, TheKitGunDrivesTheEffectsByHookOrByMessage) {
    // The hook set by InstallGuns and the method registered as "OnFire" must lead to the same
    // presentation.
    for (bool byMessage : {false, true}) {
        SCOPED_TRACE(byMessage ? "\"OnFire\" message" : "shot hook");
        gun->ReportByMessage = byMessage;
        gun->FinishReload();
        const int before = fx->Flashes();
        // One long frame of a held trigger: three shots, reported at 0, 0.1 and 0.2 s.
        world.Tick(0.3f - 1e-4f);
        // The frame stops just short of 0.3 s, so a fourth shot at 0.3 s is not yet due.
        ASSERT_EQ(gun->Fire(muzzle->GetTransform().Position() + Vector3{0, 0, 10}, nullptr, 0.3f - 1e-4f), 3);
        EXPECT_EQ(fx->Flashes(), before + 1);
        // 15 frames take in the longest delay of 0.2 s, so the two remaining flashes have
        // appeared.
        RunFor(0.25);
        EXPECT_EQ(fx->Flashes(), before + 3);
    }
}

TEST_F(GunEffectsTest, OneMuzzleCloneUnderTheAimPointOrTheGunItself) {
    fx->OnFire(0);
    Object* clone = fx->Muzzle();
    ASSERT_NE(clone, nullptr);
    EXPECT_EQ(clone->GetTransform().Parent(), &muzzle->GetTransform());
    EXPECT_EQ(clone->GetTransform().LocalPosition(), Vector3::Zero());
    EXPECT_TRUE(clone->GetComponent<ParticleEffect>()->IsPlaying());
    // Moving the aim point must not lead to a new clone: the existing one is its child and goes
    // along.
    muzzle->GetTransform().SetLocalPosition({0, 0, 0.9f});
    fx->OnFire(0);
    EXPECT_EQ(fx->Muzzle(), clone) << "later shots reuse the clone";
    EXPECT_EQ(fx->Flashes(), 2);

    // A gun with no Aim shoots from its own transform, which then carries the flash.
    Object* pistol = world.CreateObject("Pistol");
    pistol->AddComponent<kit::Gun>();
    GunEffects* bare = Effects(pistol);
    bare->OnFire(0);
    ASSERT_NE(bare->Muzzle(), nullptr);
    EXPECT_EQ(bare->Muzzle()->GetTransform().Parent(), &pistol->GetTransform());
}

TEST_F(GunEffectsTest, ReloadSoundsAtPointOneAndPointSevenUnlessTheGunIsPutAway) {
    struct Row {
        float putAwayAt;  // [s] after the reload began; < 0 never
        int eject, rechamber;
    };
    // The first row hears both sounds. The second gun is put away before the eject sound at 0.1 s,
    // the third between it and the rechamber sound at 0.7 s.
    for (Row row : {Row{-1, 1, 1}, Row{0.05f, 0, 0}, Row{0.4f, 1, 0}}) {
        SCOPED_TRACE("put away at " + std::to_string(row.putAwayAt));
        Object* o = world.CreateObject("Gun");
        o->AddComponent<kit::Gun>();
        GunEffects* e = Effects(o);
        o->SendMessage("OnReloadStart");
        RunFor(0.08);
        EXPECT_EQ(e->EjectSounds(), 0);
        if (row.putAwayAt >= 0) {
            RunFor(row.putAwayAt - 0.08);
            o->SetActive(false);
            // One second away and one second back: the dropped sounds must neither play meanwhile
            // nor resume when the gun returns.
            RunFor(1.0);
            o->SetActive(true);
            RunFor(1.0);
        } else {
            // The checks fall after 8, 38 and 44 frames in total, that is at about 0.13, 0.63 and
            // 0.73 s, on either side of the two sounds.
            RunFor(0.05);
            EXPECT_EQ(e->EjectSounds(), 1) << "at 0.1 s";
            RunFor(0.5);
            EXPECT_EQ(e->RechamberSounds(), 0) << "not before 0.7 s";
            RunFor(0.1);
        }
        EXPECT_EQ(e->EjectSounds(), row.eject);
        EXPECT_EQ(e->RechamberSounds(), row.rechamber);
        world.Destroy(o);
        Frames(1);
    }
}

TEST_F(GunEffectsTest, ShellsLeaveTheListOnceGoneWithoutSkippingANeighbour) {
    fx->OnFire(0);
    ASSERT_EQ(fx->Shells().size(), 1u);
    EXPECT_EQ(fx->Shells()[0]->GetTransform().Position(), gunObject->GetTransform().Position());
    EXPECT_EQ(fx->Shells()[0]->GetTransform().Parent(), nullptr);
    int frames = 0;
    // A shell's 4 s are 240 frames; the limit of 400 ends the loop if a shell never goes.
    while (fx->Shells()[0] && frames < 400) {
        world.Tick(kFrame);
        ++frames;
    }
    EXPECT_NEAR(frames * kFrame, GunEffects::kShellLifetime, 2 * kFrame);
    EXPECT_EQ(fx->Shells().size(), 1u) << "gone at the end of a frame, dropped at the next late step";
    Frames(1);
    EXPECT_TRUE(fx->Shells().empty());

    for (int i = 0; i < 3; ++i) fx->OnFire(0);
    // A copy, because Shells() refers to the live list, which shrinks below while the old handles
    // are still needed.
    std::vector<Handle<Object>> shells = fx->Shells();
    ASSERT_EQ(shells.size(), 3u);
    // The two destroyed shells are neighbours, the case in which removing entries during a forward
    // walk could miss the second.
    world.Destroy(shells[0].Get());
    world.Destroy(shells[1].Get());
    // The first frame ends with the shells gone, and the late step of the second takes their empty
    // handles out of the list.
    Frames(2);
    ASSERT_EQ(fx->Shells().size(), 1u);
    EXPECT_EQ(fx->Shells()[0].Get(), shells[2].Get());

    // Putting the gun away removes its shells and drops pending effects.
    fx->OnFire(0.1f);
    gunObject->SetActive(false);
    Frames(1);
    EXPECT_TRUE(fx->Shells().empty());
    EXPECT_FALSE(shells[2]);
    const int flashes = fx->Flashes();
    gunObject->SetActive(true);
    // Well beyond the 0.1 s delay, so a shot that had survived would show by now.
    RunFor(0.5);
    EXPECT_EQ(fx->Flashes(), flashes);
    EXPECT_NE(fx->Muzzle(), nullptr) << "the muzzle clone stays for the next time";
}

TEST_F(GunEffectsTest, MissingPiecesSkipTheirEffectOnly) {
    // No kit gun: no flash, but the shell and the sound.
    GunEffects* noGun = Effects(world.CreateObject("Prop"));
    noGun->OnFire(0);
    EXPECT_EQ(noGun->Flashes(), 0);
    EXPECT_EQ(noGun->LiveShells(), 1);
    EXPECT_EQ(noGun->ShotSounds(), 1);

    // No templates, no sounds, no reload clips: silent and empty, no fault.
    Object* o = world.CreateObject("Bare");
    o->AddComponent<kit::Gun>();
    auto* bare = o->AddComponent<GunEffects>();
    // Turned on without a template, so that the shell sequence does start and has to cope with the
    // empty handle.
    bare->useShell = true;
    bare->OnFire(0);
    // A second shot with a delay covers the waiting path as well as the immediate one.
    bare->OnFire(0.05f);
    bare->OnReloadStart();
    RunFor(1.0);
    // None of these counts can be negative, so a sum of 0 means that each one is 0.
    EXPECT_EQ(bare->Flashes() + bare->LiveShells() + bare->ShotSounds() + bare->EjectSounds() + bare->RechamberSounds(), 0);

    // A flash template that lost its particle effect is skipped at run time.
    Object* plain = Template("Plain", false);
    fx->FireParticles = plain;
    // The flash alone is skipped. This shot still plays its sound, which is the 1 in the bounds at
    // the end.
    fx->OnFire(0);
    EXPECT_EQ(fx->Flashes(), 0);

    // The random pick stays inside the list and an empty entry is skipped.
    fx->FireSounds = {{"gunshot_3"}, {}};
    fx->useShell = false;
    // One of the two entries is empty, so about 100 of the 200 shots should sound. The margin of
    // 40 is more than five standard deviations (about 7), so chance practically never fails the
    // test.
    for (int i = 0; i < 200; ++i) fx->OnFire(0);
    EXPECT_GT(fx->ShotSounds(), 1 + 60);
    EXPECT_LT(fx->ShotSounds(), 1 + 140);
}

TEST_F(GunEffectsTest, AFlashWithoutAParticleEffectAtItsRootIsRefused) {
    EXPECT_NO_THROW(fx->OnValidate());
    // The effect sits on a child, so the template contains one but its root does not.
    Object* nested = world.CreateObject("Nested Flash");
    Object* inner = world.CreateObject("Inner");
    inner->GetTransform().SetParent(&nested->GetTransform(), false);
    inner->AddComponent<ParticleEffect>();
    world.MakeTemplate(nested);
    fx->FireParticles = nested;
    try {
        fx->OnValidate();
        FAIL() << "accepted";
    } catch (const FieldError& e) {
        // The message must name the field, so that whoever edits the content can find it.
        EXPECT_NE(std::string(e.what()).find("FireParticles"), std::string::npos) << e.what();
    }
    fx->FireParticles = {};
    EXPECT_NO_THROW(fx->OnValidate()) << "no flash at all is allowed";
}

}  // namespace
