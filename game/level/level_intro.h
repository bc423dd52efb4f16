#pragma once
// A level intro or ending: a cut-scene seen through its own camera, which follows a series of
// markers (one per shot) while the dialogue box plays a line or a conversation, or, without
// dialogue, for a fixed time. It starts when its object is switched on and ends by hiding
// everything it showed and firing its end event, which hands control back to the level flow.

#include <vector>

#include "engine/core/events.h"
#include "engine/core/object.h"
#include "engine/core/transform.h"
#include "engine/render/camera.h"
#include "game/level/dialogue_types.h"
#include "game/level/smooth_follow.h"

namespace kit {
class PlayerController;
}

namespace game {

class DialogueManager;

/// One shot: a marker (position and rotation) whose object is shown while it is in use.
struct CamDummyDelay {
    engine::Handle<engine::Transform> CamDummy;
    void Describe(engine::FieldVisitor& v) { v.Field("CamDummy", CamDummy); }
};

class LevelIntro : public engine::Component {
    TETHER_COMPONENT(LevelIntro)
public:
    engine::Handle<engine::Camera> Cam;
    bool DontUseDialogue = false;
    /// Length without dialogue, or when the dialogue cannot open [s of scaled time].
    float EndTheSceneIn = 3.0f;
    DialogueTypes DialogueType = DialogueTypes::Single;
    Dialogue dialogue;
    Conversation conversation;
    std::vector<engine::Handle<engine::Object>> ToEnable;
    std::vector<CamDummyDelay> CamDummies;
    bool DontRotate = false;
    engine::EventList OnEnd;

    void Describe(engine::FieldVisitor& v) override;
    /// A camera with its follow step, at least one marker, and lines when a conversation is played.
    void OnValidate() override;
    static void DescribeMethods(engine::MethodTable& t);

    void OnEnable() override;
    void Update() override;
    /// The next shot; past the last marker, or once ended, nothing.
    void SwitchDummy();
    /// Hides the shots, the camera and ToEnable and fires OnEnd, once per play.
    void EndIt();

    /// Between its start and its end.
    bool Running() const { return m_Running; }
    /// The marker followed now (-1 before the first shot).
    int Shot() const { return index - 1; }
    SmoothFollow* Follower() const { return CamScript.Get(); }

private:
    engine::Transform* Marker(int i) const;
    void HoldPlay();
    void ReleasePlay();

    engine::Handle<SmoothFollow> CamScript;
    int index = 0;
    bool m_Running = false;
    // The manager showing this intro's lines; the intro ends when they close.
    engine::Handle<DialogueManager> m_Dialogue;
    bool m_WaitsForDialogue = false;
    // What the intro took from play, given back at its end.
    bool m_HeldUi = false, m_UiWasShown = false, m_ControlsWereOn = false;
    engine::Handle<kit::PlayerController> m_Hero;
    bool m_HeroWasSteered = false;
};

}  // namespace game
