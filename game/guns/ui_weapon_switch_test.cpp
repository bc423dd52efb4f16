// The weapon switch: stepping over owned slots both ways (one table of owned keys and presses),
// what each slot shows, the motor following, what start leaves alone, and the slots or motor that
// are not there.

#include "game/guns/ui_weapon_switch.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>

#include "engine/core/test_support/temp_dir.h"
#include "engine/core/world.h"
#include "engine/log/log.h"
#include "engine/physics/physics_system.h"
#include "engine/storage/storage_system.h"
#include "game/level/saved_progress.h"
#include "kit/character/gun.h"
#include "kit/character/player_controller.h"

using namespace engine;
using namespace game;

namespace {

constexpr float kFrame = 1.0f / 60.0f;

/// A hero carrying `guns` guns (slots 1..guns) and a switch of `slots` records with icons, two melee
/// buttons and two gun buttons.
struct Rig {
    // Members are built top to bottom and destroyed in reverse, so the directory exists before the
    // world and its storage system and outlives both; keep this order.
    test::TempDir dir;
    World world;
    StorageSystem& storage = world.AddSystem<StorageSystem>(dir.Path());
    Object* hero = nullptr;
    kit::CharacterMotor* motor = nullptr;
    UIWeaponSwitch* sw = nullptr;
    std::vector<Object*> icons, fists, others;

    // Record k carries icon k and slot number k, with 0 for bare hands. The gun of slot n sits at
    // Weapons[n - 1], so the default five records pair with four guns. With withHero false, hero
    // and motor stay null and guns is ignored.
    explicit Rig(int slots = 5, int guns = 4, bool withHero = true) {
        world.AddSystem<PhysicsSystem>();
        if (withHero) {
            hero = world.CreateObject("Hero");
            hero->AddComponent<kit::PlayerController>();
            motor = hero->AddComponent<kit::CharacterMotor>();
            for (int i = 1; i <= guns; ++i) {
                Object* g = world.CreateObject("Gun " + std::to_string(i));
                g->GetTransform().SetParent(&hero->GetTransform(), false);
                motor->Weapons.emplace_back(g->AddComponent<kit::Gun>());
            }
        }
        Object* ui = world.CreateObject("Weapon Switch");
        sw = ui->AddComponent<UIWeaponSwitch>();
        for (int k = 0; k < slots; ++k) {
            icons.push_back(world.CreateObject("Icon " + std::to_string(k)));
            icons.back()->SetActive(k == 0);
            sw->Guns.push_back({icons.back(), k});
        }
        for (const char* n : {"Punch", "Kick"}) fists.push_back(world.CreateObject(n));
        for (const char* n : {"Fire", "Aim"}) {
            others.push_back(world.CreateObject(n));
            others.back()->SetActive(false);
        }
        for (Object* o : fists) sw->FistBtns.emplace_back(o);
        for (Object* o : others) sw->otherBtns.emplace_back(o);
        Object* rounds = world.CreateObject("Rounds");
        sw->Rounds = rounds->AddComponent<Text>();
    }
    void Key(int n, int value) { SavedProgress(world).Set(SavedProgress::GunKey(n), value); }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) world.Tick(kFrame);
    }
    /// The slot the display shows: fists or guns, and exactly one icon.
    void ExpectShows(int slot) {
        for (Object* o : fists) EXPECT_EQ(o->ActiveSelf(), slot == 0) << o->Name();
        for (Object* o : others) EXPECT_EQ(o->ActiveSelf(), slot != 0) << o->Name();
        for (std::size_t k = 0; k < icons.size(); ++k)
            EXPECT_EQ(icons[k]->ActiveSelf(), static_cast<int>(k) == slot) << icons[k]->Name();
    }
};

TEST(UIWeaponSwitch, StepsOverOwnedSlotsBothWaysAndTheMotorFollows) {
    struct Row {
        const char* name;
        std::map<int, int> keys;
        std::string presses;  // N next, P previous
        std::vector<int> slots;
    };
    // With 2 and 4 owned, next from 0 passes 1, stops at 2, passes 3, stops at 4 and wraps to 0;
    // previous from 0 wraps straight to 4. Bare hands need no key, so with none owned each press
    // comes back to 0.
    const std::vector<Row> rows = {
        {"2 and 4 owned, next", {{2, 1}, {4, 1}}, "NNNN", {2, 4, 0, 2}},
        {"2 and 4 owned, previous", {{2, 1}, {4, 1}}, "PPP", {4, 2, 0}},
        {"none owned", {}, "NPN", {0, 0, 0}},
        {"a key holding 7 counts, 0 does not", {{3, 7}, {1, 0}}, "NNP", {3, 0, 3}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // A new world and directory for each row, so keys of one row cannot count as owned in the
        // next.
        Rig rig;
        for (auto [n, v] : row.keys) rig.Key(n, v);
        rig.Frames(1);
        for (std::size_t i = 0; i < row.presses.size(); ++i) {
            if (row.presses[i] == 'N') rig.sw->NextWeapon();
            else rig.sw->PrevWeapon();
            SCOPED_TRACE("press " + std::to_string(i));
            // Checked before the next tick: the press itself has to move the switch, the motor and
            // the display.
            EXPECT_EQ(rig.sw->CurrentWeapon, row.slots[i]);
            EXPECT_EQ(rig.motor->CurrentWeapon(), row.slots[i]);
            rig.ExpectShows(row.slots[i]);
            rig.Frames(1);
        }
        EXPECT_EQ(rig.world.ComponentFaults(), 0);
    }
}

TEST(UIWeaponSwitch, StartsBareHandedLeavingTheDisplayAsSetAndShowsTheRoundsOfAGun) {
    Rig rig;
    // The switch says slot 3 while the icon shown is 2, so that after the start frame the reset
    // number and the untouched icon can be told apart.
    rig.sw->CurrentWeapon = 3;
    rig.icons[0]->SetActive(false);
    rig.icons[2]->SetActive(true);
    rig.Key(2, 1);
    rig.Frames(1);
    EXPECT_EQ(rig.sw->CurrentWeapon, 0);
    EXPECT_EQ(rig.sw->Controller.Get(), rig.motor) << "found beside the player controller";
    EXPECT_EQ(rig.motor->CurrentWeapon(), 0);
    EXPECT_TRUE(rig.icons[2]->ActiveSelf()) << "left as the editor set it until the first switch";
    EXPECT_EQ(rig.sw->Rounds->Value, "");

    rig.sw->NextWeapon();
    rig.Frames(1);
    EXPECT_EQ(rig.sw->Rounds->Value, "30");
    // Index 1 is the gun of slot 2. Its count changes without a switch, so the text has to be
    // refreshed by the frame.
    rig.motor->Weapons[1]->Rounds = 17;
    rig.Frames(1);
    EXPECT_EQ(rig.sw->Rounds->Value, "17");
    rig.sw->NextWeapon();
    rig.Frames(1);
    EXPECT_EQ(rig.sw->Rounds->Value, "") << "bare hands";
}

TEST(UIWeaponSwitch, SlotsTheHeroDoesNotCarryAreSkippedAndLoggedOnce) {
    LogCapture log;
    // Records 0 to 5 against four guns: slot 5 lies past the end of Weapons, and slot 3 becomes an
    // empty handle within it. Both have their keys set below.
    Rig rig(6, 4);
    rig.motor->Weapons[2] = {};  // slot 3 lost its gun
    for (int n = 1; n <= 5; ++n) rig.Key(n, 1);
    rig.Frames(1);
    std::vector<int> seen;
    // Next, previous, next is one step in all but crosses each gap both ways: from 2 it goes to 4,
    // back to 2 and to 4 again, passing slot 3 three times. Eight rounds make two laps of 1, 2, 4,
    // 0, and the log must still hold one line for each skipped slot.
    for (int i = 0; i < 8; ++i) {
        rig.sw->NextWeapon();
        seen.push_back(rig.sw->CurrentWeapon);
        rig.sw->PrevWeapon();
        rig.sw->NextWeapon();
    }
    EXPECT_EQ(seen, (std::vector<int>{1, 2, 4, 0, 1, 2, 4, 0}));
    EXPECT_EQ(log.Count("UIWeaponSwitch: the hero carries no gun in slot 3; it is skipped"), 1);
    EXPECT_EQ(log.Count("UIWeaponSwitch: the hero carries no gun in slot 5; it is skipped"), 1);
    EXPECT_EQ(rig.world.ComponentFaults(), 0);
}

TEST(UIWeaponSwitch, WithoutAMotorTheButtonsStillStepTheDisplay) {
    LogCapture log;
    Rig rig(3, 0, false);
    rig.Key(2, 1);
    rig.Frames(1);
    EXPECT_TRUE(log.ContainsFragment("no character motor found"));
    // Only key 2 is set: next passes 1 and stops at 2, previous passes 1 again and ends on bare
    // hands.
    rig.sw->NextWeapon();
    EXPECT_EQ(rig.sw->CurrentWeapon, 2);
    rig.ExpectShows(2);
    rig.sw->PrevWeapon();
    EXPECT_EQ(rig.sw->CurrentWeapon, 0);
    rig.ExpectShows(0);
    EXPECT_EQ(rig.world.ComponentFaults(), 0);
}

TEST(UIWeaponSwitch, NoRecordsIsRefusedAndNeverLoops) {
    // With no records there is not even a bare-hands slot to come back to, so a search that ran
    // until it found one would not end.
    Rig rig(0, 2);
    EXPECT_THROW(rig.sw->OnValidate(), FieldError);
    rig.Frames(1);
    rig.sw->PrevWeapon();
    EXPECT_EQ(rig.sw->CurrentWeapon, 0);
    rig.sw->NextWeapon();
    EXPECT_EQ(rig.sw->CurrentWeapon, 0);
    Rig one(1, 2);
    EXPECT_NO_THROW(one.sw->OnValidate());
}

}  // namespace
