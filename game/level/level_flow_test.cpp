// The level run from the game's side: saved-progress rules, panels and time scale through the
// states of a run, the objective counter, and success and death close together.

#include <filesystem>

#include <gtest/gtest.h>

#include "engine/core/test_support/temp_dir.h"
#include "engine/log/log.h"
#include "engine/storage/storage_system.h"
#include "game/level/game_manager.h"
#include "game/level/level_intro.h"
#include "game/level/objectives_handler.h"
#include "game/level/saved_progress.h"
#include "kit/character/character_registry.h"
#include "kit/character/kit_hooks.h"
#include "kit/character/player_controller.h"
#include "game/setup.h"
#include "engine/content/content_loader.h"

using namespace engine;
using namespace game;
namespace fs = std::filesystem;
using engine::test::TempDir;

namespace {

/// A level scene built in code: manager, handler, panels, a hero and three enemies.
struct Level {
    // Member order matters: the storage opens in this directory, so it is created before the world
    // and, as members are destroyed in reverse, outlives it.
    TempDir dir;
    World world;
    // Added while the members are initialised, so the storage is there before the constructor body
    // loads a scene that reads saved progress.
    StorageSystem& storage = world.AddSystem<StorageSystem>(dir.Path());
    GameManager* gm = nullptr;
    ObjectivesHandler* oh = nullptr;
    // These point into the current scene and are set again by Build on every load. A copy taken
    // before a reload must not be used after it.
    Object *success, *fail, *pause, *mission, *ingame, *hero, *camera;
    Canvas* controls;
    Text *statement, *coins;
    std::vector<Object*> enemies;
    Object* checkpointTarget;

    explicit Level(int missions = 2) {
        world.SetBuildList({{"Loading", ""}, {"Main Menu", ""}, {"Level", ""}});
        // The builder keeps this pointer and runs again on later loads, so a Level must stay where
        // it was constructed. The mission count is captured by value because the constructor's
        // argument is gone by then.
        world.SetSceneBuilder([this, missions](World& w, const SceneInfo&) { return Build(w, missions); });
        // Loads at once, so Awake has already placed the hero when a test gets its Level; the 1.5
        // seconds to the mission are still to run.
        world.LoadSceneImmediately(2);
    }
    Object* Make(World& w, const char* name, Object* parent = nullptr, bool active = true) {
        Object* o = w.CreateObjectUnderConstruction(name, parent ? &parent->GetTransform() : nullptr);
        o->SetActive(active);
        return o;
    }
    std::vector<Object*> Build(World& w, int missions) {
        enemies.clear();  // a reload builds the scene again
        Object* root = Make(w, "Level");
        Object* canvas = Make(w, "Canvas", root);
        canvas->AddComponent<Canvas>();
        success = Make(w, "Success", canvas, false);
        coins = Make(w, "Coins", success)->AddComponent<Text>();
        fail = Make(w, "Fail", canvas, false);
        pause = Make(w, "Pause", canvas, false);
        mission = Make(w, "Mission", canvas, false);
        statement = Make(w, "Statement", mission)->AddComponent<Text>();
        ingame = Make(w, "InGame", canvas, false);
        Object* ctl = Make(w, "Controls", root);
        controls = ctl->AddComponent<Canvas>();
        hero = Make(w, "Hero", root);
        hero->AddComponent<kit::PlayerController>();
        camera = Make(w, "Camera", root);
        Object* spawn = Make(w, "Spawn", root);
        // Position and rotation both differ from the defaults, so a spawn that was never applied
        // shows up in the checks.
        spawn->GetTransform().SetLocalPosition({5, 0, 7});
        spawn->GetTransform().SetLocalRotation(Quaternion::Euler(0, 90, 0));
        for (int i = 0; i < 3; ++i) enemies.push_back(Make(w, ("Enemy" + std::to_string(i)).c_str(), root, false));
        checkpointTarget = Make(w, "CheckpointGoal", root, false);

        // The handles are filled in while the scene is still under construction, because Awake
        // reads Player, Camera and SpawnPositions as soon as it wakes.
        gm = root->AddComponent<GameManager>();
        gm->Sucesspanel = success;
        gm->Failedpanel = fail;
        gm->Pausedpanel = pause;
        gm->Missionpanel = mission;
        gm->InGameUI = ingame;
        gm->Controls = controls;
        gm->Statment = statement;
        gm->Coins = coins;
        gm->Player = hero;
        gm->Camera = camera;
        gm->SpawnPositions = {Handle<Transform>(&spawn->GetTransform())};
        oh = root->AddComponent<ObjectivesHandler>();
        // All missions share the same enemies and goal and differ in their statement text, which
        // is what tells a test which one was picked.
        for (int m = 0; m < missions; ++m) {
            Mission mm;
            mm.Statment = "Mission " + std::to_string(m);
            Objective kill;
            kill.ObjectiveType = ObjectiveTypes::kill;
            for (Object* e : enemies) kill.AssociatedObjects.push_back({true, Handle<Object>(e)});
            kill.AssociatedObjects.push_back({false, {}});  // an entry without an object counts too
            Objective reach;
            reach.ObjectiveType = ObjectiveTypes::secure;
            reach.AssociatedObjects.push_back({false, Handle<Object>(checkpointTarget)});
            mm.Objectives = {kill, reach};
            oh->AllMissions.push_back(mm);
        }
        // Just the root is returned; the other objects hang below it.
        return {root};
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) world.Tick(1.0f / 60.0f);
    }
    // Rounds to whole frames: 1.4 s gives 84 and 0.2 s gives 12, so the two together cross the 90
    // frames of a 1.5 s delay. These are unscaled frames; with time scale 0 they pass without
    // moving delayed calls on.
    void Seconds(float s) { Frames(static_cast<int>(s * 60.0f + 0.5f)); }
    SavedProgress Progress() { return SavedProgress(world); }
};

}  // namespace

// Runs the reward and unlock rules without a scene, in the order a won level calls them. In these
// rows the first rule adds one when the scene's level is not below Unlocked, the second when the
// current level is above it. With Unlocked 1, current level 2 and scene level 0, only the second
// applies and gives 2.
TEST(SavedProgressRules, RewardUnlocksAndNextLevel) {
    struct Case {
        const char* name;
        int currentLevel, unlocked, sceneLevel;
        int expectCoins, expectUnlocked;
    } cases[] = {
        {"fresh install, level 0", 0, 0, 0, 350, 1},
        {"level 4 pays 1750", 4, 4, 4, 1750, 5},
        {"unlocked 3, current 3, scene 0: neither rule", 3, 3, 0, 1400, 3},
        {"unlocked 1, current 2, scene 0: rule B only", 2, 1, 0, 1050, 2},
        {"unlocked 0, current 0, scene 2: rule A only", 0, 0, 2, 350, 1},
    };
    for (const auto& c : cases) {
        TempDir dir;
        World world;
        world.AddSystem<StorageSystem>(dir.Path());
        SavedProgress p(world);
        // Zeros are not written, so those rows start from the defaults of a store without saved
        // values.
        if (c.currentLevel) p.Set("CurrentLevel", c.currentLevel);
        if (c.unlocked) p.Set("Unlocked", c.unlocked);
        p.UnlockAfterCompletion(c.sceneLevel);
        int reward = p.AddLevelReward();
        p.CountSuccess();
        p.UnlockOnSuccessPanel();
        EXPECT_EQ(reward, c.expectCoins) << c.name;
        EXPECT_EQ(p.TotalCoins(), c.expectCoins) << c.name;
        EXPECT_EQ(p.LevelOpen(), 2) << c.name << ": from its default 1";
        EXPECT_EQ(p.Unlocked(), c.expectUnlocked) << c.name;
    }

    TempDir dir;
    World world;
    world.AddSystem<StorageSystem>(dir.Path());
    SavedProgress p(world);
    p.Set("CurrentLevel", 2);
    p.AdvanceLevel(5);
    EXPECT_EQ(p.CurrentLevel(), 3);
    // The pick is random, so one draw could land in range by luck. Each round starts again from 4,
    // the last of five missions.
    for (int i = 0; i < 20; ++i) {
        p.Set("CurrentLevel", 4);
        p.AdvanceLevel(5);
        EXPECT_GE(p.CurrentLevel(), 0);
        EXPECT_LT(p.CurrentLevel(), 5) << "past the last mission comes a random one";
    }
    p.Set("CurrentLevel", 2147483647);  // one more wraps negative: written as 0
    p.AdvanceLevel(5);
    EXPECT_EQ(p.CurrentLevel(), 0);
    EXPECT_EQ(p.Get("Unlocked", 0), 0) << "advancing never unlocks";

    // One write with the final value: with the file held by another writer the rule waits as a
    // single queued write, so no stop in between can leave a value past the missions on disk.
    p.Set("CurrentLevel", 4);
    // A second connection to the same directory holds the write while the lambda runs, which
    // forces AdvanceLevel to queue its own.
    Database other(dir.Path());
    ASSERT_TRUE(other.TryWrite([&] {
        p.AdvanceLevel(5);
        EXPECT_EQ(world.GetSystem<StorageSystem>()->Prefs().PendingWrites(), 1u);
        EXPECT_LT(p.CurrentLevel(), 5);
    }));
    // Read before the flush and compared after it: a pick drawn again at write time could give
    // another level than the one already shown.
    const std::int32_t shown = p.CurrentLevel();
    EXPECT_TRUE(world.GetSystem<StorageSystem>()->Flush(0));
    EXPECT_EQ(p.CurrentLevel(), shown) << "the random pick is drawn once";
}

TEST(LevelRun, StatementThenPlayThenSuccessWithRewardAndPanels) {
    Level l;
    // These first checks see what Awake did, as no frame has run yet.
    EXPECT_FALSE(kit::CharacterRegistry::SearchDone(l.world));
    EXPECT_EQ(l.hero->GetTransform().Position(), Vector3(5, 0, 7));
    EXPECT_NEAR(l.camera->GetTransform().EulerAngles().y, 90, 1e-3);
    l.Seconds(1.4f);
    EXPECT_FALSE(l.mission->ActiveSelf());
    l.Seconds(0.2f);
    EXPECT_TRUE(l.mission->ActiveSelf()) << "statement 1.5 s after the start";
    EXPECT_EQ(l.world.TimeScale(), 0.0f);
    EXPECT_EQ(l.statement->Value, "Mission 0");

    // Called directly, in place of the player's press on the statement panel.
    l.gm->StartGamePlay();
    EXPECT_EQ(l.world.TimeScale(), 1.0f);
    EXPECT_FALSE(l.mission->ActiveSelf());
    EXPECT_TRUE(l.ingame->ActiveSelf());
    EXPECT_TRUE(l.controls->Enabled());
    for (Object* e : l.enemies) EXPECT_TRUE(e->ActiveSelf());
    // Three enemies plus the entry without an object.
    EXPECT_EQ(l.oh->Enemies(), 4);

    // Pause and resume.
    l.gm->OnClickPause();
    EXPECT_EQ(l.world.TimeScale(), 0.0f);
    EXPECT_TRUE(l.pause->ActiveSelf());
    EXPECT_FALSE(l.ingame->ActiveSelf());
    EXPECT_FALSE(l.controls->Enabled());
    EXPECT_TRUE(l.controls->GetObject()->ActiveSelf()) << "controls are disabled, never deactivated";
    l.gm->OnResume();
    EXPECT_EQ(l.world.TimeScale(), 1.0f);
    EXPECT_FALSE(l.pause->ActiveSelf());

    // Four counted deaths, one of them from outside the objective's list.
    for (int i = 0; i < 3; ++i) l.oh->EnemyKilled();
    // Three of the four counted deaths leave the objective open. EnemyKilled takes no argument, so
    // the count alone decides, not who died.
    EXPECT_EQ(l.oh->CurrentObjective(), 0);
    l.oh->EnemyKilled();
    EXPECT_EQ(l.oh->CurrentObjective(), 1);
    for (Object* e : l.enemies) EXPECT_FALSE(e->ActiveSelf()) << "cleared objects go away";
    EXPECT_TRUE(l.checkpointTarget->ActiveSelf());

    l.oh->Progressed();  // the hero reaches the checkpoint
    // Checked before the panel's delay has passed, since OnSucessAfter unlocks right away. The
    // reward comes later, with the panel.
    EXPECT_EQ(l.Progress().Unlocked(), 1) << "rule A at completion";
    // The delay is 3 s, or 180 frames: 174 frames here are too few, and the 12 that follow go past
    // it.
    l.Seconds(2.9f);
    EXPECT_FALSE(l.success->ActiveSelf());
    l.Seconds(0.2f);
    EXPECT_TRUE(l.success->ActiveSelf());
    EXPECT_EQ(l.coins->Value, "350");
    EXPECT_EQ(l.world.TimeScale(), 0.0f);
    EXPECT_EQ(l.Progress().TotalCoins(), 350);
    EXPECT_EQ(l.Progress().LevelOpen(), 2);
    EXPECT_EQ(l.storage.Analytics().Count("LevelComplete0"), 1);

    l.gm->OnNext();
    // The load is carried out by the next tick, not inside OnNext.
    l.Frames(1);
    EXPECT_EQ(l.world.TimeScale(), 1.0f);
    EXPECT_EQ(l.Progress().CurrentLevel(), 1);
    // The fixture's own load is the first, this one the second.
    EXPECT_EQ(l.world.SceneLoadCount(), 2) << "one-scene game: the same scene again";
    EXPECT_EQ(l.world.ActiveSceneBuildIndex(), 2);
}

// Both endings get a 3 s delay, started 1 s apart. Whichever was scheduled first opens its panel
// and freezes time, and the other is left with about a second that never runs out.
TEST(LevelRun, SuccessAndDeathWithinThreeSecondsInBothOrders) {
    {
        Level l;
        l.Seconds(1.6f);
        l.gm->StartGamePlay();
        // Calling Progressed directly finishes the kill objective without counting any deaths.
        l.oh->Progressed();
        l.oh->Progressed();  // both objectives done
        l.Seconds(1.0f);
        auto& died = kit::Hooks::Of(l.world).HeroDied;
        // The test sets its own handler, so the failure delay is fixed here and doesn't depend on
        // how the game wires the hook.
        died = [](Object& hero) { GameManager::instance(hero.GetWorld())->OnFailAfter(3); };
        died(*l.hero);
        l.Seconds(2.1f);
        EXPECT_TRUE(l.success->ActiveSelf());
        EXPECT_EQ(l.world.TimeScale(), 0.0f);
        l.Seconds(10.0f);  // the pending failure waits on frozen time
        EXPECT_FALSE(l.fail->ActiveSelf());
        l.gm->OnRestart();
        l.Frames(1);
        l.world.SetTimeScale(1.0f);
        // The dropped failure had about 1 s left, and the new scene freezes time for its statement
        // only at 1.5 s. Had the call survived the load, it would have fired before that.
        l.Seconds(5.0f);
        EXPECT_EQ(l.storage.Analytics().Count("LevelFailed0"), 0) << "a scene load drops the pending call";
    }
    {
        Level l;
        l.Seconds(1.6f);
        l.gm->StartGamePlay();
        // The reverse order: failure is due at 3 s, success, scheduled a second later, at 4 s. The
        // checks come at about 3.1 s.
        l.gm->OnFailAfter(3);
        l.Seconds(1.0f);
        l.oh->Progressed();
        l.oh->Progressed();
        l.Seconds(2.1f);
        EXPECT_TRUE(l.fail->ActiveSelf());
        EXPECT_FALSE(l.success->ActiveSelf());
        EXPECT_EQ(l.storage.Analytics().Count("LevelFailed0"), 1);
        EXPECT_FALSE(l.ingame->ActiveSelf());
        l.Seconds(10.0f);
        EXPECT_FALSE(l.success->ActiveSelf());
        l.gm->OnMainMenu();
        // Holds without a frame in between, because OnMainMenu resets the scale itself before it
        // asks for the load.
        EXPECT_EQ(l.world.TimeScale(), 1.0f);
    }
}

TEST(LevelRun, OutOfRangeLevelStartsNothing) {
    Level l;
    LogCapture log;
    // Changed after the scene has loaded but before the 1.5 s are over, which is early enough
    // because the level is read when the mission starts.
    l.Progress().SetCurrentLevel(7);
    l.Seconds(2.0f);
    EXPECT_EQ(log.Count("saved \"CurrentLevel\" 7 is not a mission of this level (0..1); no mission starts"), 1)
        << "one warning at mission start";
    EXPECT_FALSE(l.mission->ActiveSelf());
    // Still 1, since it is the statement that freezes time and it was never shown.
    EXPECT_EQ(l.world.TimeScale(), 1.0f);
    // The handler has the same fallback text for a level outside its missions as the manager has
    // for a missing handler.
    EXPECT_EQ(l.oh->GetMissionStatment(7), "Kill them all.");
    for (Object* e : l.enemies) EXPECT_FALSE(e->ActiveSelf());
}

TEST(LevelRun, IntroOfTheFirstObjectivePlaysInsteadOfTheStatement) {
    Level l;
    Object* introObj = l.world.CreateObject("Intro");
    // Switched off before the component is added, so that being active later proves the mission
    // start turned it on.
    introObj->SetActive(false);
    auto* intro = introObj->AddComponent<LevelIntro>();
    // Attached to mission 0 because a fresh store has level 0. The handler looks at it when the
    // mission starts, so adding it after the load is in time.
    l.oh->AllMissions[0].Objectives[0].Intro = intro;
    l.Seconds(1.6f);
    EXPECT_TRUE(introObj->ActiveSelf());
    EXPECT_FALSE(l.mission->ActiveSelf());
    // Time keeps running, as the intro takes the place of the statement that would have stopped
    // it.
    EXPECT_EQ(l.world.TimeScale(), 1.0f);
}
