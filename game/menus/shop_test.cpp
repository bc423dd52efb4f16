// The gun shop and the coin display: the buy button's label, colour and effect as rows of balance
// and price, browsing and reopening, guns owned from the start, no second payment for an owned gun,
// entries refused at load, and the balance shown within a frame.

#include "game/menus/shop.h"

#include <gtest/gtest.h>

#include "engine/core/test_support/temp_dir.h"
#include "engine/core/world.h"
#include "engine/log/log.h"
#include "engine/storage/storage_system.h"
#include "engine/ui/ui_components.h"
#include "game/level/saved_progress.h"
#include "game/menus/update_total_coins.h"

using namespace engine;
using namespace game;

namespace {

// The shop's own colours are local to its source file, so a change there must be repeated here.
const Color kWhite{1, 1, 1, 1};
const Color kRed{1, 0, 0, 1};

/// A closed shop panel with its buttons, label and one display object per entry.
struct ShopRig {
    // Declared first, so the folder outlives the world that stores in it.
    test::TempDir dir;
    World world;
    StorageSystem& storage = world.AddSystem<StorageSystem>(dir.Path());
    Object* panel;
    Shop* shop;
    Object *next, *previous, *buy;
    Text* label;

    // The panel is switched off before the Shop is added, so OnEnable waits for Open. A test can
    // set the balance and owned guns in between, and the first refresh sees them.
    explicit ShopRig(std::vector<Gun> guns) {
        panel = world.CreateObject("Shop");
        panel->SetActive(false);
        auto child = [this](const char* name) {
            Object* o = world.CreateObject(name);
            o->GetTransform().SetParent(&panel->GetTransform(), false);
            return o;
        };
        next = child("Next");
        previous = child("Previous");
        buy = child("Buy");
        Object* text = world.CreateObject("Label");
        // The label hangs below the buy button, so it disappears with it.
        text->GetTransform().SetParent(&buy->GetTransform(), false);
        label = text->AddComponent<Text>();
        // The displays must be attached before the list is moved into the shop below.
        for (Gun& g : guns) g.GunObj = child(("Show " + g.Name).c_str());
        shop = panel->AddComponent<Shop>();
        shop->Guns = std::move(guns);
        shop->NextBtn = next;
        shop->PreviousBtn = previous;
        shop->Buybtn = buy;
        shop->BuyTxt = text;
    }
    // Made anew on each call; the values live in the world's storage, so a test and the shop see
    // each other's writes.
    SavedProgress Progress() { return SavedProgress(world); }
    void Open() { panel->SetActive(true); }
    // Reads the gun's own flag. With the panel closed its children are inactive in the hierarchy
    // anyway, which would hide whether the shop itself switched the guns off.
    bool Shown(int entry) const { return shop->Guns[static_cast<std::size_t>(entry)].GunObj->ActiveSelf(); }
};

// The number comes before the price, so Entry("Rifle", 2, 500) is gun 2 for 500 coins.
Gun Entry(const char* name, int index, int price, bool unlocked = false) {
    Gun g;
    g.Name = name;
    g.index = index;
    g.price = price;
    g.Unlocked = unlocked;
    return g;
}

TEST(Shop, TheBuyButtonByBalanceAndPrice) {
    struct Row {
        int balance;
        const char* label;
        Color colour;
        int balanceAfter;
        bool owned;
    };
    // Balances below, at and one coin above the price of 500; the last pays and keeps 501 - 500 =
    // 1.
    for (Row row : {Row{300, "Buy 500", kRed, 300, false}, Row{500, "Buy 500", kWhite, 500, false},
                    Row{501, "Buy 500", kWhite, 1, true}}) {
        SCOPED_TRACE("balance " + std::to_string(row.balance));
        ShopRig rig({Entry("Rifle", 2, 500), Entry("Launcher", 3, 2500)});
        // Set before opening, because the label's colour is worked out at a refresh, not every
        // frame.
        rig.Progress().Set("TotalCoins", row.balance);
        rig.Open();
        EXPECT_TRUE(rig.buy->ActiveSelf());
        EXPECT_EQ(rig.label->Value, row.label);
        EXPECT_EQ(rig.label->Colour, row.colour);
        EXPECT_FALSE(rig.previous->ActiveSelf());
        EXPECT_TRUE(rig.next->ActiveSelf());

        rig.shop->BuyGun();
        EXPECT_EQ(rig.Progress().TotalCoins(), row.balanceAfter);
        EXPECT_EQ(rig.Progress().OwnedGun(2), row.owned ? 1 : 0);
        EXPECT_EQ(rig.buy->ActiveSelf(), !row.owned);
        // The launcher, not on show, must stay unowned whatever happens to the rifle.
        EXPECT_EQ(rig.Progress().OwnedGun(3), 0);
        if (!row.owned) {
            bool written = false;
            // OwnedGun gives 0 for a key that was never written, so only the list of entries can
            // show that nothing was stored.
            for (const auto& e : rig.storage.Prefs().Entries()) written |= e.Key == "OwnedGun2";
            EXPECT_FALSE(written) << "a refused purchase writes nothing";
        }
    }
}

// Three presses on three guns give index 1, 2 and again 2, which covers the stop at the end. The
// pistol is owned, so the label is first written for a later gun.
TEST(Shop, BrowsingShowsOneGunAndReopeningStartsAtTheFirst) {
    ShopRig rig({Entry("Pistol", 1, 0, true), Entry("Rifle", 2, 1000), Entry("Launcher", 3, 2500)});
    rig.Open();
    EXPECT_TRUE(rig.Shown(0));
    EXPECT_FALSE(rig.Shown(1));
    rig.shop->Next();
    rig.shop->Next();
    rig.shop->Next();  // past the last: stays
    EXPECT_EQ(rig.shop->Index(), 2);
    EXPECT_TRUE(rig.Shown(2));
    EXPECT_FALSE(rig.Shown(0));
    EXPECT_FALSE(rig.next->ActiveSelf());
    EXPECT_TRUE(rig.previous->ActiveSelf());
    EXPECT_EQ(rig.label->Value, "Buy 2500");
    rig.shop->Previous();
    EXPECT_EQ(rig.shop->Index(), 1);
    EXPECT_TRUE(rig.next->ActiveSelf());

    // Closed while the rifle is on show, so the reopening below has an index of 1 to reset.
    rig.panel->SetActive(false);
    for (int i = 0; i < 3; ++i) EXPECT_FALSE(rig.Shown(i)) << "closing hides every gun";
    rig.Open();
    EXPECT_EQ(rig.shop->Index(), 0);
    EXPECT_TRUE(rig.Shown(0));
    EXPECT_TRUE(rig.next->ActiveSelf());
    EXPECT_FALSE(rig.previous->ActiveSelf());
}

// One gun for each way of standing in progress: key 1 written beforehand, Unlocked with no key
// yet, and a key with another value than 1. The steps share one balance, so their order matters.
TEST(Shop, GunsOwnedFromTheStartAreWrittenWhenFirstShownAndNeverPaidForAgain) {
    ShopRig rig({Entry("Pistol", 1, 0), Entry("Rifle", 2, 800, true), Entry("Shotgun", 4, 300)});
    rig.Progress().Set("TotalCoins", 2000);
    rig.Progress().Set("OwnedGun1", 1);
    rig.Progress().Set("OwnedGun4", 7);  // owned for the weapon switch, not for the shop
    rig.Open();
    EXPECT_FALSE(rig.buy->ActiveSelf()) << "key 1: owned";
    EXPECT_EQ(rig.Progress().OwnedGun(2), 0) << "not written before the shop shows it";
    rig.shop->BuyGun();
    EXPECT_EQ(rig.Progress().TotalCoins(), 2000) << "an owned gun is not paid for again";

    rig.shop->Next();
    EXPECT_FALSE(rig.buy->ActiveSelf());
    EXPECT_EQ(rig.Progress().OwnedGun(2), 1) << "granted in the editor, written when shown";
    // With 2000 coins the rifle's 800 could be paid, so an unchanged balance proves the refusal.
    rig.shop->BuyGun();
    EXPECT_EQ(rig.Progress().TotalCoins(), 2000);

    rig.shop->Next();
    EXPECT_TRUE(rig.buy->ActiveSelf()) << "the shop owns a gun only when its key holds 1";
    EXPECT_EQ(rig.label->Value, "Buy 300");
    rig.shop->BuyGun();
    // 2000 - 300 = 1700, and the sale replaces the 7 under the gun's key with 1.
    EXPECT_EQ(rig.Progress().TotalCoins(), 1700);
    EXPECT_EQ(rig.Progress().OwnedGun(4), 1);
    // Calls saved progress directly, past the shop, to show that the refusal also holds there.
    EXPECT_FALSE(rig.Progress().BuyGun(4, 300)) << "and only once";
    EXPECT_EQ(rig.Progress().TotalCoins(), 1700);
}

// Each fragment names the offending entry as well as the reason, so a message that blames the
// wrong gun fails too. The accepted row leaves a gap between 1 and 3: numbers must differ, not
// follow on.
TEST(Shop, EntriesThatWouldBreakSavedProgressAreRefused) {
    struct Row {
        const char* name;
        std::vector<Gun> guns;
        const char* fragment;  // empty: accepted
    };
    const std::vector<Row> rows = {
        {"no entry", {}, "at least one gun"},
        {"negative price", {Entry("Pistol", 1, 0), Entry("Gift", 2, -50)}, "Guns[1] (\"Gift\"): price -50"},
        {"bare hands' number", {Entry("Fists", 0, 10)}, "Guns[0] (\"Fists\"): index 0 is below 1"},
        {"one number twice", {Entry("Rifle", 2, 10), Entry("Carbine", 2, 20)}, "Guns[1] (\"Carbine\"): index 2 is used"},
        {"free and numbered apart", {Entry("Pistol", 1, 0), Entry("Rifle", 3, 10)}, ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The panel is never opened; OnValidate is called by hand on the list as given.
        ShopRig rig(row.guns);
        if (!*row.fragment) {
            EXPECT_NO_THROW(rig.shop->OnValidate());
            continue;
        }
        try {
            rig.shop->OnValidate();
            // Reached only when nothing was thrown. An exception of another type is not caught
            // here and fails the test by itself.
            ADD_FAILURE() << "accepted";
        } catch (const FieldError& e) {
            EXPECT_NE(std::string(e.what()).find(row.fragment), std::string::npos) << e.what();
        }
    }
}

// Covers both outcomes of the lookup at start: a text that follows the balance, and an object
// without one.
TEST(UpdateTotalCoins, ShowsTheBalanceWithinAFrameOrLogsOnceWithoutAText) {
    test::TempDir dir;
    World world;
    world.AddSystem<StorageSystem>(dir.Path());
    Object* coins = world.CreateObject("Coins");
    // The Text goes on first, since the display looks for it once, when it starts.
    auto* text = coins->AddComponent<Text>();
    coins->AddComponent<UpdateTotalCoins>();
    world.Tick(1.0f / 60);
    EXPECT_EQ(text->Value, "0");
    SavedProgress(world).Set("TotalCoins", 1234);
    world.Tick(1.0f / 60);
    EXPECT_EQ(text->Value, "1234");

    // Captures from here on, so only the object without a text can add to the count.
    LogCapture log;
    world.CreateObject("Bare")->AddComponent<UpdateTotalCoins>();
    // Five frames and one message: the warning belongs to the start, and later frames must pass
    // without logging or faulting.
    for (int i = 0; i < 5; ++i) world.Tick(1.0f / 60);
    EXPECT_EQ(log.Count("UpdateTotalCoins: 'Bare' has no Text to show the coins in"), 1);
    EXPECT_EQ(world.ComponentFaults(), 0);
}

}  // namespace
