// The gun shop and the hero's guns from the command line and the shipped timelines, with a fresh
// data folder: coins set, the rifle bought in the main menu, then in the level the weapon switch
// offering exactly what is owned, a rifle burst with its flashes and sounds, reloads heard or
// dropped by a switch; and content that would break saved progress refused at load.

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <sys/wait.h>

#include "app/session.h"
#include "app/test_support/run_tether.h"
#include "engine/core/test_support/temp_dir.h"
#include "game/combat/player_fighting_mech.h"
#include "kit/character/character_motor.h"
#include "kit/character/gun.h"

namespace fs = std::filesystem;

namespace {

// TETHER_SOURCE_DIR is a macro the build must define, so the tests read the shipped content from
// the source tree. Tests that change content edit a copy and never this folder.
const fs::path kContent = fs::path(TETHER_SOURCE_DIR) / "content";

using Outcome = tether::test::TetherRun;
tether::test::TetherRun Tether(const std::string& args) { return tether::test::RunTether(args); }

// Each test gets its own temporary folder, so coins and owned guns saved by one test can't reach
// another.
class GunsRun : public ::testing::Test {
protected:
    engine::test::TempDir temp;
    // Initialised from temp, so it must stay declared after it: members are constructed in
    // declaration order.
    const fs::path data = temp.Path() / "data";

    // Runs the program twice on the same data folder. The first run saves 1200 coins; the second
    // plays the shop_buy.json timeline in scene 1 and writes a report, which is parsed into
    // shopReport. What the shop saved stays in the data folder for a later session to load.
    void BuyTheRifle() {
        ASSERT_EQ(Tether("prefs set TotalCoins 1200 --data-dir " + data.string()).exit, 0);
        fs::path report = temp.Path() / "shop.json";
        Outcome r = Tether("--headless --scene 1 --seed 1 --data-dir " + data.string() + " --input " +
                       (kContent / "demo" / "shop_buy.json").string() + " --report " + report.string());
        ASSERT_EQ(r.exit, 0) << r.out;
        shopReport = nlohmann::json::parse(std::ifstream(report));
    }
    nlohmann::json shopReport;
};

TEST_F(GunsRun, TheShopSpendsCoinsOnTheRifleAndTheLevelOffersWhatIsOwned) {
    BuyTheRifle();
    const nlohmann::json& prefs = shopReport["prefs"];
    // 1200 coins less the 200 left puts the rifle's price at 1000. The pistol became owned without
    // costing anything.
    EXPECT_EQ(prefs.value("TotalCoins", -1), 200);
    EXPECT_EQ(prefs.value("OwnedGun1", -1), 1) << "the pistol is granted when the shop shows it";
    EXPECT_EQ(prefs.value("OwnedGun2", -1), 1);
    // A gun that was never owned has no key at all, which is not the same as a stored 0.
    EXPECT_FALSE(prefs.contains("OwnedGun3")) << prefs.dump();
    const nlohmann::json& shop = shopReport["shop"];
    // The report shows the shop as the timeline left it, on the launcher. With 200 coins against a
    // price of 2500 the buy button is still shown, but in red. There is no next gun to step to,
    // only a previous one.
    EXPECT_EQ(shop["name"], "Launcher");
    EXPECT_EQ(shop["buyLabel"], "Buy 2500");
    EXPECT_EQ(shop["buyColour"], nlohmann::json::array({1.0, 0.0, 0.0, 1.0}));
    EXPECT_EQ(shop["buyShown"], true);
    EXPECT_EQ(shop["nextShown"], false);
    EXPECT_EQ(shop["previousShown"], true);
    EXPECT_EQ(shopReport["componentFaults"], 0);

    // This session runs inside the test on the data folder the two program runs wrote, so what the
    // hero owns here comes only from saved progress.
    tether::SessionSettings settings;
    settings.contentDir = kContent;
    settings.dataDir = data;
    settings.seed = 1;
    settings.scene = "2";
    settings.inputFile = (kContent / "demo" / "guns_level.json").string();
    tether::Session s(settings);
    // Steps in fixed frames of 1/60 s. The 1e-6 margin keeps rounding in the summed time from
    // adding one frame too many. A time already passed runs no frames, so the calls below must go
    // forward in time.
    auto runUntil = [&s](double t) {
        while (s.Elapsed() < t - 1e-6) s.Tick(1.0f / 60.0f);
    };
    // Takes a fresh report at each call, so the counts are a snapshot: call it again after running
    // further. If the rifle has no entry the result is null, and the comparisons with numbers then
    // fail.
    auto rifleEffects = [&s]() {
        const nlohmann::json report = s.Report();
        for (const auto& e : report["gunEffects"])
            if (e["path"] == "Hero/Rifle") return e;
        // Null stands for "no such entry" and makes the checks that follow fail.
        return nlohmann::json();
    };

    // Stepping: pistol, rifle, bare hands (the launcher is not owned), back to the rifle.
    struct Step {
        double at;
        int weapon;
        const char* icon;
    };
    // The weapons come in the order 1, 2, 0, 2. Going from 2 to 0 shows that the unowned 3 is
    // skipped. The hero's own weapon and the switch on the screen are checked apart, since either
    // could change without the other.
    for (Step step : {Step{3.2, 1, "Pistol"}, Step{3.7, 2, "Rifle"}, Step{4.2, 0, "Fists"}, Step{4.7, 2, "Rifle"}}) {
        runUntil(step.at);
        SCOPED_TRACE("at " + std::to_string(step.at));
        nlohmann::json r = s.Report();
        EXPECT_EQ(r["hero"]["weapon"], step.weapon);
        EXPECT_EQ(r["weaponSwitch"]["current"], step.weapon);
        EXPECT_EQ(r["weaponSwitch"]["fists"], step.weapon == 0);
        EXPECT_EQ(r["weaponSwitch"]["guns"], step.weapon != 0);
        EXPECT_EQ(r["weaponSwitch"]["icon"], std::string("UI/InGame/Weapon Switch/Icons/") + step.icon);
        if (step.weapon == 1) {
            // 3.4 lies after the punch and before the next weapon change is checked at 3.7. A hit
            // of -1 means no blow is under way, so the gun in hand kept the punch from starting.
            runUntil(3.4);  // a punch pressed at 3.25 with the pistol in hand
            EXPECT_EQ(s.World().Find("Hero")->GetComponent<game::PlayerFightingMech>()->hit, -1);
        }
        if (step.weapon == 0) {
            // Reading 0.05 s after the press catches the blow while it is still under way. Any
            // index from 0 up will do, as the choice of blow doesn't matter here.
            runUntil(4.3);  // ... and at 4.25 bare-handed
            EXPECT_GE(s.World().Find("Hero")->GetComponent<game::PlayerFightingMech>()->hit, 0);
        }
    }

    // A one-second burst: every shot flashes, sounds and throws a shell.
    kit::Gun* rifle = s.World().Find("Hero/Rifle")->GetComponent<kit::Gun>();
    runUntil(6.2);
    // Rounds missing from the clip count as shots fired, which holds only while the burst fits in
    // one clip and no reload has happened yet.
    const int shots = rifle->ClipSize - rifle->RoundsLeft();
    // One shot either way is allowed for where the burst's start and end fall between frames. The
    // effect counts below must match the real number of shots exactly, not the expected 10.
    EXPECT_NEAR(shots, 10, 1);
    nlohmann::json fx = rifleEffects();
    EXPECT_EQ(fx["flashes"], shots);
    EXPECT_EQ(fx["shotSounds"], shots);
    EXPECT_EQ(fx["shells"], shots);
    EXPECT_EQ(fx["ejectSounds"], 0);

    // The reload pressed at 6.5 is heard at 6.6 and 7.2.
    struct Heard {
        double at;
        int eject, rechamber;
    };
    // Each sound is bracketed by a sample 0.05 s, or three frames, before and after it. The eject
    // comes 0.1 s after the press (6.5 to 6.6) and the rechamber 0.7 s after it (6.5 to 7.2). Both
    // counts start at 0 because the burst caused no reload.
    for (Heard h : {Heard{6.55, 0, 0}, Heard{6.65, 1, 0}, Heard{7.15, 1, 0}, Heard{7.25, 1, 1}}) {
        runUntil(h.at);
        SCOPED_TRACE("at " + std::to_string(h.at));
        fx = rifleEffects();
        EXPECT_EQ(fx["ejectSounds"], h.eject);
        EXPECT_EQ(fx["rechamberSounds"], h.rechamber);
    }

    // The reload at 9.5, cut by a switch to bare hands 0.05 s later, is never heard; the rifle's
    // shells went with it.
    runUntil(10.4);
    // A full reload from 9.5 would have been heard at 9.6 and 10.2. By 10.4 both times have
    // passed, so counts still at 1 from the first reload show that the second was dropped, not
    // merely late.
    fx = rifleEffects();
    EXPECT_EQ(fx["ejectSounds"], 1);
    EXPECT_EQ(fx["rechamberSounds"], 1);
    EXPECT_EQ(fx["shells"], 0);
    // Compared with each other and not with the earlier shots, so the check holds even if more
    // rounds were fired after 6.2.
    EXPECT_EQ(fx["flashes"], fx["shotSounds"]);
    nlohmann::json r = s.Report();
    EXPECT_EQ(r["hero"]["weapon"], 0);
    EXPECT_EQ(r["componentFaults"], 0);
}

TEST_F(GunsRun, TheShopWorksFromTheKeyboard) {
    ASSERT_EQ(Tether("prefs set TotalCoins 1200 --data-dir " + data.string()).exit, 0);
    const fs::path timeline = temp.Path() / "keys.json";
    // The temporary stream is closed at the end of this statement, so the whole timeline is on
    // disk before the session reads it.
    std::ofstream(timeline) << R"({"events": [
        {"at": 0.3, "type": "click", "label": "SHOP"},
        {"at": 0.6, "type": "press", "button": "MenuNext"},
        {"at": 0.9, "type": "press", "button": "Submit"},
        {"at": 1.2, "type": "press", "button": "MenuPrevious"},
        {"at": 1.5, "type": "press", "button": "Cancel"}]})";
    tether::SessionSettings settings;
    settings.contentDir = kContent;
    settings.dataDir = data;
    settings.seed = 1;
    settings.scene = "1";
    settings.inputFile = timeline.string();
    tether::Session s(settings);
    auto runUntil = [&s](double t) {
        while (s.Elapsed() < t - 1e-6) s.Tick(1.0f / 60.0f);
    };
    // Each check comes 0.1 s after an event of the timeline, so the press has been handled and the
    // next one hasn't happened yet.
    runUntil(0.7);
    // The shop opens on index 0, so a single MenuNext shows the rifle.
    EXPECT_EQ(s.Report()["shop"]["name"], "Rifle");
    runUntil(1.0);
    EXPECT_EQ(s.Report()["prefs"]["TotalCoins"], 200);
    EXPECT_EQ(s.Report()["prefs"]["OwnedGun2"], 1);
    // Once a gun is owned its buy button is hidden, whatever coins are left.
    EXPECT_EQ(s.Report()["shop"]["buyShown"], false);
    runUntil(1.3);
    EXPECT_EQ(s.Report()["shop"]["index"], 0);
    runUntil(1.6);
    EXPECT_TRUE(s.Report()["shop"].is_null()) << "closed";
    EXPECT_TRUE(s.World().Find("Canvas/Main")) << "back on the main panel";
    EXPECT_EQ(s.Report()["componentFaults"], 0);
}

// The first component of this type in an object tree (a scene's "objects" or a template).
nlohmann::json* FindComponent(nlohmann::json& node, const std::string& type) {
    // Lists are searched in order and the first match wins. The result points into the caller's
    // tree, so an edit through it changes that tree, and it is valid only while the tree keeps its
    // shape.
    if (node.is_array()) {
        for (auto& o : node)
            if (auto* c = FindComponent(o, type)) return c;
        return nullptr;
    }
    // An object's own components are tried before its children, so a match on a parent wins over
    // one deeper down.
    if (node.contains("components"))
        for (auto& c : node["components"])
            if (c.value("type", "") == type) return &c;
    if (node.contains("children")) return FindComponent(node["children"], type);
    return nullptr;
}

TEST_F(GunsRun, ContentThatWouldBreakTheShopOrTheGunsIsRefusedAtLoad) {
    struct Row {
        const char* file;
        const char* type;  // component edited
        std::function<void(nlohmann::json&)> edit;
        const char* message;
    };
    // Each row breaks one rule in one file. The last row replaces the template's ParticleEffect
    // altogether, and the complaint then comes from the GunEffects component that refers to the
    // template, not from the edited file.
    const std::vector<Row> rows = {
        {"scenes/main_menu.json", "Shop", [](nlohmann::json& c) { c["Guns"][1]["price"] = -5; },
         "component 'Shop': Guns[1] (\"Rifle\"): price -5 is below 0"},
        {"scenes/main_menu.json", "Shop", [](nlohmann::json& c) { c["Guns"][2]["index"] = 2; },
         "Guns[2] (\"Launcher\"): index 2 is used by an earlier gun"},
        {"scenes/city.json", "UIWeaponSwitch", [](nlohmann::json& c) { c["Guns"] = nlohmann::json::array(); },
         "component 'UIWeaponSwitch': Guns: needs at least one record"},
        {"templates/muzzle_flash.json", "ParticleEffect", [](nlohmann::json& c) { c = {{"type", "AudioSource"}}; },
         "component 'GunEffects': FireParticles: 'Muzzle Flash' has no ParticleEffect at its root"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.file) + ": " + row.message);
        // The copy is deleted and made again for every row. Otherwise the damage of an earlier row
        // would stay in place and could be the one reported.
        fs::path copy = temp.Path() / "content";
        fs::remove_all(copy);
        fs::copy(kContent, copy, fs::copy_options::recursive);
        nlohmann::json file = nlohmann::json::parse(std::ifstream(copy / row.file));
        // A scene keeps its trees in an "objects" list, while a template file is itself one
        // object.
        nlohmann::json* component = FindComponent(file.contains("objects") ? file["objects"] : file, row.type);
        ASSERT_NE(component, nullptr);
        row.edit(*component);
        std::ofstream(copy / row.file) << file.dump(1);
        Outcome r = Tether("--validate --content " + copy.string());
        // Exit code 2 is the refusal. The message is checked as well, so a refusal for some other
        // reason doesn't pass.
        EXPECT_EQ(r.exit, 2) << r.out;
        EXPECT_NE(r.out.find(row.message), std::string::npos) << r.out;
    }
}

}  // namespace
