// The main menu's panel operations: play and back switch the whole menu hierarchy (its top-most
// ancestor) against the level selection, the exit confirmation, and the level start behind the
// loading panel.

#include <gtest/gtest.h>

#include "game/menus/main_menu.h"
#include "game/menus/menu_test_scene.h"
#include "kit/character/character_registry.h"

using namespace engine;
using namespace game;

namespace {

/// Menu Root > Canvas > Main (with the MainMenu on "Canvas/Main/Buttons"), exit, shop and loading
/// panels inside the root; the level selection under a root of its own.
struct Menu : game::testing::MenuWorld {
    Object *root, *canvas, *main, *buttons, *exit, *shop, *loading, *levels;
    MainMenu* menu;
    Menu() {
        world.SetBuildList({{"Loading", ""}, {"Main Menu", ""}, {"City", ""}});
        world.SetSceneBuilder([](World& w, const SceneInfo& info) {
            return std::vector<Object*>{w.CreateObjectUnderConstruction(info.name, nullptr)};
        });
        world.LoadSceneImmediately(1);
        root = Make("Menu Root");
        canvas = Make("Canvas", root);
        main = Make("Main", canvas);
        buttons = Make("Buttons", main);
        exit = Make("Exit", canvas, false);
        shop = Make("Shop", canvas, false);
        loading = Make("Loading", canvas, false);
        levels = Make("Level Selection", Make("Levels"), false);
        menu = buttons->AddComponent<MainMenu>();
        menu->MainMenuPanel = main;
        menu->ExitPanel = exit;
        menu->LevelSelectionPanel = levels;
        menu->ShopPanel = shop;
        menu->Loading = loading;
    }
};

}  // namespace

TEST(MainMenu, PlayAndBackSwitchTheTopMostAncestorAgainstTheLevelSelection) {
    Menu m;
    EXPECT_EQ(m.menu->TopMostAncestor(), m.root);
    m.menu->OnClickPlayBtn();
    EXPECT_FALSE(m.root->ActiveSelf()) << "the whole menu hierarchy goes, not just the menu's parent";
    EXPECT_TRUE(m.canvas->ActiveSelf());
    EXPECT_TRUE(m.levels->ActiveInHierarchy());
    m.menu->OnClickBackButton();
    EXPECT_TRUE(m.root->ActiveSelf());
    EXPECT_TRUE(m.main->ActiveInHierarchy());
    EXPECT_FALSE(m.levels->ActiveSelf());

    // Without a level selection play does nothing; set to load a scene, it loads it at once.
    m.menu->LevelSelectionPanel = nullptr;
    m.menu->OnClickPlayBtn();
    EXPECT_TRUE(m.root->ActiveSelf());
    m.menu->LoadNextSceneOnPlay = true;
    m.menu->SceneName = "City";
    m.menu->OnClickPlayBtn();
    m.Step(1);
    EXPECT_EQ(m.world.ActiveSceneName(), "City");
}

TEST(MainMenu, ExitAsksFirstAndOnlyYesQuits) {
    Menu m;
    m.menu->OnClickExitBtn();
    EXPECT_FALSE(m.main->ActiveSelf());
    EXPECT_TRUE(m.exit->ActiveSelf());
    EXPECT_FALSE(m.world.QuitRequested());
    m.menu->OnClickExitNoBtn();
    EXPECT_TRUE(m.main->ActiveSelf());
    EXPECT_FALSE(m.exit->ActiveSelf());
    m.menu->OnClickRateBtn();
    m.menu->OnClickMoreGamesBtn();
    EXPECT_FALSE(m.world.QuitRequested());
    m.menu->OnClickExitBtn();
    m.menu->OnClickExitYesBtn();
    EXPECT_TRUE(m.world.QuitRequested());
}

TEST(MainMenu, LoadSceneShowsTheLoadingPanelAndStartsTheFirstLevel) {
    Menu m;
    m.menu->OnClickPlayBtn();
    m.shop->SetActive(true);
    kit::CharacterRegistry::SetSearchDone(m.world, true);
    m.menu->LoadScene();
    EXPECT_TRUE(m.root->ActiveSelf());
    EXPECT_FALSE(m.shop->ActiveSelf());
    EXPECT_FALSE(m.levels->ActiveSelf());
    EXPECT_TRUE(m.loading->ActiveInHierarchy());
    EXPECT_FALSE(kit::CharacterRegistry::SearchDone(m.world));
    EXPECT_EQ(m.world.ActiveSceneName(), "Main Menu");
    m.Step(2);
    EXPECT_EQ(m.world.ActiveSceneBuildIndex(), 2);
}
