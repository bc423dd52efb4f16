// The level's HUD and the hero's hands in the real city level: the objective line and the
// checkpoint marker after START; a low cover taken by walking into it, left by walking away from
// it, with its hint the first time; a punch from a cover stands the hero up out of it.

#include <filesystem>

#include <gtest/gtest.h>

#include "app/session.h"
#include "engine/audio/audio_source.h"
#include "engine/storage/storage_system.h"
#include "engine/core/test_support/temp_dir.h"
#include "engine/ui/ui_components.h"
#include "engine/ui/ui_system.h"
#include "kit/character/character_motor.h"
#include "kit/character/cover.h"

namespace fs = std::filesystem;
using engine::Vector3;

namespace {

// The tests step a Session directly, with a fixed seed and a data folder of their own, so each one
// starts without saved progress or settings.
class HudRun : public ::testing::Test {
protected:
    tether::SessionSettings Settings() {
        tether::SessionSettings s;
        s.contentDir = fs::path(TETHER_SOURCE_DIR) / "content";
        s.dataDir = temp.Path() / "data";
        s.seed = 11;
        s.scene = "2";
        return s;
    }
    // Frames are a fixed 1/60 s, so 60 of them make one second of play.
    static void Frames(tether::Session& s, int n) {
        for (int i = 0; i < n; ++i) s.Tick(1.0f / 60.0f);
    }
    // Every test calls this first. The mission statement opens about 1.5 s into the level, so at
    // 2.0 s its Start button is there to be clicked. The two frames after the click let the level
    // go into play.
    static void Started(tether::Session& s) {
        while (s.Elapsed() < 2.0) s.Tick(1.0f / 60.0f);
        ASSERT_TRUE(s.World().GetSystem<engine::UISystem>()->Click(s.World(), "UI/Mission/Card/Start", ""));
        Frames(s, 2);
    }
    // The search includes inactive objects because a hidden panel is an inactive object. Being
    // shown needs every parent to be active too. A path that doesn't exist counts as not shown.
    static bool Shown(tether::Session& s, const std::string& path) {
        engine::Object* o = s.World().FindIncludingInactive(path);
        return o && o->ActiveInHierarchy();
    }
    static std::string TextOf(tether::Session& s, const std::string& path) {
        engine::Object* o = s.World().FindIncludingInactive(path);
        auto* t = o ? o->GetComponent<engine::Text>() : nullptr;
        return t ? t->Value : "<none>";
    }
    // Holds the stick towards a world direction (the stick's forward is the world's +z here).
    static void Stick(tether::Session& s, Vector3 dir) {
        // Goes through the touch source, as the on-screen stick would. The vector's y is ignored,
        // and a zero vector lets the stick go.
        auto& input = s.Input();
        input.Input().SetAxis(input.TouchSource(), "Horizontal", dir.x);
        input.Input().SetAxis(input.TouchSource(), "Vertical", dir.z);
    }
    engine::test::TempDir temp;
};

}  // namespace

TEST_F(HudRun, ObjectiveLineAndCheckpointMarkerFollowTheMission) {
    tether::Session s(Settings());
    Started(s);
    EXPECT_EQ(TextOf(s, "UI/InGame/Objective"), "Reach Market Square");
    // Two bools that differ mean exactly one of them is shown, so this fails both when neither is
    // visible and when both are.
    EXPECT_TRUE(Shown(s, "UI/InGame/Checkpoint Marker/Pin") != Shown(s, "UI/InGame/Checkpoint Marker/Arrow"))
        << "a pin or an arrow, never both";
    EXPECT_TRUE(Shown(s, "UI/InGame/Health"));

    engine::Object* square = s.World().Find("Checkpoints/Market Square");
    ASSERT_NE(square, nullptr);
    // Puts the hero straight into the checkpoint, 5 cm above its position. The ten frames that
    // follow let the checkpoint notice him and the next objective begin.
    s.World().Find("Hero")->GetTransform().SetPosition(square->GetTransform().Position() + Vector3{0, 0.05f, 0});
    Frames(s, 10);
    EXPECT_EQ(TextOf(s, "UI/InGame/Objective"), "Defeat the Market Gang 0/3");
    EXPECT_FALSE(Shown(s, "UI/InGame/Checkpoint Marker/Pin")) << "a kill objective has no checkpoint";
    EXPECT_FALSE(Shown(s, "UI/InGame/Checkpoint Marker/Arrow"));
}

TEST_F(HudRun, BlowsAreHeardFromTheCameraNotFromTheWorldsOrigin) {
    tether::Session s(Settings());
    Started(s);
    // The position the audio system mixes from, to be compared with where the hero stands.
    const Vector3 ears = s.World().GetSystem<engine::AudioModule>()->System().ListenerPosition();
    const Vector3 hero = s.World().Find("Hero")->GetTransform().Position();
    // The hero's fists sound within a spatial source's reach (60 m) only if the ears are near him.
    EXPECT_LT(Vector3::Distance(ears, hero), 15.0f) << "ears at the camera behind the hero";
    // Gives the check above its force: ears left at the origin would be over 60 m from him and
    // could not be within 15 m.
    EXPECT_GT(Vector3::Distance(hero, Vector3::Zero()), 60.0f) << "the level plays far from the origin";
}

TEST_F(HudRun, ALowCoverIsLeftByWalkingAwayOrByAPunchAndHintedOnce) {
    tether::Session s(Settings());
    Started(s);
    kit::Cover* low = nullptr;
    // Takes the first active cover that isn't tall against a height of 1.5. Which one it is
    // doesn't matter, as every position below is worked out from the cover itself.
    for (kit::Cover* c : s.World().FindObjectsOfType<kit::Cover>())
        if (!c->IsTall(1.5f) && c->GetObject()->ActiveInHierarchy()) {
            low = c;
            break;
        }
    ASSERT_NE(low, nullptr) << "the city has low covers";
    engine::Object* hero = s.World().Find("Hero");
    auto* motor = hero->GetComponent<kit::CharacterMotor>();
    const Vector3 forward = low->Forward();
    // Places the hero behind the cover and pushes him forward until he takes it. It is used three
    // times, so it must also work right after he has left the same cover.
    auto walkIn = [&] {
        // The start is 1.2 m behind the back face: with a half depth of 0.3, for example, it is
        // 1.5 m from the centre. The height comes from the cover's bottom, as its centre lies
        // above the ground.
        const Vector3 behind = low->Frame().Center - forward * (low->Frame().HalfDepth + 1.2f);
        hero->GetTransform().SetPosition({behind.x, low->BottomHeight() + 0.05f, behind.z});
        Frames(s, 40);  // the retake delay of a cover just left runs out
        // Pushes for at most 90 frames, or 1.5 s, and stops in the frame the cover is taken. If it
        // never is, the loop still ends and the caller's check on CurrentCover fails.
        for (int i = 0; i < 90 && !motor->CurrentCover(); ++i) {
            Stick(s, forward);
            Frames(s, 1);
        }
        // Lets the stick go so that he isn't still walking while the checks are made, then gives
        // the pose five frames to settle.
        Stick(s, {});
        Frames(s, 5);
    };

    EXPECT_FALSE(Shown(s, "UI/InGame/Cover Hint/Box"));
    walkIn();
    ASSERT_EQ(motor->CurrentCover(), low) << "walking into its back face takes it";
    EXPECT_TRUE(motor->IsCrouching());
    EXPECT_TRUE(Shown(s, "UI/InGame/Cover Hint/Box")) << "the first time, a hint says how to get out";

    // Holds the stick away from the cover for half a second, renewing it before each frame.
    for (int i = 0; i < 30; ++i) {
        Stick(s, -forward);
        Frames(s, 1);
    }
    Stick(s, {});
    EXPECT_EQ(motor->CurrentCover(), nullptr) << "walking away leaves it";
    // He is given two more frames to stand up, as leaving the cover and ending the crouch need not
    // fall in the same frame.
    Frames(s, 2);
    EXPECT_FALSE(motor->IsCrouching());

    walkIn();
    ASSERT_EQ(motor->CurrentCover(), low);
    // The hero is still in the cover from the second walk in, with the stick released, so only the
    // blow can take him out of it.
    s.Input().Input().TapButton(s.Input().TouchSource(), "Punch");
    Frames(s, 3);
    EXPECT_EQ(motor->CurrentCover(), nullptr) << "a blow stands him up out of the cover";
    EXPECT_FALSE(motor->IsCrouching());

    // Six seconds of frames, enough for the hint from the first cover to run out.
    Frames(s, 6 * 60);
    EXPECT_FALSE(Shown(s, "UI/InGame/Cover Hint/Box")) << "the hint goes after a few seconds";
    walkIn();
    EXPECT_FALSE(Shown(s, "UI/InGame/Cover Hint/Box")) << "and does not come back";
}

TEST_F(HudRun, TheSavedSettingHidesTheOnScreenControlsWithoutChangingTheLevelsRules) {
    tether::Session s(Settings());
    Started(s);
    // Enabled and Visible are separate switches. The level's rules work the first and the saved
    // setting works the second, so hiding the controls must leave Enabled alone.
    auto* canvas = s.World().Find("Controls")->GetComponent<engine::Canvas>();
    EXPECT_TRUE(canvas->Enabled());
    EXPECT_TRUE(canvas->Visible) << "shown by default";
    // The setting is changed while the level runs and has to take effect within two frames,
    // without loading the scene again.
    s.Storage().Settings().Set("ShowControls", 0);
    Frames(s, 2);
    EXPECT_FALSE(canvas->Visible);
    EXPECT_TRUE(canvas->Enabled()) << "the level still enables them in play";
    s.Storage().Settings().Set("ShowControls", 1);
    Frames(s, 2);
    EXPECT_TRUE(canvas->Visible);
}
