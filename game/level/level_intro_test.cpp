// Level intros and endings: shots switched by the dialogue's lines, the intro camera over the
// play camera, the end hiding what the intro showed and firing its event once, the timed intro,
// and the intros that could never end or could end twice.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "engine/core/report.h"
#include "engine/core/world.h"
#include "engine/log/log.h"
#include "engine/render/camera.h"
#include "engine/render/render_system.h"
#include "engine/ui/ui_components.h"
#include "game/level/cutscene_log.h"
#include "game/level/dialogue_manager.h"
#include "game/level/game_manager.h"
#include "game/level/level_intro.h"
#include "game/level/objectives_handler.h"
#include "game/level/smooth_follow.h"
#include "kit/character/player_controller.h"

using namespace engine;
using namespace game;

namespace {

/// A play camera, a dialogue box and an inactive intro with its camera, markers and one extra
/// object to show, built in code.
struct Cutscene {
    World world;
    RenderSystem& render = world.AddSystem<RenderSystem>();
    Camera* play = nullptr;
    DialogueManager* manager = nullptr;
    Object* box = nullptr;
    Object* introObj = nullptr;
    LevelIntro* intro = nullptr;
    Camera* cam = nullptr;
    std::vector<Object*> markers;
    Object* extra = nullptr;
    int ended = 0;

    // A count of 0 leaves the intro without shots, and withManager false leaves both manager and
    // box null, so such a test must not touch them.
    explicit Cutscene(int markerCount = 3, bool withManager = true) {
        play = world.CreateObject("Play Camera")->AddComponent<Camera>();
        if (withManager) {
            Object* m = world.CreateObject("Dialogue Manager");
            box = world.CreateObject("Box");
            box->SetActive(false);
            manager = m->AddComponent<DialogueManager>();
            manager->WholeDialogue = box;
        }
        introObj = world.CreateObject("Intro");
        // Switched off before LevelIntro is added, so OnEnable waits until the test has filled in
        // the fields and switches the object on.
        introObj->SetActive(false);
        intro = introObj->AddComponent<LevelIntro>();
        Object* camObj = world.CreateObject("Intro Camera");
        camObj->GetTransform().SetParent(&introObj->GetTransform(), false);
        camObj->SetActive(false);
        // Differs from the rotation of every marker, which have yaw only in steps of 90 degrees,
        // so a test can tell whether the camera kept its own.
        camObj->GetTransform().SetRotation(Quaternion::Euler(10, 45, 0));
        cam = camObj->AddComponent<Camera>();
        // Puts the intro camera ahead of the play camera, which keeps its default depth, while
        // both are active.
        cam->Depth = 1;
        camObj->AddComponent<SmoothFollow>();
        intro->Cam = cam;
        for (int i = 0; i < markerCount; ++i) {
            Object* m = world.CreateObject("Shot " + std::to_string(i));
            m->GetTransform().SetParent(&introObj->GetTransform(), false);
            // Each marker gets its own place and heading: marker 2 stands at x = 20 and is turned
            // by 180 degrees.
            m->GetTransform().SetPositionAndRotation({i * 10.0f, 1, 0}, Quaternion::Euler(0, i * 90.0f, 0));
            m->SetActive(false);
            markers.push_back(m);
            intro->CamDummies.push_back({Handle<Transform>(&m->GetTransform())});
        }
        extra = world.CreateObject("Extra");
        extra->SetActive(false);
        intro->ToEnable = {extra};
        // The listener holds the address of this fixture, so a Cutscene must stay where it was
        // built and not be copied.
        intro->OnEnd.AddListener([this] { ++ended; });
    }
    /// A conversation whose line i calls calls[i] on the intro ("" for none).
    void Speak(const std::vector<std::string>& calls) {
        // Replaces any earlier conversation. An empty list therefore leaves an empty conversation,
        // which the validation cases below rely on.
        intro->DialogueType = DialogueTypes::Conversation;
        intro->conversation.Dialogues.clear();
        for (std::size_t i = 0; i < calls.size(); ++i) {
            Dialogue d("Speaker", "line " + std::to_string(i + 1));
            // The call hangs on the line's onNext, so it runs when the player presses next on that
            // line, not when the line appears.
            if (!calls[i].empty()) d.onNext.AddCall(introObj, "LevelIntro", calls[i]);
            intro->conversation.Dialogues.push_back(d);
        }
    }
    void Frame() { world.Tick(1.0f / 60.0f); }
    void Seconds(float s) {
        // Adding 0.5 rounds to the nearest frame instead of cutting off: 2.9 s gives 174 frames
        // even if the product lands just under 174.
        for (int i = 0, n = static_cast<int>(s * 60.0f + 0.5f); i < n; ++i) Frame();
    }
    // Null both when the intro has no follow script and when the script has no target.
    Transform* Target() const { return intro->Follower() ? intro->Follower()->target.Get() : nullptr; }
    std::vector<bool> MarkersShown() const {
        std::vector<bool> out;
        // ActiveSelf is the marker's own flag, the one LevelIntro sets, so the state of the parent
        // intro object does not blur the result.
        for (Object* m : markers) out.push_back(m->ActiveSelf());
        return out;
    }
};

}  // namespace

TEST(LevelIntroTest, LinesSwitchShotsUntilTheMarkersRunOutAndTheLastEndsIt) {
    Cutscene c;
    // One switch more than there are markers left: the first shot needs no call, two calls use
    // markers 1 and 2, and the third must do nothing.
    c.Speak({"SwitchDummy", "SwitchDummy", "SwitchDummy", "EndIt"});
    ReportSystem report;
    AddCutsceneReport(report);
    c.introObj->SetActive(true);
    EXPECT_EQ(c.Target(), &c.markers[0]->GetTransform());
    EXPECT_EQ(c.MarkersShown(), (std::vector<bool>{true, false, false}));
    EXPECT_TRUE(c.extra->ActiveSelf());
    EXPECT_EQ(Camera::Main(c.world), c.cam) << "the intro camera draws over the play camera";
    c.Frame();
    EXPECT_TRUE(c.box->ActiveSelf());
    Json r = report.Build(c.world)["intro"]["running"];
    EXPECT_EQ(r["path"], "Intro");
    EXPECT_EQ(r["shot"], 0);

    c.manager->OnNextPressed();
    EXPECT_EQ(c.Target(), &c.markers[1]->GetTransform());
    c.Frame();
    c.manager->OnNextPressed();
    EXPECT_EQ(c.Target(), &c.markers[2]->GetTransform());
    EXPECT_EQ(c.MarkersShown(), (std::vector<bool>{true, true, true})) << "earlier markers stay until the end";
    c.Frame();
    c.manager->OnNextPressed();
    EXPECT_EQ(c.Target(), &c.markers[2]->GetTransform()) << "the third switch has no marker left";
    // The refused call did not advance index either: it stays at 3, the number of markers, and
    // Shot() returns 3 - 1.
    EXPECT_EQ(c.intro->Shot(), 2);
    c.Frame();
    EXPECT_EQ(c.ended, 0);
    c.manager->OnNextPressed();
    EXPECT_EQ(c.ended, 1);
    EXPECT_EQ(c.MarkersShown(), (std::vector<bool>{false, false, false}));
    EXPECT_FALSE(c.cam->GetObject()->ActiveSelf());
    EXPECT_FALSE(c.extra->ActiveSelf());
    EXPECT_FALSE(c.intro->Enabled());
    EXPECT_EQ(Camera::Main(c.world), c.play);
    // The intro ends within the press itself, but the box is looked at only after another frame.
    c.Frame();
    EXPECT_FALSE(c.box->ActiveSelf());
    Json i = report.Build(c.world)["intro"];
    // EndIt cleared the log's Running entry and added one to EndedIntros, and the report has to
    // show both.
    EXPECT_TRUE(i["running"].is_null());
    ASSERT_EQ(i["ended"].size(), 1u);
    EXPECT_EQ(i["ended"][0]["path"], "Intro");
    EXPECT_EQ(c.world.ComponentFaults(), 0);
}

TEST(LevelIntroTest, DontRotateGivesTheCameraEachMarkersRotation) {
    for (bool dontRotate : {true, false}) {
        SCOPED_TRACE(dontRotate ? "DontRotate" : "own rotation");
        Cutscene c;
        c.Speak({"SwitchDummy", "EndIt"});
        c.intro->DontRotate = dontRotate;
        // The follow step would turn the camera at the end of the frame; look before it.
        c.cam->GetComponent<SmoothFollow>()->SetEnabled(false);
        // Taken before the start, because with DontRotate the switch-on already overwrites the
        // camera's rotation.
        const Quaternion own = c.cam->GetTransform().Rotation();
        c.introObj->SetActive(true);
        // Shot 0 is checked right after OnEnable and shot 1 after the press that called
        // SwitchDummy. With DontRotate the second check expects marker 1's yaw of 90 degrees. The
        // last press ends the intro.
        for (int shot : {0, 1}) {
            Quaternion expected = dontRotate ? c.markers[static_cast<std::size_t>(shot)]->GetTransform().Rotation() : own;
            EXPECT_LT(Quaternion::Angle(c.cam->GetTransform().Rotation(), expected), 0.01f) << "shot " << shot;
            c.Frame();
            c.manager->OnNextPressed();
        }
    }
}

TEST(LevelIntroTest, WithoutDialogueItEndsAfterItsScaledTimeAndWaitsWhileTimeIsFrozen) {
    Cutscene c;
    c.intro->DontUseDialogue = true;
    EXPECT_FLOAT_EQ(c.intro->EndTheSceneIn, 3.0f);
    c.introObj->SetActive(true);
    // Stops 0.1 s short of the three seconds, so an early end would show.
    c.Seconds(2.9f);
    EXPECT_EQ(c.ended, 0);
    EXPECT_FALSE(c.box->ActiveSelf()) << "no dialogue is opened";
    // At scale 0 these five seconds of frames add nothing to the timer. It goes on from 2.9 s, and
    // the 0.2 s after the thaw take it to 3.1 s, past the end.
    c.world.SetTimeScale(0);
    c.Seconds(5);
    EXPECT_EQ(c.ended, 0);
    c.world.SetTimeScale(1);
    c.Seconds(0.2f);
    EXPECT_EQ(c.ended, 1);
    EXPECT_EQ(c.MarkersShown(), (std::vector<bool>{false, false, false}));
}

// An ending that fired OnEnd twice would pay its reward twice.
TEST(LevelIntroTest, ItEndsOncePerPlayAndReplaysFromTheFirstShot) {
    // Each case reaches EndIt twice by another path, and ended must still be 1.
    struct Case {
        const char* name;
        std::vector<std::string> calls;
        bool doublePress;
        bool alsoCallEndIt;
    } cases[] = {
        {"a double press on the last line", {"EndIt"}, true, false},
        {"two lines calling EndIt", {"EndIt", "EndIt"}, false, false},
        {"a line and a direct call", {"EndIt"}, false, true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        Cutscene c;
        c.Speak(k.calls);
        c.introObj->SetActive(true);
        for (std::size_t i = 0; i < k.calls.size(); ++i) {
            c.Frame();
            c.manager->OnNextPressed();
            // No frame runs between the two presses, so the second arrives before any Update could
            // notice that the intro is over.
            if (k.doublePress) c.manager->OnNextPressed();
        }
        if (k.alsoCallEndIt) c.intro->EndIt();
        EXPECT_EQ(c.ended, 1);
        // No line here switched a shot, so index is still 1 and marker 1 exists; the check of
        // m_Running is all that keeps it hidden.
        c.intro->SwitchDummy();
        EXPECT_EQ(c.MarkersShown(), (std::vector<bool>{false, false, false})) << "nothing would hide it again";
        // EndIt left the object on and disabled only the component, so enabling the component is
        // enough to run OnEnable again.
        c.intro->SetEnabled(true);
        EXPECT_EQ(c.Target(), &c.markers[0]->GetTransform());
        EXPECT_TRUE(c.intro->Running());
        EXPECT_EQ(c.intro->Shot(), 0);
    }
    // A pending "EndIt" of an earlier play does not cut the next one short.
    Cutscene c;
    c.intro->DontUseDialogue = true;
    c.introObj->SetActive(true);
    c.Seconds(1);
    // Ends the first play at 1 s with its timer set for 3 s. If that timer survived, it would fire
    // 2 s into the second play.
    c.intro->EndIt();
    c.intro->SetEnabled(true);
    // At 2.5 s the leftover timer would have struck, but the second play's own timer has not, so
    // ended stays 1. The next 0.6 s bring it to 3.1 s and the count to 2.
    c.Seconds(2.5f);
    EXPECT_EQ(c.ended, 1);
    c.Seconds(0.6f);
    EXPECT_EQ(c.ended, 2);
}

// "The intro does not start its dialogue" and "the intro never ends" would leave the mission
// unstarted for good.
TEST(LevelIntroTest, AnIntroWhoseDialogueCannotOpenOrClosesEarlyStillEnds) {
    {
        SCOPED_TRACE("no manager, and nothing set at all");
        // With no marker, camera or manager, OnEnable has to get past each missing piece and still
        // reach the Invoke at its end.
        Cutscene c(0, false);
        c.intro->Cam = nullptr;
        c.Speak({"EndIt"});
        LogCapture log;
        c.introObj->SetActive(true);
        EXPECT_EQ(log.Count("There is no DialogueManager in the Scene!"), 1);
        c.Seconds(2.9f);
        EXPECT_EQ(c.ended, 0);
        c.Seconds(0.2f);
        EXPECT_EQ(c.ended, 1) << "after EndTheSceneIn";
        EXPECT_EQ(c.world.ComponentFaults(), 0);
    }
    {
        SCOPED_TRACE("no line ends it");
        Cutscene c;
        // The second line calls nothing, so pressing past it closes the dialogue without EndIt
        // being called.
        c.Speak({"SwitchDummy", ""});
        c.introObj->SetActive(true);
        c.Frame();
        c.manager->OnNextPressed();
        c.Frame();
        c.manager->OnNextPressed();
        // Nothing has ended it yet: Update finds out that the lines are closed only in the next
        // frame.
        EXPECT_EQ(c.ended, 0);
        c.Frame();
        EXPECT_EQ(c.ended, 1) << "it ends as its dialogue closes";
        EXPECT_FALSE(c.cam->GetObject()->ActiveSelf());
    }
    {
        SCOPED_TRACE("another dialogue takes the box");
        Cutscene c;
        c.Speak({"EndIt"});
        c.introObj->SetActive(true);
        c.Frame();
        // This call names no intro as its owner, so Shows answers false for the running intro and
        // its next Update ends it.
        c.manager->CallTheDialogue(Dialogue("Someone", "else"));
        c.Frame();
        EXPECT_EQ(c.ended, 1);
    }
}

TEST(LevelIntroTest, ContentMustGiveACameraThatFollowsMarkersAndLinesToPlay) {
    struct Case {
        const char* name;
        // A plain function pointer is enough because the lambdas capture nothing; each gets the
        // fixture to change as its argument.
        void (*breakIt)(Cutscene&);
        const char* field;  // nullptr: accepted
    } cases[] = {
        {"complete", [](Cutscene&) {}, nullptr},
        {"no marker", [](Cutscene& c) { c.intro->CamDummies.clear(); }, "CamDummies"},
        {"an entry without marker", [](Cutscene& c) { c.intro->CamDummies[1].CamDummy = nullptr; }, "CamDummies"},
        {"no camera", [](Cutscene& c) { c.intro->Cam = nullptr; }, "Cam"},
        {"a camera without SmoothFollow",
         [](Cutscene& c) { c.intro->Cam = c.play; }, "Cam"},
        {"an empty conversation", [](Cutscene& c) { c.Speak({}); }, "conversation"},
        {"an empty conversation never played", [](Cutscene& c) { c.Speak({}), c.intro->DontUseDialogue = true; }, nullptr},
        {"a single line with no conversation", [](Cutscene& c) { c.intro->DialogueType = DialogueTypes::Single; }, nullptr},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        Cutscene c;
        // Starts every case from a valid intro with one line, so a rejection can come only from
        // what breakIt changed.
        c.Speak({"EndIt"});
        k.breakIt(c);
        try {
            c.intro->OnValidate();
            // Reached when validation accepted the intro, which is right only for the cases whose
            // field is nullptr.
            EXPECT_EQ(k.field, nullptr) << "accepted";
        } catch (const FieldError& e) {
            ASSERT_NE(k.field, nullptr) << e.what();
            // Searching backwards from position 0 makes this a test of the prefix. The colon
            // matters: without it the expected field "Cam" would also match a message about
            // "CamDummies".
            EXPECT_EQ(std::string(e.what()).rfind(std::string(k.field) + ":", 0), 0u) << e.what();
        }
    }
}

// Switched on later by the objectives; one already on would play at load, and an ending would pay
// the reward without the mission.
TEST(LevelIntroTest, AnObjectivesCutSceneMustStartInactive) {
    for (bool ending : {false, true}) {
        Cutscene c;
        auto* handler = c.world.CreateObject("Level")->AddComponent<ObjectivesHandler>();
        Mission m;
        m.Name = "Crossing";
        m.Objectives.resize(1);
        (ending ? m.Objectives[0].Ending : m.Objectives[0].Intro) = c.intro;
        handler->AllMissions = {m};
        // Must pass while the cut-scene is still off, so that the rejection below can only come
        // from switching it on.
        EXPECT_NO_THROW(handler->OnValidate());
        c.introObj->SetActive(true);
        try {
            handler->OnValidate();
            ADD_FAILURE() << "accepted an active cut-scene";
        } catch (const FieldError& e) {
            // The same intro is used in both rounds, so the word before its path is what shows
            // that the right field was blamed.
            EXPECT_NE(std::string(e.what()).find(ending ? "Ending 'Intro' must start inactive" : "Intro 'Intro' must start inactive"),
                      std::string::npos)
                << e.what();
        }
    }
}

TEST(LevelIntroTest, WhileItRunsTheControlsAreHiddenAndTheHeroIsNotSteered) {
    Cutscene c;
    c.Speak({"EndIt"});
    Object* level = c.world.CreateObject("Level");
    Object* ingame = c.world.CreateObject("InGame");
    Canvas* controls = c.world.CreateObject("Controls")->AddComponent<Canvas>();
    Object* hero = c.world.CreateObject("Hero");
    auto* steering = hero->AddComponent<kit::PlayerController>();
    auto* gm = level->AddComponent<GameManager>();
    gm->InGameUI = ingame;
    gm->Controls = controls;
    gm->Player = hero;
    c.Frame();  // the manager starts and becomes the instance
    // Hidden beforehand on purpose: an end that simply showed everything would switch it on, while
    // one that restores the saved state leaves it off.
    ingame->SetActive(false);
    c.introObj->SetActive(true);
    EXPECT_FALSE(controls->Enabled());
    EXPECT_FALSE(steering->Enabled());
    c.Frame();
    // The press runs EndIt, which gives the controls back at once, so no further frame is needed
    // before the checks.
    c.manager->OnNextPressed();
    EXPECT_TRUE(controls->Enabled()) << "given back as they were";
    EXPECT_FALSE(ingame->ActiveSelf()) << "given back as they were";
    EXPECT_TRUE(steering->Enabled());
}
