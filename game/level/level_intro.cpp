/*
 * Plays one cut-scene from OnEnable to EndIt. OnEnable aims the follow script at the first marker,
 * shows the camera and the extra objects, takes the controls from the player, then either
 * schedules EndIt or hands its lines to the DialogueManager. While it runs, SwitchDummy moves on
 * to the next marker, and Update ends the play once the manager no longer shows its lines. All of
 * them check m_Running, which OnEnable sets and EndIt clears. EndIt hides what was shown and gives
 * the controls back before it fires OnEnd.
 */
#include "game/level/level_intro.h"

#include "engine/core/world.h"
#include "engine/log/log.h"
#include "game/level/cutscene_log.h"
#include "game/level/dialogue_manager.h"
#include "game/level/game_manager.h"
#include "game/level/smooth_follow.h"
#include "kit/character/player_controller.h"

namespace game {

void LevelIntro::Describe(engine::FieldVisitor& v) {
    v.Field("Cam", Cam);
    v.Field("DontUseDialogue", DontUseDialogue);
    v.Field("EndTheSceneIn", EndTheSceneIn);
    v.Field("DialogueType", DialogueType);
    v.Field("dialogue", dialogue);
    v.Field("conversation", conversation);
    v.Field("ToEnable", ToEnable);
    v.Field("CamDummies", CamDummies);
    v.Field("DontRotate", DontRotate);
    v.Field("OnEnd", OnEnd);
}

// Dialogue lines call these by string, and Invoke and CancelInvoke below use the same "EndIt", so
// a rename has to reach every place that spells the name.
void LevelIntro::DescribeMethods(engine::MethodTable& t) {
    t.Add("SwitchDummy", &LevelIntro::SwitchDummy);
    t.Add("EndIt", &LevelIntro::EndIt);
}

void LevelIntro::OnValidate() {
    if (CamDummies.empty()) throw engine::FieldError("CamDummies: an intro needs at least one marker");
    for (std::size_t i = 0; i < CamDummies.size(); ++i)
        if (!CamDummies[i].CamDummy) throw engine::FieldError("CamDummies: [" + std::to_string(i) + "] has no marker");
    engine::Camera* cam = Cam.Get();
    if (!cam) throw engine::FieldError("Cam: an intro needs its camera");
    if (!cam->GetComponent<SmoothFollow>())
        throw engine::FieldError("Cam: '" + cam->GetObject()->Path() + "' has no SmoothFollow to follow the markers");
    if (!DontUseDialogue && DialogueType == DialogueTypes::Conversation && conversation.Dialogues.empty())
        throw engine::FieldError("conversation: an empty conversation cannot be played");
}

// Null stands both for an index out of range and for an entry without a marker, so callers need a
// single check.
engine::Transform* LevelIntro::Marker(int i) const {
    if (i < 0 || i >= static_cast<int>(CamDummies.size())) return nullptr;
    return CamDummies[static_cast<std::size_t>(i)].CamDummy.Get();
}

void LevelIntro::OnEnable() {
    // A new play: an "EndIt" still pending from an earlier one must not end this one.
    CancelInvoke("EndIt");
    m_Running = true;
    index = 0;
    engine::Camera* cam = Cam.Get();
    CamScript = cam ? cam->GetComponent<SmoothFollow>() : nullptr;
    engine::Transform* first = Marker(0);
    if (!first || !CamScript)
        engine::Log().warn("LevelIntro on '{}' has no {}; its shots are skipped", GetObject()->Path(),
                           !first ? "marker" : "camera with a SmoothFollow");
    if (first && CamScript) CamScript->target = first;
    if (DontRotate && first && cam) cam->GetTransform().SetRotation(first->Rotation());
    for (auto& o : ToEnable)
        if (engine::Object* obj = o.Get()) obj->SetActive(true);
    if (first) first->GetObject()->SetActive(true);
    if (cam) cam->GetObject()->SetActive(true);
    // From here on index is the next marker to show, which makes Shot() 0. With three markers
    // SwitchDummy takes 1 and then 2, and refuses 3.
    index = 1;
    HoldPlay();
    CutsceneLog::Of(GetWorld()).Running = this;

    m_Dialogue = nullptr;
    m_WaitsForDialogue = false;
    if (DontUseDialogue) {
        Invoke("EndIt", EndTheSceneIn);
        return;
    }
    DialogueManager* manager = DialogueManager::Instance(GetWorld());
    if (manager) {
        if (DialogueType == DialogueTypes::Conversation) manager->CallTheDialogue(conversation, this);
        else manager->CallTheDialogue(dialogue, this);
    }
    // Asked right after the call: only if the box really shows this intro's lines may the play
    // wait for them; otherwise the timer below has to end it.
    if (manager && manager->Shows(this)) {
        m_Dialogue = manager;
        m_WaitsForDialogue = true;
        return;
    }
    // Nothing will ever call EndIt from a line: end as an intro without dialogue would.
    Invoke("EndIt", EndTheSceneIn);
}

void LevelIntro::Update() {
    // The flag is kept apart from the handle because a manager that is gone must end the intro,
    // while a timed intro, which has no manager either, must be left to its timer.
    if (!m_Running || !m_WaitsForDialogue) return;
    // Its lines closed without a line ending the intro (or another dialogue took the box).
    DialogueManager* manager = m_Dialogue.Get();
    if (!manager || !manager->Shows(this)) EndIt();
}

void LevelIntro::SwitchDummy() {
    if (!m_Running || index < 0 || index >= static_cast<int>(CamDummies.size())) return;
    if (engine::Transform* marker = Marker(index)) {
        if (SmoothFollow* follow = CamScript.Get()) follow->target = marker;
        if (DontRotate)
            if (engine::Camera* cam = Cam.Get()) cam->GetTransform().SetRotation(marker->Rotation());
        marker->GetObject()->SetActive(true);
    }
    // Advances even when the entry had no marker, so one gap does not block the shots after it.
    ++index;
}

void LevelIntro::EndIt() {
    // Once per play: a second call (the scheduled one and a line, a double press) would fire
    // OnEnd again, and an ending would pay its reward twice.
    if (!m_Running) return;
    // Cleared before anything else happens, so a listener of OnEnd that calls EndIt or SwitchDummy
    // finds the play already over.
    m_Running = false;
    CancelInvoke("EndIt");
    m_Dialogue = nullptr;
    m_WaitsForDialogue = false;
    for (auto& d : CamDummies)
        if (engine::Transform* t = d.CamDummy.Get()) t->GetObject()->SetActive(false);
    if (engine::Camera* cam = Cam.Get()) cam->GetObject()->SetActive(false);
    for (auto& o : ToEnable)
        if (engine::Object* obj = o.Get()) obj->SetActive(false);
    // Comes before OnEnd, so whatever a listener does to the UI or the hero is not overwritten by
    // the restore.
    ReleasePlay();
    CutsceneLog& log = CutsceneLog::Of(GetWorld());
    // Another intro may have registered itself since; its entry must stay.
    if (log.Running == this) log.Running = nullptr;
    log.EndedIntros.push_back({GetObject()->Path(), GetWorld().Time().unscaledTime});
    // Invokes a local copy, so a listener that changes OnEnd does not alter the list being walked.
    const engine::EventList onEnd = OnEnd;
    onEnd.Invoke();
    SetEnabled(false);
}

void LevelIntro::HoldPlay() {
    // While a cut-scene runs the player neither sees the on-screen controls nor steers the hero.
    m_HeldUi = false;
    m_Hero = nullptr;
    GameManager* gm = GameManager::instance(GetWorld()).Get();
    if (!gm) return;
    m_HeldUi = true;
    engine::Object* ui = gm->InGameUI.Get();
    engine::Canvas* controls = gm->Controls.Get();
    // Both states have to be read before DisableUI changes them, or the end would restore the
    // hidden state.
    m_UiWasShown = ui && ui->ActiveSelf();
    m_ControlsWereOn = controls && controls->Enabled();
    gm->DisableUI();
    if (engine::Object* hero = gm->Player.Get())
        if (auto* pc = hero->GetComponent<kit::PlayerController>()) {
            m_Hero = pc;
            m_HeroWasSteered = pc->Enabled();
            pc->SetEnabled(false);
        }
}

void LevelIntro::ReleasePlay() {
    // Done ahead of the UI checks, so the hero gets his steering back even if the GameManager is
    // gone by now.
    if (kit::PlayerController* pc = m_Hero.Get()) pc->SetEnabled(m_HeroWasSteered);
    m_Hero = nullptr;
    if (!m_HeldUi) return;
    m_HeldUi = false;
    GameManager* gm = GameManager::instance(GetWorld()).Get();
    if (!gm) return;
    if (engine::Object* ui = gm->InGameUI.Get()) ui->SetActive(m_UiWasShown);
    if (engine::Canvas* controls = gm->Controls.Get()) controls->SetEnabled(m_ControlsWereOn);
}

}  // namespace game
