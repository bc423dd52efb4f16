// The shipped controllers: every file loads, carries the state and parameter names the game's
// components use, and plays the sequences those components wait for.

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "engine/animation/animator_controller_library.h"
#include "engine/animation/animator_instance.h"

namespace engine {
namespace {

// Fixed step of 1/60 s, so 60 updates make one second and the helpers' limit of 600 frames makes
// ten.
constexpr float kFrame = 1.0f / 60.0f;

// Built on first call and shared by the tests here, so each controller file is parsed once however
// many tests ask for it.
AnimatorControllerLibrary& Library() {
    static AnimatorControllerLibrary library(std::string(TETHER_SOURCE_DIR) + "/content/animators");
    return library;
}

TEST(AnimatorContent, EveryControllerFileLoads) {
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(Library().Directory())) {
        if (entry.path().extension() != ".json") continue;
        // Names the file in a failure message, which would otherwise show only the expression.
        SCOPED_TRACE(entry.path().string());
        EXPECT_NO_THROW(Library().Get(entry.path().stem().string()));
        ++files;
    }
    // Keeps the test from passing on an empty folder, where the loop checks nothing. The tables
    // below name five controllers: hero, street_fighter, pedestrian, armed_enemy and level_button.
    EXPECT_GE(files, 5);
}

TEST(AnimatorContent, ControllersHoldTheStatesTheGameNames) {
    struct Need {
        const char* File;
        int Layer;
        const char* State;
    };
    const Need needs[] = {
        {"hero", 0, "Grounded"},          {"hero", 1, "None"},
        {"hero", 1, "Right Jab"},         {"hero", 1, "Left Jab"},
        {"hero", 1, "Right Kick"},        {"hero", 1, "Grab"},
        {"hero", 1, "WebThrow"},          {"hero", 6, "None"},
        {"hero", 6, "Swing"},             {"hero", 6, "Swing Roll And Jump"},
        {"hero", 6, "Crawl"},             {"street_fighter", 0, "Grounded"},
        {"street_fighter", 0, "Die"},     {"street_fighter", 1, "None"},
        {"street_fighter", 1, "Right Jab"}, {"street_fighter", 1, "Left Kick"},
        {"street_fighter", 2, "Hit Face Right"}, {"street_fighter", 2, "Electrocuted"},
        {"pedestrian", 0, "Grounded"},    {"armed_enemy", 0, "Grounded"},
        {"armed_enemy", 0, "Die"},        {"armed_enemy", 1, "Reload"},
        {"level_button", 0, "Normal"},    {"level_button", 0, "Highlighted"},
    };
    for (const Need& n : needs) {
        SCOPED_TRACE(std::string(n.File) + " layer " + std::to_string(n.Layer) + " " + n.State);
        // StateIndex gives -1 for a missing layer as well as a missing state, so this also catches
        // a layer that has moved. The layer numbers are positions in the file's list.
        EXPECT_GE(Library().Get(n.File)->StateIndex(n.Layer, n.State), 0);
    }
}

TEST(AnimatorContent, ControllersHoldTheParametersTheGameSets) {
    using T = AnimatorParameterType;
    struct Need {
        const char* File;
        const char* Name;
        T Type;
    };
    const Need needs[] = {
        {"hero", "Forward", T::Float},           {"hero", "Turn", T::Float},
        {"hero", "IsFalling", T::Bool},          {"hero", "IsGrounded", T::Bool},
        {"hero", "HitNumber", T::Int},           {"street_fighter", "Forward", T::Float},
        {"street_fighter", "Turn", T::Float},    {"street_fighter", "Crouch", T::Bool},
        {"street_fighter", "OnGround", T::Bool}, {"street_fighter", "Jump", T::Float},
        {"street_fighter", "JumpLeg", T::Float}, {"street_fighter", "Engaged", T::Bool},
        {"street_fighter", "HitNumber", T::Int}, {"street_fighter", "Die", T::Trigger},
        {"pedestrian", "Forward", T::Float},     {"pedestrian", "Turn", T::Float},
        {"pedestrian", "Crouch", T::Bool},       {"pedestrian", "OnGround", T::Bool},
        {"pedestrian", "Jump", T::Float},        {"pedestrian", "JumpLeg", T::Float},
        {"armed_enemy", "Forward", T::Float},    {"armed_enemy", "Die", T::Trigger},
        {"level_button", "highlight", T::Bool},
    };
    for (const Need& n : needs) {
        SCOPED_TRACE(std::string(n.File) + " " + n.Name);
        auto controller = Library().Get(n.File);
        int index = controller->ParameterIndex(n.Name);
        // Stops the test here, since -1 cast to size_t would index far outside the parameter list.
        ASSERT_GE(index, 0);
        EXPECT_EQ(controller->Parameters()[static_cast<size_t>(index)].Type, n.Type);
    }
}

// Frames until the layer's current state is `state` with normalized time past `threshold`;
// -1 when that never happens within the limit.
int FramesUntilPast(AnimatorInstance& a, int layer, const char* state, float threshold, int limit = 600) {
    // The state is checked before each update, so 0 means the condition already held on entry and
    // nothing was advanced. Otherwise the result is the number of updates made, and the instance
    // is left at the frame that matched, ready for the next wait.
    for (int frame = 0; frame < limit; ++frame) {
        AnimatorStateInfo info = a.CurrentStateInfo(layer);
        if (info.IsName(state) && info.NormalizedTime > threshold) return frame;
        a.Update(kFrame);
    }
    return -1;
}

int FramesUntilIn(AnimatorInstance& a, int layer, const char* state, int limit = 600) {
    for (int frame = 0; frame < limit; ++frame) {
        // The source stays current during a blend, so the name alone would also accept a state
        // that is already being left.
        if (a.CurrentStateInfo(layer).IsName(state) && !a.IsInTransition(layer)) return frame;
        a.Update(kFrame);
    }
    return -1;
}

TEST(AnimatorContent, FighterHitReactionAndDeathPlayThrough) {
    AnimatorInstance a(Library().Get("street_fighter"));
    // A hit: cross-faded in, current only after the fade, ends past 0.74, back to "None".
    a.CrossFade("Right Jab", 0.1f, 1);
    a.Update(kFrame);
    // One frame into the fade the source is still current, so a component that polls for the jab
    // does not see it yet.
    EXPECT_TRUE(a.CurrentStateInfo(1).IsName("None"));
    // More than 0, because the jab must not be current before further updates have run.
    EXPECT_GT(FramesUntilPast(a, 1, "Right Jab", 0.74f), 0);
    EXPECT_GE(FramesUntilIn(a, 1, "None"), 0);
    // A reaction ends past 0.95 and returns to "None".
    a.CrossFade("Hit Stomach", 0.1f, 2);
    EXPECT_GT(FramesUntilPast(a, 2, "Hit Stomach", 0.95f), 0);
    EXPECT_GE(FramesUntilIn(a, 2, "None"), 0);
    // The engaged stance, then death from it; the body stays dead.
    a.SetBool("Engaged", true);
    // Waits until the stance is fully reached, so that the death below starts from it and not from
    // the middle of a blend.
    EXPECT_GE(FramesUntilIn(a, 0, "Fighting Stance"), 0);
    a.SetTrigger("Die");
    EXPECT_GE(FramesUntilIn(a, 0, "Die"), 0);
    // The transition uses up the trigger, so it reads false once the death state is reached.
    EXPECT_FALSE(a.GetBool("Die"));
    // Changes the parameters that steer the other base-layer states, then gives any way out of
    // "Die" 300 frames, or five seconds, to show itself.
    a.SetBool("Engaged", false);
    a.SetBool("OnGround", false);
    for (int i = 0; i < 300; ++i) a.Update(kFrame);
    EXPECT_TRUE(a.CurrentStateInfo(0).IsName("Die"));
}

TEST(AnimatorContent, HeroWebStatesReachTheirThresholdsBeforeLeaving) {
    AnimatorInstance a(Library().Get("hero"));
    a.Play("Swing", 6, 0.0f);
    EXPECT_GE(FramesUntilPast(a, 6, "Swing", 0.25f), 0);
    // Carries on from the frame where the wait above stopped, so both thresholds are passed in one
    // run of the swing.
    EXPECT_GE(FramesUntilPast(a, 6, "Swing", 0.51f), 0);
    // Starts halfway through the state. No parameter is set, so the return to "None" has to come
    // from the controller itself.
    a.Play("Swing Roll And Jump", 6, 0.5f);
    EXPECT_GE(FramesUntilIn(a, 6, "None"), 0);

    a.Play("Grab", 1, 0.0f);
    EXPECT_GE(FramesUntilPast(a, 1, "Grab", 0.8f), 0);
    a.Play("Crawl", 6);
    // Ten seconds of updates with nothing asking the crawl to end.
    for (int i = 0; i < 600; ++i) a.Update(kFrame);
    EXPECT_TRUE(a.CurrentStateInfo(6).IsName("Crawl"));  // a crawl holds until it is ended

    a.Play("WebThrow", 1, 0.0f);
    EXPECT_GE(FramesUntilPast(a, 1, "WebThrow", 0.85f), 0);
    // The throw must stay current past 0.85 for the wait above and still go back to "None"
    // unaided.
    EXPECT_GE(FramesUntilIn(a, 1, "None"), 0);

    a.SetBool("IsGrounded", false);
    a.SetBool("IsFalling", true);
    // Checked on layer 0 while layer 6 is still crawling, since each layer holds its own current
    // state.
    EXPECT_GE(FramesUntilIn(a, 0, "Falling"), 0);
}

TEST(AnimatorContent, PedestrianWalksByRootMotion) {
    AnimatorInstance a(Library().Get("pedestrian"));
    a.SetFloat("Forward", 0.5f);
    float travelled = 0.0f;
    for (int i = 0; i < 60; ++i) {
        a.Update(kFrame);
        // Local motion, as there is no object here to give a rotation; z is forward.
        travelled += a.LocalDeltaPosition().z;
    }
    // At 3 m/s for a Forward of 1, a value of 0.5 gives 1.5 m/s, or 0.025 m in each of the 60
    // frames. The tolerance covers the rounding of the sum.
    EXPECT_NEAR(travelled, 1.5f, 1e-3f);
}

TEST(AnimatorContent, LevelButtonHighlights) {
    AnimatorInstance a(Library().Get("level_button"));
    a.SetBool("highlight", true);
    EXPECT_GE(FramesUntilIn(a, 0, "Highlighted"), 0);
    // Checks the way back too, so a button that loses its highlight does not stay lit.
    a.SetBool("highlight", false);
    EXPECT_GE(FramesUntilIn(a, 0, "Normal"), 0);
}

}  // namespace
}  // namespace engine
