/*
 * Registers the menu components, adds the system that applies the settings at scene start, and
 * gives the report two sections on the menus. The report system is looked up once, during this
 * call, so it has to be in the world beforehand or the sections are left out. Each section looks
 * up its component anew when it runs, so it holds no pointer across scene changes.
 */
#include "game/menus/menus_setup.h"

#include <nlohmann/json.hpp>

#include "engine/core/reflection.h"
#include "engine/core/report.h"
#include "engine/core/world.h"
#include "game/menus/adverts_stand_in.h"
#include "game/menus/game_settings_system.h"
#include "game/menus/highlight_outline.h"
#include "game/menus/level_selection.h"
#include "game/menus/loader.h"
#include "game/menus/main_menu.h"
#include "game/menus/settings_panel.h"
#include "game/menus/splash.h"

namespace game {

void InstallMenus(engine::World& world) {
    auto& r = engine::ComponentRegistry::Instance();
    r.Register<Loader>();
    r.Register<MainMenu>();
    r.Register<LevelSelection>();
    r.Register<Splash>();
    r.Register<AdvertsStandIn>();
    r.Register<SettingsPanel>();
    r.Register<HighlightOutline>();
    // Get-or-add keeps a repeated install on the same world from adding a second system.
    world.GetOrAddSystem<GameSettingsSystem>();
    if (auto* report = world.GetSystem<engine::ReportSystem>())
        report->Add("loading", [](engine::World& w) {
            Loader* loader = w.Instance<Loader>().Get();
            // Falls back to a search of the world when no instance is recorded.
            if (!loader) loader = w.FindObjectOfType<Loader>();
            // A default-built Json is null, which marks a scene without a loader.
            if (!loader) return engine::Json();
            return engine::Json{{"fill", loader->FillAmount()}};
        });
    if (auto* report = world.GetSystem<engine::ReportSystem>())
        report->Add("levelSelection", [](engine::World& w) {
            LevelSelection* selection = w.FindObjectOfType<LevelSelection>();
            if (!selection) return engine::Json();
            // Starts as an array so that a panel not opened yet reports [], distinct from the null
            // of a scene without a level selection.
            engine::Json levels = engine::Json::array();
            for (const Level& level : selection->Levels) {
                engine::Button* b = level.LevelButton.Get();
                engine::Object* label = level.LevelText.Get();
                auto* text = label ? label->GetComponent<engine::Text>() : nullptr;
                // An entry whose handles are unset is still listed, with an empty label and open
                // false, so positions match the level indices.
                levels.push_back({{"label", text ? text->Value : ""}, {"open", b && b->Interactable}});
            }
            return levels;
        });
}

}  // namespace game
