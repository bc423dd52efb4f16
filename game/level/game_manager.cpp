/*
 * Runs one level from the hero's spawn to the scene change that leaves it. Awake places hero and
 * camera, Start schedules the mission, StartGamePlay begins the first objective, and success or
 * failure opens its panel. The world's time scale is the shared switch: the panels stop it at 0
 * and the ways out of them set it back to 1. Delayed calls count on that scaled time, so when two
 * endings are pending, the first to arrive holds back the other. Progress is read from storage
 * when needed, not kept in a field.
 */
#include "game/level/game_manager.h"

#include <string>

#include "engine/core/world.h"
#include "engine/log/log.h"
#include "engine/storage/storage_system.h"
#include "game/level/objectives_handler.h"
#include "game/level/saved_progress.h"
#include "kit/character/character_registry.h"
#include "kit/city/place_at.h"
#include "game/level/check_point.h"

namespace game {

void GameManager::Describe(engine::FieldVisitor& v) {
    v.Field("Sucesspanel", Sucesspanel);
    v.Field("Failedpanel", Failedpanel);
    v.Field("Pausedpanel", Pausedpanel);
    v.Field("Missionpanel", Missionpanel);
    v.Field("InGameUI", InGameUI);
    v.Field("Controls", Controls);
    v.Field("OnSucessClip", OnSucessClip);
    v.Field("OnFailClip", OnFailClip);
    v.Field("BtnClip", BtnClip);
    v.Field("Statment", Statment);
    v.Field("Coins", Coins);
    v.Field("OneSceneGame", OneSceneGame);
    v.Field("AIs", AIs);
    v.Field("Level", Level);
    v.Field("Player", Player);
    v.Field("Camera", Camera);
    v.Field("SpawnPositions", SpawnPositions);
}

// MissionStatment, OnFailed and OnSucess are also passed to Invoke as strings in this file, so a
// rename has to cover both the table and those calls.
void GameManager::DescribeMethods(engine::MethodTable& t) {
    t.Add("MissionStatment", &GameManager::MissionStatment);
    t.Add("ShowMissionStatment", &GameManager::ShowMissionStatment);
    t.Add("StartGamePlay", &GameManager::StartGamePlay);
    t.Add("DisableUI", &GameManager::DisableUI);
    t.Add("ShowInGameUI", &GameManager::ShowInGameUI);
    t.Add("OnClickPause", &GameManager::OnClickPause);
    t.Add("OnResume", &GameManager::OnResume);
    t.Add("OnFailAfter", &GameManager::OnFailAfter);
    t.Add("OnFailed", &GameManager::OnFailed);
    t.Add("OnSucessAfter", &GameManager::OnSucessAfter);
    t.Add("OnSucess", &GameManager::OnSucess);
    t.Add("StopTheTimeAfter", &GameManager::StopTheTimeAfter);
    t.Add("OnMainMenu", &GameManager::OnMainMenu);
    t.Add("OnRestart", &GameManager::OnRestart);
    t.Add("OnNext", &GameManager::OnNext);
}

void GameManager::Awake() {
    engine::Object* player = Player.Get();
    engine::Object* camera = Camera.Get();
    if (player && camera && !SpawnPositions.empty()) {
        // The upper bound is taken as exclusive: three spawn points give 0, 1 or 2, and a single
        // one gives 0. An empty entry can be drawn too; hero and camera then stay where the scene
        // put them.
        int i = GetWorld().Random().Range(0, static_cast<int>(SpawnPositions.size()));
        if (engine::Transform* spawn = SpawnPositions[static_cast<std::size_t>(i)].Get()) {
            // The hero takes the spawn's position but not its rotation, the camera its rotation
            // but not its position.
            player->GetTransform().SetPosition(spawn->Position());
            camera->GetTransform().SetRotation(spawn->Rotation());
        }
    }
    kit::CharacterRegistry::SetSearchDone(GetWorld(), false);
}

void GameManager::Start() {
    // Set here and not in Awake, so code that runs before this Start can't count on finding this
    // manager.
    instance(GetWorld()) = this;
    Invoke("MissionStatment", 1.5f);
}

void GameManager::MissionStatment() {
    ObjectivesHandler* h = ObjectivesHandler::instance(GetWorld()).Get();
    if (!h) return;
    const int level = SavedProgress(GetWorld()).CurrentLevel();
    // Nothing starts, as before; the pause panel still leads out. Saved progress edited by hand
    // (or by an old build) is the likely cause, so say so once.
    if (level < 0 || level >= static_cast<int>(h->AllMissions.size()))
        engine::Log().warn("saved \"CurrentLevel\" {} is not a mission of this level (0..{}); no mission starts", level,
                           static_cast<int>(h->AllMissions.size()) - 1);
    // Reached for an out-of-range level too: the check above logs but doesn't return.
    h->InitMission(level);
}

void GameManager::ShowMissionStatment() {
    GetWorld().SetTimeScale(0.0f);
    if (engine::Text* t = Statment.Get()) {
        ObjectivesHandler* h = ObjectivesHandler::instance(GetWorld()).Get();
        int level = SavedProgress(GetWorld()).CurrentLevel();
        t->Value = h ? h->GetMissionStatment(level) : std::string("Kill them all.");
    }
    if (engine::Object* p = Missionpanel.Get()) p->SetActive(true);
}

void GameManager::StartGamePlay() {
    if (engine::Object* p = Missionpanel.Get()) p->SetActive(false);
    // The first objective is set up while the statement still holds time at 0; the clock starts as
    // the last step, once objective and UI are in place.
    if (ObjectivesHandler* h = ObjectivesHandler::instance(GetWorld()).Get()) h->InitObjective(0);
    ShowInGameUI();
    GetWorld().SetTimeScale(1.0f);
}

void GameManager::DisableUI() {
    if (engine::Object* ui = InGameUI.Get()) ui->SetActive(false);
    // Only the Canvas is disabled; its object stays active, unlike InGameUI, which is deactivated
    // as a whole.
    if (engine::Canvas* c = Controls.Get()) c->SetEnabled(false);
}

void GameManager::ShowInGameUI() {
    if (engine::Object* ui = InGameUI.Get()) ui->SetActive(true);
    if (engine::Canvas* c = Controls.Get()) c->SetEnabled(true);
}

void GameManager::OnClickPause() {
    // This also holds a pending OnFailed or OnSucess, which goes on counting after OnResume.
    GetWorld().SetTimeScale(0.0f);
    DisableUI();
    if (engine::Object* p = Pausedpanel.Get()) p->SetActive(true);
    PlayOneShot(BtnClip);
}

void GameManager::OnResume() {
    GetWorld().SetTimeScale(1.0f);
    ShowInGameUI();
    if (engine::Object* p = Pausedpanel.Get()) p->SetActive(false);
}

void GameManager::OnFailAfter(float time_) { Invoke("OnFailed", time_); }

void GameManager::OnFailed() {
    SavedProgress progress(GetWorld());
    progress.SendEvent("LevelFailed" + std::to_string(progress.CurrentLevel()));
    DisableUI();
    if (engine::Object* p = Failedpanel.Get()) p->SetActive(true);
    PlayOneShot(OnFailClip);
    // With the clock stopped, a success still pending from OnSucessAfter can't open its panel over
    // this one.
    GetWorld().SetTimeScale(0.0f);
}

void GameManager::OnSucessAfter(float time_) {
    Invoke("OnSucess", time_);
    // The unlock is written now, not when the panel opens, so leaving the scene during the delay
    // doesn't lose it. It goes by this scene's Level, while OnSucess works from the saved current
    // level.
    SavedProgress(GetWorld()).UnlockAfterCompletion(Level);
}

void GameManager::OnSucess() {
    SavedProgress progress(GetWorld());
    progress.SendEvent("LevelComplete" + std::to_string(progress.CurrentLevel()));
    // The reward grows with the saved level, 350 for level 0 and 1750 for level 4. Coins shows
    // this reward, not the player's total.
    int reward = progress.AddLevelReward();
    if (engine::Text* t = Coins.Get()) t->Value = std::to_string(reward);
    progress.CountSuccess();
    progress.UnlockOnSuccessPanel();
    GetWorld().SetTimeScale(0.0f);
    DisableUI();
    if (engine::Object* p = Sucesspanel.Get()) p->SetActive(true);
    PlayOneShot(OnSucessClip);
}

// Stops time at once. There is no delay in here; a caller that wants one has to schedule the call.
void GameManager::StopTheTimeAfter() { GetWorld().SetTimeScale(0.0f); }

void GameManager::OnMainMenu() {
    GetWorld().SetTimeScale(1.0f);
    GetWorld().LoadScene("Main Menu");
}

void GameManager::OnRestart() {
    // The panels leave time at 0, and the reloaded level counts the 1.5 seconds to its mission on
    // scaled time, so the scale is restored before the load.
    GetWorld().SetTimeScale(1.0f);
    GetWorld().LoadScene(GetWorld().ActiveSceneBuildIndex());
}

void GameManager::OnNext() {
    GetWorld().SetTimeScale(1.0f);
    ObjectivesHandler* h = ObjectivesHandler::instance(GetWorld()).Get();
    int missions = h ? static_cast<int>(h->AllMissions.size()) : 0;
    // Saved before the load, so the next scene's MissionStatment reads the new level.
    SavedProgress(GetWorld()).AdvanceLevel(missions);
    // A one-scene game loads the same build index again and changes mission through the saved
    // level alone; otherwise index 2 goes on to 3.
    GetWorld().LoadScene(GetWorld().ActiveSceneBuildIndex() + (OneSceneGame ? 0 : 1));
}

void GameManager::PlayOneShot(const engine::AudioClipRef& clip) {
    // An unset clip or an object without an AudioSource means silence, not an error.
    if (!clip) return;
    if (auto* source = GetComponent<engine::AudioSource>()) source->PlayOneShot(clip);
}

}  // namespace game

namespace {

// Where an object will stand once it wakes: one placed at a generated anchor goes there then, so an
// inactive checkpoint still sits where the file put it at load.
engine::Vector3 PlannedPosition(engine::Object& o) {
    // A PlaceAt whose anchor is gone or unset falls through to the object's own position.
    if (const auto* place = o.GetComponent<kit::PlaceAt>())
        if (const engine::Object* anchor = place->Anchor.Get()) return anchor->GetTransform().TransformPoint(place->Offset);
    return o.GetTransform().Position();
}

}  // namespace

void game::GameManager::OnValidate() {
    if (Player.Get() && Camera.Get() && SpawnPositions.empty())
        throw engine::FieldError("SpawnPositions: needs at least one spawn point when Player and Camera are set");
    // A checkpoint on a spawn point finishes its objective the moment the hero appears there.
    for (engine::Object* o : GetWorld().Objects()) {
        if (o->IsTemplate() || !o->GetComponent<CheckPoint>()) continue;
        const engine::Vector3 checkpoint = PlannedPosition(*o);
        for (std::size_t i = 0; i < SpawnPositions.size(); ++i) {
            engine::Transform* spawn = SpawnPositions[i].Get();
            // An empty slot is passed over but keeps its number, so the index in the error is the
            // one in SpawnPositions.
            if (!spawn) continue;
            const float apart = engine::Vector3::Distance(checkpoint, spawn->Position());
            // Exactly 10 m passes. The message drops the fraction: a gap of 9.7 m is refused and
            // reported as 9 m.
            if (apart < kCheckPointSpawnClearance)
                throw engine::FieldError("SpawnPositions[" + std::to_string(i) + "]",
                                         "'" + spawn->GetObject()->Path() + "' is " + std::to_string(static_cast<int>(apart)) + " m from checkpoint '" +
                                         o->Path() + "'; they must be at least " +
                                         std::to_string(static_cast<int>(kCheckPointSpawnClearance)) + " m apart");
        }
    }
}
