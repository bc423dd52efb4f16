// The settings panel: each button saves one setting in the settings table (never among the saved
// progress) and applies it at once: volume, draw distance and city detail, on-screen controls; a
// later run applies the stored settings as its scenes start.

#include <gtest/gtest.h>

#include "game/hud/touch_controls_setting.h"

#include "engine/audio/audio_source.h"
#include "engine/render/camera.h"
#include "game/level/game_manager.h"
#include "game/menus/game_settings.h"
#include "game/menus/game_settings_system.h"
#include "game/menus/menu_test_scene.h"
#include "game/menus/settings_panel.h"
#include "kit/city/population_controller.h"

using namespace engine;
using namespace game;

namespace {

// Members are built in declaration order, and storage and audio are added to world while the
// members initialise, so dir and world must stay above them. Destruction runs the other way, so
// the world is gone before its folder.
struct SettingsScene {
    engine::test::TempDir dir;
    World world;
    StorageSystem& storage = world.AddSystem<StorageSystem>(dir.Path());
    AudioModule& audio = world.AddSystem<AudioModule>(AudioSystemOptions{true});
    Camera* camera = nullptr;
    kit::PopulationController* population = nullptr;
    Object* joystick = nullptr;
    SettingsPanel* panel = nullptr;
    Text *master = nullptr, *quality = nullptr, *controls = nullptr;

    // The settings system, build list and builder must be in place before the load, which runs
    // Build and starts the scene with the stored settings applied.
    SettingsScene() {
        world.AddSystem<GameSettingsSystem>();
        world.SetBuildList({{"Level", ""}});
        world.SetSceneBuilder([this](World& w, const SceneInfo&) { return Build(w); });
        world.LoadSceneImmediately(0);
    }
    // Points the fixture's members at the objects it has just made. Called for another world, it
    // moves them all there, and the checks through s then read that world's scene.
    std::vector<Object*> Build(World& w) {
        Object* root = w.CreateObjectUnderConstruction("Level", nullptr);
        camera = w.CreateObjectUnderConstruction("Main Camera", &root->GetTransform())->AddComponent<Camera>();
        population = w.CreateObjectUnderConstruction("Population", &root->GetTransform())->AddComponent<kit::PopulationController>();
        // Counts chosen so that each quality gives a distinct whole number: 40 pedestrians become
        // 16 on low and 28 on medium, and 10 vehicles become 7 on medium.
        population->MaxPedestrians = 40;
        population->MaxVehicles = 10;
        Object* ctl = w.CreateObjectUnderConstruction("Controls", &root->GetTransform());
        auto* canvas = ctl->AddComponent<Canvas>();
        joystick = w.CreateObjectUnderConstruction("Joystick", &ctl->GetTransform());
        root->AddComponent<GameManager>()->Controls = canvas;
        Object* p = w.CreateObjectUnderConstruction("Settings", &root->GetTransform());
        panel = p->AddComponent<SettingsPanel>();
        master = w.CreateObjectUnderConstruction("Master", &p->GetTransform())->AddComponent<Text>();
        quality = w.CreateObjectUnderConstruction("Quality", &p->GetTransform())->AddComponent<Text>();
        controls = w.CreateObjectUnderConstruction("Controls", &p->GetTransform())->AddComponent<Text>();
        // EffectsText stays unset, so these tests also run Refresh with a missing text.
        panel->MasterText = master;
        panel->QualityText = quality;
        panel->ControlsText = controls;
        return {root};
    }
    // Reads the mixer, not the stored setting, so it shows what Apply did.
    float Volume() { return audio.System().Mixer().MasterVolume(); }
};

}  // namespace

// Runs on one scene from start to end, so each step begins with the values the previous one left.
// The first three checks pin the defaults of an empty settings table.
TEST(SettingsPanel, EachButtonSavesItsSettingApartFromSavedProgressAndAppliesItAtOnce) {
    SettingsScene s;
    EXPECT_EQ(s.master->Value, "100%");
    EXPECT_EQ(s.quality->Value, "HIGH");
    EXPECT_EQ(s.controls->Value, "SHOWN");
    // Three steps of 0.1 down from 1.0.
    for (int i = 0; i < 3; ++i) s.panel->MasterDown();
    EXPECT_EQ(s.master->Value, "70%");
    EXPECT_FLOAT_EQ(s.Volume(), 0.7f);
    s.panel->EffectsDown();
    EXPECT_FLOAT_EQ(s.Volume(), 0.7f * 0.9f) << "effects scale every sound too";
    // Seven presses take 70% to zero; the other five must be clamped.
    for (int i = 0; i < 12; ++i) s.panel->MasterDown();
    EXPECT_EQ(s.master->Value, "0%") << "never below silence";
    // One step up from zero shows 10%, so the presses below silence were not counted up as a debt.
    s.panel->MasterUp();
    EXPECT_EQ(s.master->Value, "10%");

    s.panel->NextQuality();  // high wraps to low
    EXPECT_EQ(s.quality->Value, "LOW");
    EXPECT_FLOAT_EQ(s.camera->FarClip, GameSettings::DrawDistance(GraphicsQuality::Low));
    EXPECT_EQ(s.population->MaxPedestrians, 16);
    s.panel->NextQuality();
    EXPECT_EQ(s.quality->Value, "MEDIUM");
    // Medium is 70% of the scene's 40, which is 28; scaling the 16 left by low quality would give
    // 11.
    EXPECT_EQ(s.population->MaxPedestrians, 28) << "scaled from the scene's own count, not the last result";
    EXPECT_EQ(s.population->MaxVehicles, 7);

    s.panel->ToggleControls();
    EXPECT_EQ(s.controls->Value, "HIDDEN");
    // The controls' own TouchControlsSetting hides their canvas; the buttons keep their state.
    EXPECT_FALSE(TouchControlsSetting::Shown(s.world));
    // The joystick's own active flag is untouched, as the hiding happens on the canvas above it.
    EXPECT_TRUE(s.joystick->ActiveSelf());

    EXPECT_TRUE(s.storage.Prefs().Entries().empty()) << "the prefs table holds only saved progress";
    // The fallback of -1 tells a missing key from a stored 0. The volume is compared loosely
    // because 0.1 as a float is not exactly 0.1 as a double.
    EXPECT_NEAR(s.storage.Settings().Get("MasterVolume", -1), 0.1, 1e-6);
    EXPECT_DOUBLE_EQ(s.storage.Settings().Get("GraphicsQuality", -1), 1);
    EXPECT_DOUBLE_EQ(s.storage.Settings().Get("ShowControls", -1), 0);
}

// The folder is the only thing the two runs share, so whatever the second world shows must have
// come from disk.
TEST(SettingsPanel, ALaterRunAppliesTheStoredSettingsAsItsSceneStarts) {
    engine::test::TempDir data;
    {
        // The inner block ends the first world before another opens the same folder. That world
        // has no scene and no settings system: it only saves.
        GameSettings s;
        s.MasterVolume = 0.5f;
        s.Quality = GraphicsQuality::Low;
        s.ShowControls = false;
        World w;
        w.AddSystem<StorageSystem>(data.Path());
        s.Save(w);
    }
    // Supplies Build and the member pointers; its own world starts with default settings.
    SettingsScene s;
    // The scene of this fixture stores in its own folder; point a second world at the saved one.
    World world;
    world.AddSystem<StorageSystem>(data.Path());
    auto& audio = world.AddSystem<AudioModule>(AudioSystemOptions{true});
    world.AddSystem<GameSettingsSystem>();
    world.SetBuildList({{"Level", ""}});
    // The builder captures s by reference. As s is declared before world, it outlives it.
    world.SetSceneBuilder([&s](World& w, const SceneInfo&) { return s.Build(w); });
    world.LoadSceneImmediately(0);
    EXPECT_FLOAT_EQ(audio.System().Mixer().MasterVolume(), 0.5f);
    // s.camera and the members read below now belong to the second world's scene, since its load
    // ran Build again.
    EXPECT_FLOAT_EQ(s.camera->FarClip, GameSettings::DrawDistance(GraphicsQuality::Low));
    EXPECT_EQ(s.population->MaxPedestrians, 16);
    EXPECT_FALSE(TouchControlsSetting::Shown(world));
    EXPECT_EQ(s.controls->Value, "HIDDEN");
}
