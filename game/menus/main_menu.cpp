/*
 * Handles the menu's buttons by switching panels on and off, and starts the level load. Play and
 * back switch the root of the menu's hierarchy against the level selection, while the exit buttons
 * swap two panels within it. A panel handle that is not set is skipped, so a scene may leave some
 * out.
 */
#include "game/menus/main_menu.h"

#include <memory>

#include "engine/core/transform.h"
#include "engine/core/world.h"
#include "kit/character/character_registry.h"

namespace game {

void MainMenu::Describe(engine::FieldVisitor& v) {
    v.Field("MainMenuPanel", MainMenuPanel);
    v.Field("ExitPanel", ExitPanel);
    v.Field("LevelSelectionPanel", LevelSelectionPanel);
    v.Field("ShopPanel", ShopPanel);
    v.Field("Loading", Loading);
    v.Field("LoadNextSceneOnPlay", LoadNextSceneOnPlay);
    v.Field("SceneName", SceneName);
}

void MainMenu::DescribeMethods(engine::MethodTable& t) {
    t.Add("OnClickPlayBtn", &MainMenu::OnClickPlayBtn);
    t.Add("OnClickRateBtn", &MainMenu::OnClickRateBtn);
    t.Add("OnClickMoreGamesBtn", &MainMenu::OnClickMoreGamesBtn);
    t.Add("OnClickExitBtn", &MainMenu::OnClickExitBtn);
    t.Add("OnClickExitYesBtn", &MainMenu::OnClickExitYesBtn);
    t.Add("OnClickExitNoBtn", &MainMenu::OnClickExitNoBtn);
    t.Add("OnClickBackButton", &MainMenu::OnClickBackButton);
    t.Add("LoadScene", &MainMenu::LoadScene);
}

// Returns the component's own object when it has no parent.
engine::Object* MainMenu::TopMostAncestor() {
    engine::Transform* t = &GetTransform();
    while (t->Parent()) t = t->Parent();
    return t->GetObject();
}

void MainMenu::OnClickPlayBtn() {
    // This path leaves the panels alone, as the named scene replaces them.
    if (LoadNextSceneOnPlay) {
        GetWorld().LoadScene(SceneName);
        return;
    }
    // The menu is hidden only when there is a level selection to show in its place; otherwise Play
    // would leave nothing on screen.
    if (engine::Object* levels = LevelSelectionPanel.Get()) {
        // Turns off everything under the root, this component's object included, so the level
        // selection must sit under another root to be visible.
        TopMostAncestor()->SetActive(false);
        levels->SetActive(true);
    }
}

void MainMenu::OnClickBackButton() {
    TopMostAncestor()->SetActive(true);
    if (engine::Object* levels = LevelSelectionPanel.Get()) levels->SetActive(false);
}

void MainMenu::OnClickExitBtn() {
    if (engine::Object* p = MainMenuPanel.Get()) p->SetActive(false);
    if (engine::Object* p = ExitPanel.Get()) p->SetActive(true);
}

void MainMenu::OnClickExitNoBtn() {
    if (engine::Object* p = MainMenuPanel.Get()) p->SetActive(true);
    if (engine::Object* p = ExitPanel.Get()) p->SetActive(false);
}

void MainMenu::OnClickExitYesBtn() { GetWorld().Quit(); }

void MainMenu::LoadScene() {
    // Play has turned the root off, and a loading panel below it cannot show until the root is
    // active again.
    TopMostAncestor()->SetActive(true);
    if (engine::Object* p = ShopPanel.Get()) p->SetActive(false);
    if (engine::Object* p = LevelSelectionPanel.Get()) p->SetActive(false);
    if (engine::Object* p = Loading.Get()) p->SetActive(true);
    // Build index 2 is loaded whichever level was picked; the pick itself is kept in the saved
    // progress.
    StartSequence("SceneLoading", SceneLoading(2));
    // Reached while the load is still running, because the sequence waits across frames instead of
    // blocking here.
    kit::CharacterRegistry::SetSearchDone(GetWorld(), false);
}

engine::Sequence MainMenu::SceneLoading(int i) {
    std::shared_ptr<engine::AsyncLoad> load = GetWorld().LoadSceneAsync(i);
    while (!load->isDone) co_await engine::NextFrame();
}

}  // namespace game
