#include "game/menus/game_settings.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/audio/audio_source.h"
#include "engine/core/transform.h"
#include "engine/core/world.h"
#include "engine/render/camera.h"
#include "engine/storage/storage_system.h"
#include "game/level/game_manager.h"
#include "kit/city/population_controller.h"

namespace game {

namespace {
constexpr const char* kMaster = "MasterVolume";
constexpr const char* kEffects = "EffectsVolume";
constexpr const char* kQuality = "GraphicsQuality";
constexpr const char* kControls = "ShowControls";

/// The counts the scene's population controller came with, so that a change of quality scales
/// them and never its own last result.
struct PopulationAsBuilt {
    engine::Handle<kit::PopulationController> Controller;
    int Pedestrians = 0;
    int Vehicles = 0;
};
}  // namespace

float GameSettings::DrawDistance(GraphicsQuality quality) {
    switch (quality) {
        case GraphicsQuality::Low: return 160.0f;
        case GraphicsQuality::Medium: return 300.0f;
        default: return 500.0f;
    }
}

float GameSettings::Detail(GraphicsQuality quality) {
    switch (quality) {
        case GraphicsQuality::Low: return 0.4f;
        case GraphicsQuality::Medium: return 0.7f;
        default: return 1.0f;
    }
}

GameSettings GameSettings::Load(engine::World& world) {
    GameSettings s;
    auto* storage = world.GetSystem<engine::StorageSystem>();
    if (!storage) return s;
    const engine::SettingsStore& store = storage->Settings();
    s.MasterVolume = static_cast<float>(std::clamp(store.Get(kMaster, 1.0), 0.0, 1.0));
    s.EffectsVolume = static_cast<float>(std::clamp(store.Get(kEffects, 1.0), 0.0, 1.0));
    s.Quality = static_cast<GraphicsQuality>(std::clamp(static_cast<int>(std::lround(store.Get(kQuality, 2))), 0, 2));
    s.ShowControls = store.Get(kControls, 1) != 0;
    return s;
}

void GameSettings::Save(engine::World& world) const {
    auto* storage = world.GetSystem<engine::StorageSystem>();
    if (!storage) return;
    engine::SettingsStore& store = storage->Settings();
    store.Set(kMaster, MasterVolume);
    store.Set(kEffects, EffectsVolume);
    store.Set(kQuality, static_cast<int>(Quality));
    store.Set(kControls, ShowControls ? 1 : 0);
}

void GameSettings::Apply(engine::World& world) const {
    // No music yet: the effects volume scales every sound along with the master volume.
    if (auto* audio = world.GetSystem<engine::AudioModule>()) audio->System().SetMasterVolume(MasterVolume * EffectsVolume);
    for (engine::Camera* camera : world.FindObjectsOfType<engine::Camera>(true)) camera->FarClip = DrawDistance(Quality);

    auto& built = world.State<PopulationAsBuilt>();
    if (kit::PopulationController* p = world.FindObjectOfType<kit::PopulationController>(true)) {
        if (built.Controller.Get() != p) built = {p, p->MaxPedestrians, p->MaxVehicles};
        const float keep = Detail(Quality);
        p->MaxPedestrians = static_cast<int>(std::lround(static_cast<float>(built.Pedestrians) * keep));
        p->MaxVehicles = static_cast<int>(std::lround(static_cast<float>(built.Vehicles) * keep));
    }
    // The on-screen controls read ShowControls themselves (TouchControlsSetting on their canvas), so
    // the buttons the level and the web actions switch keep their own state.
}

}  // namespace game
