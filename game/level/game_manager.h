#pragma once
// The level run: the hero's spawn, the mission statement, pause, success and failure with their
// panels, rewards and unlocks, and the scene changes out of the level.

#include <vector>

#include "engine/audio/audio_source.h"
#include "engine/core/object.h"
#include "engine/core/world.h"
#include "engine/ui/ui_components.h"

namespace game {

class GameManager : public engine::Component {
    TETHER_COMPONENT(GameManager)
public:
    /// The level's manager, set when it starts.
    static engine::Handle<GameManager>& instance(engine::World& world) { return world.Instance<GameManager>(); }

    engine::Handle<engine::Object> Sucesspanel;
    engine::Handle<engine::Object> Failedpanel;
    engine::Handle<engine::Object> Pausedpanel;
    engine::Handle<engine::Object> Missionpanel;
    engine::Handle<engine::Object> InGameUI;
    engine::Handle<engine::Canvas> Controls;
    engine::AudioClipRef OnSucessClip;
    engine::AudioClipRef OnFailClip;
    engine::AudioClipRef BtnClip;
    engine::Handle<engine::Text> Statment;
    engine::Handle<engine::Text> Coins;
    bool OneSceneGame = true;
    int AIs = 0;
    int Level = 0;
    engine::Handle<engine::Object> Player;
    engine::Handle<engine::Object> Camera;
    std::vector<engine::Handle<engine::Transform>> SpawnPositions;
    /// Every checkpoint of the scene stands at least this far from every spawn point [m].
    static constexpr float kCheckPointSpawnClearance = 10.0f;

    void Describe(engine::FieldVisitor& v) override;
    /// The hero needs somewhere to start once he and the camera are set.
    void OnValidate() override;
    static void DescribeMethods(engine::MethodTable& t);

    void Awake() override;
    void Start() override;

    void MissionStatment();
    void ShowMissionStatment();
    void StartGamePlay();
    void DisableUI();
    void ShowInGameUI();
    void OnClickPause();
    void OnResume();
    void OnFailAfter(float time_);
    void OnFailed();
    void OnSucessAfter(float time_);
    void OnSucess();
    void StopTheTimeAfter();
    void OnMainMenu();
    void OnRestart();
    void OnNext();

private:
    void PlayOneShot(const engine::AudioClipRef& clip);
};

}  // namespace game
