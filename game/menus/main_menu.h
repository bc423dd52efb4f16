#pragma once
// The main menu scene's panels: the main panel, the exit confirmation, the level selection (kept
// outside the menu's own hierarchy), the shop and the loading panel shown while a level loads.

#include <string>

#include "engine/core/object.h"
#include "engine/core/sequence.h"

namespace game {

class MainMenu : public engine::Component {
    TETHER_COMPONENT(MainMenu)
public:
    engine::Handle<engine::Object> MainMenuPanel;
    engine::Handle<engine::Object> ExitPanel;
    engine::Handle<engine::Object> LevelSelectionPanel;
    engine::Handle<engine::Object> ShopPanel;
    engine::Handle<engine::Object> Loading;
    /// Play loads SceneName straight away instead of opening the level selection.
    bool LoadNextSceneOnPlay = false;
    std::string SceneName;

    void Describe(engine::FieldVisitor& v) override;
    static void DescribeMethods(engine::MethodTable& t);

    void OnClickPlayBtn();
    void OnClickRateBtn() {}
    void OnClickMoreGamesBtn() {}
    void OnClickExitBtn();
    void OnClickExitYesBtn();
    void OnClickExitNoBtn();
    void OnClickBackButton();
    void LoadScene();
    engine::Sequence SceneLoading(int i);

    /// The root of the menu's own hierarchy.
    engine::Object* TopMostAncestor();
};

}  // namespace game
