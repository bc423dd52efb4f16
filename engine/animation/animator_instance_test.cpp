/*
 * Drives AnimatorInstance through small JSON rigs and compares the states, normalized times,
 * triggers and root motion that come out. The usual path is to parse a controller with
 * AnimatorController::FromString, create an instance on it, set parameters or call Play or
 * CrossFade, advance it with Update and read the result. Instances hold their own parameters and
 * times, so tests can share one cached controller; its warning memory is shared too, so the test
 * that counts warnings parses its own. Expected frame counts follow from 1/64 s steps and the
 * lengths in the JSON, so changing a length, fade or exit time there shifts them.
 */
#include "engine/animation/animator_instance.h"

#include <cmath>

#include <gtest/gtest.h>

#include "engine/log/log.h"

namespace engine {
namespace {

// Frame steps are binary fractions so that fade and exit boundaries land exactly.
constexpr float kStep = 1.0f / 64.0f;

// Shared rig for most tests. Transitions without a duration, such as those into and out of Hop,
// jump within the Update that fires them; the others start a fade. Forward decides whether Idle or
// Walk holds: above 0.1 Idle leaves for Walk, below 0.1 Walk leaves for Idle, so tests that want
// to stay in one of them must set it accordingly.
const char* kRig = R"({
  "name": "rig",
  "parameters": [
    { "name": "Forward", "type": "float" },
    { "name": "Turn", "type": "float" },
    { "name": "Speed", "type": "float", "default": 1 },
    { "name": "OnGround", "type": "bool", "default": true },
    { "name": "Mode", "type": "int", "default": 2 },
    { "name": "Die", "type": "trigger" },
    { "name": "Hop", "type": "trigger" },
    { "name": "Unused", "type": "trigger" }
  ],
  "layers": [
    { "name": "Base Layer", "defaultState": "Idle",
      "states": [
        { "name": "Idle", "length": 2.0, "loop": true, "tag": "Calm" },
        { "name": "Walk", "length": 1.0, "loop": true, "speedParameter": "Speed",
          "rootMotion": { "forward": 2.0, "forwardParameter": "Forward", "turn": 90, "turnParameter": "Turn" } },
        { "name": "Hop", "length": 0.5, "rootMotion": { "forward": 4.0 } },
        { "name": "Die", "length": 2.0 },
        { "name": "Run", "length": 2.0, "loop": true, "rootMotion": { "forward": 6.0 } }
      ],
      "transitions": [
        { "from": "Any State", "to": "Die", "conditions": [ { "param": "Die" } ], "duration": 0.25 },
        { "from": "Idle", "to": "Walk", "conditions": [ { "param": "Forward", "greater": 0.1 } ], "duration": 0.25 },
        { "from": "Walk", "to": "Idle", "conditions": [ { "param": "Forward", "less": 0.1 } ], "duration": 0.25 },
        { "from": "Idle", "to": "Hop", "conditions": [ { "param": "Hop" } ] },
        { "from": "Walk", "to": "Hop", "conditions": [ { "param": "Hop" } ] },
        { "from": "Hop", "to": "Idle", "exitTime": 0.875 }
      ] },
    { "name": "Upper", "weight": 0.5, "defaultState": "None",
      "states": [
        { "name": "None" },
        { "name": "Jab", "length": 0.5, "rootMotion": { "forward": 1.0 } },
        { "name": "Wave", "length": 1.0, "loop": true }
      ],
      "transitions": [
        { "from": "Jab", "to": "None", "exitTime": 1.0, "duration": 0.25 }
      ] }
  ]
})";

// Parsed on the first call and kept for the whole run. Names already warned about stay remembered
// in this controller, so a test that counts warnings must not use it.
std::shared_ptr<const AnimatorController> Rig() {
    static auto rig = AnimatorController::FromString(kRig, "rig.json");
    return rig;
}

// Takes many small steps rather than one large one, because transitions are evaluated once per
// Update. 64 frames at the default step are exactly 1 s.
void Step(AnimatorInstance& a, int frames, float dt = kStep) {
    for (int i = 0; i < frames; ++i) a.Update(dt);
}

TEST(AnimatorInstance, ParametersStartAtDefaultsAndKeepWhatIsSet) {
    AnimatorInstance a(Rig());
    EXPECT_FLOAT_EQ(a.GetFloat("Speed"), 1.0f);
    EXPECT_TRUE(a.GetBool("OnGround"));
    EXPECT_EQ(a.GetInteger("Mode"), 2);
    EXPECT_FALSE(a.GetBool("Die"));

    a.SetFloat("Forward", 0.75f);
    a.SetBool("OnGround", false);
    a.SetInteger("Mode", -1);
    a.SetTrigger("Unused");
    EXPECT_FLOAT_EQ(a.GetFloat("Forward"), 0.75f);
    EXPECT_FALSE(a.GetBool("OnGround"));
    EXPECT_EQ(a.GetInteger("Mode"), -1);
    EXPECT_TRUE(a.GetBool("Unused"));
    a.ResetTrigger("Unused");
    EXPECT_FALSE(a.GetBool("Unused"));

    // An id looked up once reaches the same value as the name does.
    AnimatorParameterId forward = a.ParameterId("Forward");
    ASSERT_TRUE(forward.Valid());
    a.SetFloat(forward, 0.25f);
    EXPECT_FLOAT_EQ(a.GetFloat(forward), 0.25f);

    // Forward declares no default and returns to 0, while Mode returns to its declared 2.
    a.Reset();
    EXPECT_FLOAT_EQ(a.GetFloat("Forward"), 0.0f);
    EXPECT_EQ(a.GetInteger("Mode"), 2);
}

TEST(AnimatorInstance, UnknownNamesWarnOncePerControllerAndAreIgnored) {
    // The capture has to exist before the calls whose warnings it counts.
    LogCapture log;
    auto controller = AnimatorController::FromString(kRig, "rig.json");  // fresh warning memory
    AnimatorInstance a(controller);
    AnimatorInstance b(controller);

    // Two instances, a float setter, a bool setter and a read all miss the same name, yet one line
    // is logged, because the memory belongs to the controller and not to the instance or the call.
    a.SetFloat("Nope", 1.0f);
    a.SetFloat("Nope", 2.0f);
    b.SetBool("Nope", true);
    EXPECT_FLOAT_EQ(a.GetFloat("Nope"), 0.0f);
    EXPECT_EQ(log.Count("Animator \"rig\": no parameter \"Nope\""), 1);

    // Play and CrossFade share one state lookup, so the second miss is already known and adds no
    // line.
    a.Play("Nowhere");
    b.CrossFade("Nowhere", 0.5f);
    EXPECT_EQ(log.Count("Animator \"rig\": no state \"Nowhere\" on any layer"), 1);
    // Jab exists on layer 1, but an explicit layer is not widened to a search, so the call is
    // ignored and layer 0 stays in Idle.
    a.Play("Jab", 0);
    EXPECT_EQ(log.Count("Animator \"rig\": no state \"Jab\" on layer 0"), 1);
    EXPECT_TRUE(a.CurrentStateInfo(0).IsName("Idle"));

    // Reads and Play with a bad layer share one warning for layer 7.
    EXPECT_FALSE(a.CurrentStateInfo(7).Valid());
    EXPECT_FALSE(a.IsInTransition(7));
    a.Play("Idle", 7);
    EXPECT_EQ(log.Count("Animator \"rig\": no layer 7"), 1);

    // A parameter of the wrong type is left unchanged.
    a.SetBool("Forward", true);
    // GetBool may read a trigger, but SetTrigger does not accept a bool.
    a.SetTrigger("OnGround");
    EXPECT_FLOAT_EQ(a.GetFloat("Forward"), 0.0f);
    EXPECT_TRUE(a.GetBool("OnGround"));
    EXPECT_EQ(log.Count("Animator \"rig\": parameter \"Forward\" is a float, not a bool"), 1);
    EXPECT_EQ(log.Count("Animator \"rig\": parameter \"OnGround\" is a bool, not a trigger"), 1);
}

// The expected value is seconds played times rate divided by state length: Idle at animator speed
// 2 for 64 frames gives 1 s * 2 / 2 s = 1.0, and Walk at Speed 0.5 for 3 s gives 3 * 0.5 / 1 =
// 1.5.
TEST(AnimatorInstance, NormalizedTimeCountsStateLengthsAtTheEffectiveRate) {
    struct Case {
        const char* State;
        float AnimatorSpeed;
        float SpeedParameter;
        int Frames;
        float Expected;
    };
    const Case cases[] = {
        {"Die", 1.0f, 1.0f, 64 * 3, 1.5f},       // non-loop 2 s, 3 s played: goes on past 1
        {"Idle", 1.0f, 1.0f, 64 * 5, 2.5f},      // loop 2 s: whole cycles kept
        {"Idle", 2.0f, 1.0f, 64, 1.0f},          // animator speed doubles the rate
        {"Walk", 1.0f, 0.5f, 64 * 3, 1.5f},      // speed parameter halves it
        {"Walk", 0.0f, 1.0f, 64, 0.0f},          // speed 0 holds
        {"Jab", 1.0f, 1.0f, 16, 0.5f},           // upper layer advances alongside
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.State);
        AnimatorInstance a(Rig());
        a.Play(c.State);
        a.SetSpeed(c.AnimatorSpeed);
        // Only Walk names Speed as its speedParameter, so the value has no effect on the other
        // states.
        a.SetFloat("Speed", c.SpeedParameter);
        a.SetFloat("Forward", std::string_view(c.State) == "Walk" ? 1.0f : 0.0f);  // holds Walk and Idle
        Step(a, c.Frames);
        // Play was called without a layer and picks the first one that has the state; the same
        // search is needed here to read the right layer, which is 1 for Jab.
        int layer = a.Controller().FindLayerOfState(c.State);
        AnimatorStateInfo info = a.CurrentStateInfo(layer);
        EXPECT_TRUE(info.IsName(c.State));
        EXPECT_NEAR(info.NormalizedTime, c.Expected, 1e-4f);
    }
}

TEST(AnimatorInstance, StateInfoNamesTagsAndCycles) {
    AnimatorInstance a(Rig());
    // 5 s of a 2 s loop is 2.5 lengths: two whole cycles plus half of the third.
    Step(a, 64 * 5);  // Idle, 2 s loop, 5 s in
    AnimatorStateInfo info = a.CurrentStateInfo(0);
    EXPECT_TRUE(info.IsName("Idle"));
    EXPECT_TRUE(info.IsName("Base Layer.Idle"));
    EXPECT_FALSE(info.IsName("Upper.Idle"));
    EXPECT_FALSE(info.IsName("Idl"));
    EXPECT_TRUE(info.IsTag("Calm"));
    EXPECT_EQ(info.Cycles(), 2);
    EXPECT_NEAR(info.CycleTime(), 0.5f, 1e-4f);
    EXPECT_FLOAT_EQ(info.Length(), 2.0f);
    EXPECT_TRUE(info.Loop());

    // Die does not loop, so at 1.25 its cycle time is held at 1 instead of wrapping to 0.25.
    a.Play("Die", 0, 1.25f);
    EXPECT_FLOAT_EQ(a.CurrentStateInfo(0).CycleTime(), 1.0f);
    EXPECT_FALSE(AnimatorStateInfo{}.IsName(""));
}

TEST(AnimatorInstance, PlayJumpsAtOnceAndCancelsAFade) {
    AnimatorInstance a(Rig());
    a.CrossFade("Jab", 0.5f, 1);
    ASSERT_TRUE(a.IsInTransition(1));
    a.Play("Wave", 1, 0.3f);
    EXPECT_FALSE(a.IsInTransition(1));
    EXPECT_TRUE(a.CurrentStateInfo(1).IsName("Wave"));
    EXPECT_FLOAT_EQ(a.CurrentStateInfo(1).NormalizedTime, 0.3f);
    // Layer -1 finds the layer that has the state.
    a.Play("Die");
    EXPECT_TRUE(a.CurrentStateInfo(0).IsName("Die"));
    // A threshold compares strictly: exactly 0.74 is not past it.
    a.Play("Jab", 1, 0.74f);
    EXPECT_FALSE(a.CurrentStateInfo(1).NormalizedTime > 0.74f);
    // One step adds (1/64) / 0.5 = 0.03125, giving about 0.771, still short of Jab's exit at 1.0.
    a.Update(kStep);
    EXPECT_TRUE(a.CurrentStateInfo(1).NormalizedTime > 0.74f);
}

TEST(AnimatorInstance, CrossFadeKeepsTheSourceCurrentUntilTheFadeEnds) {
    AnimatorInstance a(Rig());
    // 0.25 of Jab's 0.5 s: the fade lasts 0.125 s = 8 frames.
    a.CrossFade("Jab", 0.25f, 1);
    EXPECT_TRUE(a.CurrentStateInfo(1).IsName("None"));
    EXPECT_TRUE(a.NextStateInfo(1).IsName("Jab"));
    // The target plays during the fade: 7/64 s of a 0.5 s state is 7/32, while the fade itself is
    // 7/8 done.
    Step(a, 7);
    EXPECT_TRUE(a.IsInTransition(1));
    EXPECT_TRUE(a.CurrentStateInfo(1).IsName("None"));
    EXPECT_NEAR(a.TransitionProgress(1), 7.0f / 8.0f, 1e-5f);
    EXPECT_NEAR(a.NextStateInfo(1).NormalizedTime, 7.0f / 32.0f, 1e-5f);

    a.CrossFade("Jab", 0.25f, 1);  // asking again for the same target changes nothing
    EXPECT_NEAR(a.TransitionProgress(1), 7.0f / 8.0f, 1e-5f);

    // The eighth frame completes the 0.125 s fade. Jab becomes current with the time it gathered
    // as target, 0.125 / 0.5 = 0.25, rather than starting again at 0.
    a.Update(kStep);
    EXPECT_FALSE(a.IsInTransition(1));
    EXPECT_FALSE(a.NextStateInfo(1).Valid());
    EXPECT_TRUE(a.CurrentStateInfo(1).IsName("Jab"));
    EXPECT_NEAR(a.CurrentStateInfo(1).NormalizedTime, 0.25f, 1e-5f);
    // The other layer was never touched.
    EXPECT_TRUE(a.CurrentStateInfo(0).IsName("Idle"));
}

TEST(AnimatorInstance, CrossFadeVariants) {
    AnimatorInstance a(Rig());
    // Another target replaces the fade; the source stays current.
    a.CrossFade("Jab", 0.5f, 1);
    Step(a, 4);
    // The new fade starts with progress 0 and its own start time; nothing carries over from the
    // four frames spent on Jab.
    a.CrossFade("Wave", 0.25f, 1, 0.5f);
    EXPECT_TRUE(a.CurrentStateInfo(1).IsName("None"));
    EXPECT_TRUE(a.NextStateInfo(1).IsName("Wave"));
    EXPECT_FLOAT_EQ(a.NextStateInfo(1).NormalizedTime, 0.5f);
    EXPECT_FLOAT_EQ(a.TransitionProgress(1), 0.0f);
    // 0.25 of Wave's 1 s is 16 frames, in which Wave moves from 0.5 to 0.75.
    Step(a, 16);
    EXPECT_TRUE(a.CurrentStateInfo(1).IsName("Wave"));
    EXPECT_NEAR(a.CurrentStateInfo(1).NormalizedTime, 0.75f, 1e-5f);

    // Fading into the current state restarts it through a fade.
    a.CrossFade("Wave", 0.25f, 1);
    // The same state is now both source and target, each with its own time: the source goes on
    // from 0.75 while the target begins at 0.
    EXPECT_TRUE(a.IsInTransition(1));
    EXPECT_NEAR(a.CurrentStateInfo(1).NormalizedTime, 0.75f, 1e-5f);
    EXPECT_FLOAT_EQ(a.NextStateInfo(1).NormalizedTime, 0.0f);
    Step(a, 16);
    EXPECT_NEAR(a.CurrentStateInfo(1).NormalizedTime, 0.25f, 1e-5f);

    // A zero duration is a jump.
    a.CrossFade("Jab", 0.0f, 1, 0.5f);
    EXPECT_FALSE(a.IsInTransition(1));
    EXPECT_TRUE(a.CurrentStateInfo(1).IsName("Jab"));
    EXPECT_FLOAT_EQ(a.CurrentStateInfo(1).NormalizedTime, 0.5f);
}

TEST(AnimatorInstance, TransitionDurationIsAFractionOfTheTargetLength) {
    AnimatorInstance a(Rig());
    a.SetTrigger("Die");  // any state -> Die, 0.25 of 2 s = 0.5 s = 32 frames
    // Transitions are evaluated after the layers advance, so this Update only starts the fade,
    // with Die still at 0. The 32 frames of the fade begin with the next one.
    a.Update(kStep);
    EXPECT_TRUE(a.NextStateInfo(0).IsName("Die"));
    Step(a, 31);
    EXPECT_TRUE(a.IsInTransition(0));
    a.Update(kStep);
    // 1 + 31 + 1 updates in all: one to fire and 32 to fade, so Die stands at 0.5 s / 2 s = 0.25.
    EXPECT_TRUE(a.CurrentStateInfo(0).IsName("Die"));
    EXPECT_NEAR(a.CurrentStateInfo(0).NormalizedTime, 0.25f, 1e-5f);
}

TEST(AnimatorInstance, ATriggerIsConsumedByTheTransitionThatUsesIt) {
    AnimatorInstance a(Rig());
    a.SetTrigger("Hop");
    a.SetTrigger("Unused");
    a.Update(kStep);
    EXPECT_TRUE(a.CurrentStateInfo(0).IsName("Hop"));
    EXPECT_FALSE(a.GetBool("Hop"));
    // Hop (0.5 s) leaves at 0.875 and does not hop again: the trigger was used up.
    Step(a, 28);
    EXPECT_TRUE(a.CurrentStateInfo(0).IsName("Idle"));
    // Another second in Idle would give a leftover Hop trigger time to fire again.
    Step(a, 64);
    EXPECT_TRUE(a.CurrentStateInfo(0).IsName("Idle"));
    // A trigger no transition tests stays set.
    EXPECT_TRUE(a.GetBool("Unused"));
}

TEST(AnimatorInstance, ATriggerSetDuringAFadeWaitsForTheFadeToEnd) {
    AnimatorInstance a(Rig());
    a.SetFloat("Forward", 1.0f);
    a.Update(kStep);  // Idle -> Walk, 0.25 s
    ASSERT_TRUE(a.IsInTransition(0));
    a.SetTrigger("Hop");
    // The fade takes 0.25 * 1 s = 16 frames; after 15 of them the layer still tests no
    // transitions, so the trigger is neither used nor lost.
    Step(a, 15);
    EXPECT_TRUE(a.IsInTransition(0));
    EXPECT_TRUE(a.GetBool("Hop"));
    a.Update(kStep);  // fade ends: Walk is current and Hop fires from it
    EXPECT_TRUE(a.CurrentStateInfo(0).IsName("Hop"));
    EXPECT_FALSE(a.GetBool("Hop"));
}

TEST(AnimatorInstance, AnyStateTransitionsComeFirstAndDoNotReenterTheCurrentState) {
    AnimatorInstance a(Rig());
    a.SetFloat("Forward", 1.0f);
    a.SetTrigger("Die");
    // Idle -> Walk and any state -> Die both hold in this Update, and the any-state one wins
    // although Forward is past its threshold.
    a.Update(kStep);
    EXPECT_TRUE(a.NextStateInfo(0).IsName("Die"));  // not Walk
    // 32 frames finish the fade and 8 more leave Die current at 40/64 / 2 = 0.3125.
    Step(a, 40);
    ASSERT_TRUE(a.CurrentStateInfo(0).IsName("Die"));
    float before = a.CurrentStateInfo(0).NormalizedTime;
    a.SetTrigger("Die");
    a.Update(kStep);
    EXPECT_FALSE(a.IsInTransition(0));
    EXPECT_GT(a.CurrentStateInfo(0).NormalizedTime, before);
    EXPECT_TRUE(a.GetBool("Die"));  // unused, so still set

    // From another state (even one entered by Play) the same transition fires again.
    a.Play("Run");
    a.Update(kStep);
    EXPECT_TRUE(a.NextStateInfo(0).IsName("Die"));

    // canTransitionToSelf lets an any-state transition restart its own target.
    auto selfish = AnimatorController::FromString(R"({
      "parameters": [ { "name": "Fire", "type": "trigger" } ],
      "layers": [ { "name": "Gun", "states": [ { "name": "None" }, { "name": "Fire", "length": 0.5 } ],
        "transitions": [ { "from": "Any State", "to": "Fire", "conditions": [ { "param": "Fire" } ],
                           "canTransitionToSelf": true } ] } ] })",
                                                  "gun.json");
    AnimatorInstance gun(selfish);
    gun.SetTrigger("Fire");
    gun.Update(kStep);
    // 8 frames are 0.125 s, a quarter of Fire's 0.5 s, so the drop back to 0 below shows a
    // restart.
    Step(gun, 8);
    EXPECT_NEAR(gun.CurrentStateInfo(0).NormalizedTime, 0.25f, 1e-5f);
    gun.SetTrigger("Fire");
    gun.Update(kStep);
    EXPECT_TRUE(gun.CurrentStateInfo(0).IsName("Fire"));
    EXPECT_FLOAT_EQ(gun.CurrentStateInfo(0).NormalizedTime, 0.0f);
}

// Three layers run the same A -> B exit at 0.5, differing only in looping and in the extra
// condition. They advance together, so one Step plays all three cases side by side.
std::shared_ptr<const AnimatorController> ExitRig() {
    static auto rig = AnimatorController::FromString(R"({
      "parameters": [ { "name": "Go", "type": "bool" } ],
      "layers": [
        { "name": "Once", "states": [ { "name": "A", "length": 1.0 }, { "name": "B" } ],
          "transitions": [ { "from": "A", "to": "B", "exitTime": 0.5, "conditions": [ { "param": "Go", "is": true } ] } ] },
        { "name": "Loop", "states": [ { "name": "A", "length": 1.0, "loop": true }, { "name": "B" } ],
          "transitions": [ { "from": "A", "to": "B", "exitTime": 0.5, "conditions": [ { "param": "Go", "is": true } ] } ] },
        { "name": "Plain", "states": [ { "name": "A", "length": 1.0 }, { "name": "B" } ],
          "transitions": [ { "from": "A", "to": "B", "exitTime": 0.5 } ] }
      ] })",
                                                     "exit.json");
    return rig;
}

TEST(AnimatorInstance, ExitTimeTransitions) {
    AnimatorInstance a(ExitRig());
    // 31/64 is just below 0.5; the next frame lands on it exactly, and reaching the exit time is
    // enough to leave.
    Step(a, 31);
    EXPECT_TRUE(a.CurrentStateInfo(2).IsName("A"));
    a.Update(kStep);  // reaches 0.5 exactly
    EXPECT_TRUE(a.CurrentStateInfo(2).IsName("B"));

    // With a condition that comes true only at 0.75: a non-looping state leaves at once,
    // a loop waits for its next pass over 0.5.
    Step(a, 16);
    EXPECT_TRUE(a.CurrentStateInfo(0).IsName("A"));
    EXPECT_TRUE(a.CurrentStateInfo(1).IsName("A"));
    a.SetBool("Go", true);
    // Both A states are now at 49/64. The loop already passed 0.5 at frame 32 while Go was false,
    // and that pass does not count later.
    a.Update(kStep);
    EXPECT_TRUE(a.CurrentStateInfo(0).IsName("B"));
    EXPECT_TRUE(a.CurrentStateInfo(1).IsName("A"));
    // 49 + 46 = 95 frames, or 1.484; frame 96 is the second pass, at 1.5.
    Step(a, 46);  // loop at 1.484
    EXPECT_TRUE(a.CurrentStateInfo(1).IsName("A"));
    a.Update(kStep);  // 1.5
    EXPECT_TRUE(a.CurrentStateInfo(1).IsName("B"));
}

// The false cases for greater and less use the parameter's own value, which fixes both comparisons
// as strict.
TEST(AnimatorInstance, ConditionsCompareEachParameterType) {
    struct Case {
        const char* Condition;
        bool Fires;
    };
    // Values in play: F = 0.5, N = 3, On = true.
    const Case cases[] = {
        {R"({"param":"F","greater":0.25})", true},  {R"({"param":"F","greater":0.5})", false},
        {R"({"param":"F","less":0.75})", true},     {R"({"param":"F","less":0.5})", false},
        {R"({"param":"N","equals":3})", true},      {R"({"param":"N","equals":2})", false},
        {R"({"param":"N","notEqual":2})", true},    {R"({"param":"N","notEqual":3})", false},
        {R"({"param":"N","greater":2})", true},     {R"({"param":"N","greater":3})", false},
        {R"({"param":"N","less":4})", true},        {R"({"param":"N","less":3})", false},
        {R"({"param":"On","is":true})", true},      {R"({"param":"On","is":false})", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Condition);
        // Builds a controller around one condition. The tail closes, in order, the conditions, the
        // transition, the transitions, the layer, the layers and the root. With no duration or
        // exit time, a condition that holds makes B current after a single Update.
        auto controller = AnimatorController::FromString(
            std::string(R"({"parameters":[{"name":"F","type":"float"},{"name":"N","type":"int"},)"
                        R"({"name":"On","type":"bool"}],"layers":[{"name":"L","states":[{"name":"A"},{"name":"B"}],)"
                        R"("transitions":[{"from":"A","to":"B","conditions":[)") +
                c.Condition + "]}]}]}",
            "conditions.json");
        AnimatorInstance a(controller);
        a.SetFloat("F", 0.5f);
        a.SetInteger("N", 3);
        a.SetBool("On", true);
        a.Update(kStep);
        EXPECT_EQ(a.CurrentStateInfo(0).IsName("B"), c.Fires);
    }
}

TEST(AnimatorInstance, DampedFloatApproachesCriticallyWithoutOvershoot) {
    AnimatorInstance a(Rig());
    float previous = 0.0f;
    // Runs the same damping by hand. The values agree frame by frame only if the animator keeps
    // the approach speed between calls, as referenceVelocity does here.
    float reference = 0.0f, referenceVelocity = 0.0f;
    for (int i = 0; i < 60; ++i) {
        a.SetFloat("Forward", 1.0f, 0.1f, 1.0f / 60.0f);
        float value = a.GetFloat("Forward");
        reference = mathf::SmoothDamp(reference, 1.0f, referenceVelocity, 0.1f, 1.0f / 60.0f);
        EXPECT_FLOAT_EQ(value, reference);
        EXPECT_GE(value, previous);
        EXPECT_LE(value, 1.0f);
        previous = value;
        if (i == 5) {
            EXPECT_LT(value, 0.9f);  // 0.1 s in: still on the way
        }
    }
    EXPECT_NEAR(a.GetFloat("Forward"), 1.0f, 1e-3f);

    // The approach hardly depends on the frame rate.
    AnimatorInstance slow(Rig()), fast(Rig());
    // Both loops cover 0.2 s, as 6 steps of 1/30 s and 24 steps of 1/120 s.
    for (int i = 0; i < 6; ++i) slow.SetFloat("Turn", 1.0f, 0.2f, 1.0f / 30.0f);
    for (int i = 0; i < 24; ++i) fast.SetFloat("Turn", 1.0f, 0.2f, 1.0f / 120.0f);
    EXPECT_NEAR(slow.GetFloat("Turn"), fast.GetFloat("Turn"), 0.02f);

    // No damping time sets at once; no frame time changes nothing.
    a.SetFloat("Turn", 0.5f, 0.0f, 1.0f / 60.0f);
    EXPECT_FLOAT_EQ(a.GetFloat("Turn"), 0.5f);
    a.SetFloat("Turn", 1.0f, 0.1f, 0.0f);
    EXPECT_FLOAT_EQ(a.GetFloat("Turn"), 0.5f);
}

TEST(AnimatorInstance, RootMotionFollowsStateSpeedsBlendsAndLayerWeights) {
    AnimatorInstance a(Rig());
    a.Play("Walk");
    // 0.5 halves Walk's 2 m/s and also stays above the 0.1 below which Walk would leave for Idle.
    a.SetFloat("Forward", 0.5f);
    a.SetFloat("Turn", -1.0f);
    a.Update(0.25f);
    EXPECT_NEAR(a.LocalDeltaPosition().z, 2.0f * 0.5f * 0.25f, 1e-5f);
    EXPECT_FLOAT_EQ(a.LocalDeltaPosition().x, 0.0f);
    EXPECT_NEAR(a.DeltaYaw(), -90.0f * 0.25f, 1e-4f);

    // World delta follows the character's facing: turned 90 degrees right, forward is +x.
    Vector3 world = a.DeltaPosition(Quaternion::AngleAxis(90.0f, Vector3::Up()));
    EXPECT_NEAR(world.x, 0.25f, 1e-5f);
    EXPECT_NEAR(world.z, 0.0f, 1e-5f);

    // The upper layer's Jab (1 m/s) counts at the layer's weight 0.5.
    a.SetFloat("Turn", 0.0f);
    // Walk adds 1 m/s * 0.25 s = 0.25 m and Jab 0.5 * 1 m/s * 0.25 s = 0.125 m, together 0.375 m.
    a.Play("Jab", 1);
    a.Update(0.25f);
    EXPECT_NEAR(a.LocalDeltaPosition().z, 0.25f + 0.5f * 0.25f, 1e-5f);
    a.SetLayerWeight(1, 0.0f);
    // Jab restarts with its full 0.5 s ahead, so its missing motion comes from the zero weight and
    // not from having reached its end.
    a.Play("Jab", 1);
    a.Update(0.25f);
    EXPECT_NEAR(a.LocalDeltaPosition().z, 0.25f, 1e-5f);

    // A non-looping state stops moving at its end: Hop is 0.5 s at 4 m/s.
    AnimatorInstance hop(Rig());
    // At 0.75 only 0.125 s of Hop is left, so just half of the 0.25 s step moves the character:
    // 0.5 m.
    hop.Play("Hop", 0, 0.75f);
    hop.Update(0.25f);
    EXPECT_NEAR(hop.LocalDeltaPosition().z, 4.0f * 0.125f, 1e-5f);

    // During a fade the source and target blend by the fade's progress.
    AnimatorInstance blend(Rig());
    blend.Play("Run");           // 6 m/s
    blend.CrossFade("Hop", 1.0f);  // 0.5 s fade into 4 m/s
    // Halfway through the 0.5 s fade both states count half, giving 1.25 m. The weight is the
    // progress at the end of the step, applied to the whole step; the average progress of 0.25
    // would give 1.375 m.
    blend.Update(0.25f);
    EXPECT_NEAR(blend.LocalDeltaPosition().z, (0.5f * 6.0f + 0.5f * 4.0f) * 0.25f, 1e-5f);
}

TEST(AnimatorInstance, RootMotionGoesToTheCallbackOrMovesTheOwner) {
    AnimatorInstance a(Rig());
    a.Play("Run");
    a.Update(0.5f);  // 3 m forward
    Vector3 position(1, 0, 1);
    Quaternion rotation = Quaternion::AngleAxis(90.0f, Vector3::Up());
    // Facing right, the 3 m forward turn into +x, so x goes from 1 to 4 and z stays.
    a.ResolveRootMotion(position, rotation);
    EXPECT_NEAR(position.x, 4.0f, 1e-5f);
    EXPECT_NEAR(position.z, 1.0f, 1e-5f);

    a.SetApplyRootMotion(false);
    // The delta of the last Update is still there, so an unmoved position shows that the flag
    // alone stops the movement.
    a.ResolveRootMotion(position, rotation);
    EXPECT_NEAR(position.x, 4.0f, 1e-5f);

    int calls = 0;
    float seen = 0.0f;
    a.SetRootMotionCallback([&](const AnimatorInstance& animator) {
        ++calls;
        seen = animator.LocalDeltaPosition().z;
    });
    // Default movement is switched back on so that only the callback can be what keeps position
    // unchanged.
    a.SetApplyRootMotion(true);
    a.ResolveRootMotion(position, rotation);
    EXPECT_EQ(calls, 1);
    EXPECT_NEAR(seen, 3.0f, 1e-5f);
    EXPECT_NEAR(position.x, 4.0f, 1e-5f);  // the callback replaces the default movement

    // Turning root motion turns the owner.
    AnimatorInstance turner(Rig());
    turner.Play("Walk");
    // Forward is left at 0, so this Update also starts the fade to Idle, but only after the layers
    // advanced. The turn is therefore Walk's full 90 * 0.5 s = 45 degrees.
    turner.SetFloat("Turn", 1.0f);
    turner.Update(0.5f);
    Vector3 p;
    Quaternion r;
    turner.ResolveRootMotion(p, r);
    EXPECT_NEAR(r.EulerAngles().y, 45.0f, 1e-3f);
}

TEST(AnimatorInstance, ADisabledAnimatorFreezes) {
    AnimatorInstance a(Rig());
    a.Play("Run");
    // Set before disabling, so a pending transition is ready to fire in any Update that does run.
    a.SetTrigger("Die");
    a.SetEnabled(false);
    Step(a, 64);
    EXPECT_TRUE(a.CurrentStateInfo(0).IsName("Run"));
    EXPECT_FLOAT_EQ(a.CurrentStateInfo(0).NormalizedTime, 0.0f);
    EXPECT_FALSE(a.IsInTransition(0));
    EXPECT_EQ(a.LocalDeltaPosition(), Vector3::Zero());
    EXPECT_TRUE(a.GetBool("Die"));
    // Zero time is passed once while disabled and once while enabled; neither may use up the
    // trigger, which the first real step then does.
    a.Update(0.0f);
    a.SetEnabled(true);
    a.Update(0.0f);  // no time, no change
    EXPECT_FALSE(a.IsInTransition(0));
    a.Update(kStep);
    EXPECT_TRUE(a.NextStateInfo(0).IsName("Die"));
}

}  // namespace
}  // namespace engine
