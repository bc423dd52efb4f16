/*
 * Checks that controller text becomes the right indices and values, and that faulty text is
 * refused with a useful message. One complete controller is loaded and compared field by field,
 * while a table of small broken ones is run through a single loop that looks for pieces of the
 * error text. Two helpers wrap those snippets in a valid surrounding, so each case shows little
 * beyond its fault. The remaining tests cover a missing file and the library, which hands out one
 * shared controller per name.
 */
#include "engine/animation/animator_controller.h"

#include <filesystem>
#include <fstream>


#include <gtest/gtest.h>

#include "engine/animation/animator_controller_library.h"
#include "engine/core/test_support/temp_dir.h"

namespace engine {
namespace {

// The checks below count on the order here. Parameters are Forward 0, OnGround 1, HitNumber 2 and
// Die 3; the base layer's states are Airborne 0, Grounded 1 and Die 2. Reordering an entry means
// changing the expected indices.
const char* kFighter = R"({
  "name": "fighter",
  "parameters": [
    { "name": "Forward", "type": "float", "default": 0.5 },
    { "name": "OnGround", "type": "bool", "default": true },
    { "name": "HitNumber", "type": "int", "default": -1 },
    { "name": "Die", "type": "trigger" }
  ],
  "layers": [
    { "name": "Base Layer", "defaultState": "Grounded",
      "states": [
        { "name": "Airborne", "length": 0.5, "loop": true },
        { "name": "Grounded", "length": 1.2, "loop": true, "speed": 1.5, "speedParameter": "Forward",
          "rootMotion": { "forward": 4.0, "forwardParameter": "Forward", "turn": 90 }, "tag": "Locomotion" },
        { "name": "Die", "length": 2.0 }
      ],
      "transitions": [
        { "from": "Grounded", "to": "Airborne", "conditions": [ { "param": "OnGround", "is": false } ], "duration": 0.2 },
        { "from": "Any State", "to": "Die", "conditions": [ { "param": "Die" } ], "duration": 0.1 },
        { "from": "Airborne", "to": "Grounded", "exitTime": 0.5, "offset": 0.25,
          "conditions": [ { "param": "HitNumber", "notEqual": 3 }, { "param": "Forward", "less": 0.2 } ] }
      ] },
    { "name": "Fighting", "weight": 0.5,
      "states": [ { "name": "None" }, { "name": "Jab", "length": 0.6 } ],
      "transitions": [ { "from": "Jab", "to": "None", "exitTime": 1.0, "duration": 0.25 } ] }
  ]
})";

// Goes through parameters, layers, states and transitions in turn. The size checks use ASSERT
// because the lines after them index into those lists.
TEST(AnimatorController, LoadsEveryElementOfTheFormat) {
    auto c = AnimatorController::FromString(kFighter, "fighter.json");
    EXPECT_EQ(c->Name(), "fighter");

    ASSERT_EQ(c->Parameters().size(), 4u);
    EXPECT_EQ(c->Parameters()[0].Type, AnimatorParameterType::Float);
    EXPECT_FLOAT_EQ(c->Parameters()[0].DefaultFloat, 0.5f);
    EXPECT_TRUE(c->Parameters()[1].DefaultBool);
    EXPECT_EQ(c->Parameters()[2].DefaultInt, -1);
    EXPECT_EQ(c->Parameters()[3].Type, AnimatorParameterType::Trigger);
    EXPECT_EQ(c->ParameterIndex("HitNumber"), 2);
    // Lookups by name answer -1 for an unknown name and do not throw.
    EXPECT_EQ(c->ParameterIndex("Missing"), -1);

    ASSERT_EQ(c->LayerCount(), 2);
    EXPECT_EQ(c->LayerIndex("Fighting"), 1);
    const AnimatorLayerData& base = c->Layers()[0];
    // The default state is deliberately the second one in the list, so a resolved name cannot be
    // mistaken for the fallback, which is 0.
    EXPECT_EQ(base.DefaultState, 1);
    EXPECT_EQ(c->StateIndex(0, "Die"), 2);
    // "Die" exists on the base layer alone, so the lookup must keep to the layer it is given.
    EXPECT_EQ(c->StateIndex(1, "Die"), -1);
    // A layer index out of range also gives -1 and must not read past the list.
    EXPECT_EQ(c->StateIndex(5, "Die"), -1);
    EXPECT_EQ(c->FindLayerOfState("Jab"), 1);
    EXPECT_EQ(c->FindLayerOfState("Nowhere"), -1);

    const AnimatorStateData& grounded = base.States[1];
    EXPECT_FLOAT_EQ(grounded.Length, 1.2f);
    EXPECT_TRUE(grounded.Loop);
    EXPECT_FLOAT_EQ(grounded.Speed, 1.5f);
    // 0 is the index of "Forward", to which the name in the file was resolved.
    EXPECT_EQ(grounded.SpeedParameter, 0);
    EXPECT_FLOAT_EQ(grounded.RootForwardSpeed, 4.0f);
    EXPECT_EQ(grounded.RootForwardParameter, 0);
    EXPECT_FLOAT_EQ(grounded.RootTurnSpeed, 90.0f);
    // The text gives a turn speed but no turn parameter, and -1 marks the missing one.
    EXPECT_EQ(grounded.RootTurnParameter, -1);
    EXPECT_EQ(grounded.Tag, "Locomotion");
    // The "Die" state leaves out "loop", so this checks the default.
    EXPECT_FALSE(base.States[2].Loop);

    // Any-state transitions are listed apart; state transitions hang on their source.
    ASSERT_EQ(base.Transitions.size(), 3u);
    // The 1 is a position in base.Transitions, where the "Any State" entry is the second of three.
    EXPECT_EQ(base.AnyStateTransitions, std::vector<int>{1});
    EXPECT_EQ(grounded.Transitions, std::vector<int>{0});
    const AnimatorTransition& back = base.Transitions[2];
    // "Airborne" to "Grounded", so the indices run from 0 to 1. This entry has an exit time, an
    // offset and two conditions together.
    EXPECT_EQ(back.From, 0);
    EXPECT_EQ(back.To, 1);
    EXPECT_TRUE(back.HasExitTime);
    EXPECT_FLOAT_EQ(back.ExitTime, 0.5f);
    EXPECT_FLOAT_EQ(back.Offset, 0.25f);
    ASSERT_EQ(back.Conditions.size(), 2u);
    EXPECT_EQ(back.Conditions[0].Mode, AnimatorConditionMode::NotEqual);
    // The int operand 3 is kept in the float threshold that all modes share.
    EXPECT_FLOAT_EQ(back.Conditions[0].Threshold, 3.0f);
    EXPECT_EQ(back.Conditions[1].Mode, AnimatorConditionMode::Less);
    // -1 as a source stands for "Any State".
    EXPECT_EQ(base.Transitions[1].From, -1);
    EXPECT_FLOAT_EQ(base.Transitions[1].Duration, 0.1f);

    // Defaults: first state, length 1, weight as written.
    const AnimatorLayerData& fighting = c->Layers()[1];
    // This layer names no default state, and "None" sets no length.
    EXPECT_EQ(fighting.DefaultState, 0);
    EXPECT_FLOAT_EQ(fighting.States[0].Length, 1.0f);
    EXPECT_FLOAT_EQ(fighting.Weight, 0.5f);
}

// The text has no "name" and no "parameters", which also shows that both may be left out.
TEST(AnimatorController, NameDefaultsToTheFileStem) {
    auto c = AnimatorController::FromString(
        R"({"layers":[{"name":"L","states":[{"name":"S"}]}]})", "some/dir/walker.json");
    EXPECT_EQ(c->Name(), "walker");
}

// A layer "L" with states A and B. The body must hold at least one member, such as a transitions
// list, because the text before it ends in a comma.
std::string Layer(const std::string& body) { return R"({"name":"L","states":[{"name":"A"},{"name":"B"}],)" + body + "}"; }
// Surrounds a layer with one parameter of each type: F, On, N and T. Text in params must begin
// with a comma and lands at index 4, which is why those cases expect "parameters[4]". The layer
// text may hold two objects separated by a comma, which makes the second one "layers[1]".
std::string WithLayer(const std::string& layer, const std::string& params = "") {
    return R"({"parameters":[{"name":"F","type":"float"},{"name":"On","type":"bool"},)"
           R"({"name":"N","type":"int"},{"name":"T","type":"trigger"})" +
           params + R"(],"layers":[)" + layer + "]}";
}

// Covers faults found while reading fields as well as those found afterwards when names are
// resolved, since both should name the element and path alike.
TEST(AnimatorController, LoadErrorsNameTheFileAndTheElement) {
    // Each case pairs a text with fragments that must all appear in the message. Apart from its
    // fault a case should be valid, because loading stops at the first error. That is why the
    // unknown target "Z" comes with an exit time: the complaint should concern the state and
    // nothing else.
    std::vector<std::pair<std::string, std::vector<std::string>>> cases = {
        {"{", {"bad.json: not valid JSON"}},
        {R"([])", {"bad.json: expected a JSON object"}},
        {R"({"layers":[]})", {"field 'layers': must hold at least one layer"}},
        {R"({"parameters":[]})", {"field 'layers': missing"}},
        {R"({"layers":[],"extra":1})", {"field 'extra': no such field"}},
        {WithLayer(R"({"name":"L","states":[]})"), {"object 'L', field 'layers[0].states': must hold at least one state"}},
        {WithLayer(R"({"name":"L","states":[{"name":"A","length":0}]})"),
         {"object 'L > A', field 'layers[0].states[0].length': must be > 0"}},
        {WithLayer(R"({"name":"L","states":[{"name":"A","speed":-1}]})"),
         {"object 'L > A', field 'layers[0].states[0].speed': must be >= 0"}},
        {WithLayer(R"({"name":"L","states":[{"name":"A"},{"name":"A"}]})"),
         {"object 'L > A', field 'layers[0].states[1].name': duplicate state name"}},
        {WithLayer(R"({"name":"L","states":[{"name":"Any State"}]})"), {"field 'layers[0].states[0].name'", "reserved"}},
        {WithLayer(R"({"name":"L","states":[{"name":"A"}]},{"name":"L","states":[{"name":"A"}]})"),
         {"object 'L', field 'layers[1].name': duplicate layer name"}},
        {WithLayer(R"({"name":"L","weight":1.5,"states":[{"name":"A"}]})"), {"field 'layers[0].weight': must be in 0..1"}},
        {WithLayer(R"({"name":"L","defaultState":"Z","states":[{"name":"A"}]})"),
         {"field 'layers[0].defaultState': names unknown state \"Z\""}},
        {WithLayer(R"({"name":"L","states":[{"name":"A","rootMotion":{"forward":1,"forwardParameter":"On"}}]})"),
         {"object 'L > A', field 'layers[0].states[0].rootMotion.forwardParameter'", "\"On\" must be a float"}},
        {WithLayer(R"({"name":"L","states":[{"name":"A","speedParameter":"Q"}]})"),
         {"field 'layers[0].states[0].speedParameter': names unknown parameter \"Q\""}},
        {WithLayer(Layer(R"("transitions":[{"from":"A","to":"Z","exitTime":1}])")),
         {"field 'layers[0].transitions[0].to': names unknown state \"Z\""}},
        {WithLayer(Layer(R"("transitions":[{"from":"A","to":"B"}])")),
         {"field 'layers[0].transitions[0]': needs \"exitTime\" or at least one condition"}},
        {WithLayer(Layer(R"("transitions":[{"from":"Any State","to":"B","exitTime":0.5,"conditions":[{"param":"T"}]}])")),
         {"field 'layers[0].transitions[0].exitTime'", "cannot have one"}},
        {WithLayer(Layer(R"("transitions":[{"from":"A","to":"B","exitTime":1,"canTransitionToSelf":true}])")),
         {"field 'layers[0].transitions[0].canTransitionToSelf'", "only to transitions from \"Any State\""}},
        {WithLayer(Layer(R"("transitions":[{"from":"A","to":"B","conditions":[{"param":"Q"}]}])")),
         {"field 'layers[0].transitions[0].conditions[0].param': unknown parameter \"Q\""}},
        {WithLayer(Layer(R"("transitions":[{"from":"A","to":"B","conditions":[{"param":"T","is":true}]}])")),
         {"field 'layers[0].transitions[0].conditions[0]'", "trigger condition has no comparison"}},
        {WithLayer(Layer(R"("transitions":[{"from":"A","to":"B","conditions":[{"param":"On","greater":1}]}])")),
         {"bool condition needs \"is\""}},
        {WithLayer(Layer(R"("transitions":[{"from":"A","to":"B","conditions":[{"param":"F","equals":1}]}])")),
         {"float condition needs \"greater\" or \"less\""}},
        {WithLayer(Layer(R"("transitions":[{"from":"A","to":"B","conditions":[{"param":"N","equals":1.5}]}])")),
         {"field 'layers[0].transitions[0].conditions[0].equals': expected an integer"}},
        {WithLayer(Layer(R"("transitions":[{"from":"A","to":"B","conditions":[{"param":"N","greater":0.5}]}])")),
         {"field 'layers[0].transitions[0].conditions[0].greater': must be an integer"}},
        {WithLayer(Layer(R"("transitions":[{"from":"A","to":"B","conditions":[{"param":"N","less":1,"greater":0}]}])")),
         {"more than one comparison"}},
        {WithLayer(Layer(R"("transitions":[{"from":"A","to":"B","offset":2,"exitTime":1}])")),
         {"field 'layers[0].transitions[0].offset': must be in 0..1"}},
        {WithLayer(R"({"name":"L","states":[{"name":"A"}]})", R"(,{"name":"F","type":"float"})"),
         {"object 'F', field 'parameters[4].name': duplicate parameter name"}},
        {WithLayer(R"({"name":"L","states":[{"name":"A"}]})", R"(,{"name":"X","type":"double"})"),
         {"object 'X', field 'parameters[4].type': expected one of \"float\", \"int\", \"bool\", \"trigger\""}},
        {WithLayer(R"({"name":"L","states":[{"name":"A"}]})", R"(,{"name":"X","type":"trigger","default":true})"),
         {"object 'X', field 'parameters[4].default': a trigger has no default"}},
        {WithLayer(R"({"name":"L","states":[{"name":"A","loop":"yes"}]})"),
         {"field 'layers[0].states[0].loop': expected a boolean"}},
    };
    for (const auto& [json, fragments] : cases) {
        // Adds the JSON text to a failure's output, which is how a failing case is found in this
        // loop.
        SCOPED_TRACE(json);
        try {
            AnimatorController::FromString(json, "content/bad.json");
            // A non-fatal failure, so the remaining cases still run.
            ADD_FAILURE() << "loaded without error";
        } catch (const AnimatorLoadError& e) {
            std::string message = e.what();
            // The full source path is required in each message. The fragments beginning with
            // "bad.json:" match its tail and so also check what follows the path.
            EXPECT_NE(message.find("content/bad.json"), std::string::npos) << message;
            for (const auto& fragment : fragments)
                EXPECT_NE(message.find(fragment), std::string::npos) << message << "\n  lacks: " << fragment;
        }
    }
}

TEST(AnimatorController, MissingFileNamesThePath) {
    try {
        // Nothing is created at this relative path, so the load has to end in the exception. FAIL
        // covers the case where it returns.
        AnimatorController::LoadFile("no/such/controller.json");
        FAIL() << "loaded a missing file";
    } catch (const AnimatorLoadError& e) {
        EXPECT_NE(std::string(e.what()).find("no/such/controller.json"), std::string::npos);
    }
}

// Asks for one controller under two spellings, with and without the extension, and expects a
// single load.
TEST(AnimatorControllerLibrary, LoadsEachControllerOnceByName) {
    test::TempDir dir;
    // The temporary stream is destroyed at the end of this statement, which writes and closes the
    // file before the library reads it.
    std::ofstream(dir / "walker.json") << R"({"layers":[{"name":"L","states":[{"name":"Walk","loop":true}]}]})";

    AnimatorControllerLibrary library(dir.Path().string());
    auto a = library.Get("walker");
    auto b = library.Get("walker.json");
    // Compares addresses, not contents: both callers must share one object.
    EXPECT_EQ(a.get(), b.get());
    EXPECT_EQ(a->Name(), "walker");
    EXPECT_EQ(library.LoadedCount(), 1u);
    // No "runner.json" exists in the folder, and the library passes on the load error instead of
    // returning null.
    EXPECT_THROW(library.Get("runner"), AnimatorLoadError);
}

}  // namespace
}  // namespace engine
