/*
 * Loads JSON content through ContentLoader and checks the objects it builds, or the ContentError
 * it throws. The fixture writes layer names, a build list and a crate template into a temporary
 * folder; a test adds or replaces the files it needs, then hands the folder to a loader. With the
 * loader installed, the world takes its scenes from the build list by index or name. Files have to
 * be in place before the load that reads them, and component types registered before a scene names
 * them. The last test moves the reading and checking to a worker and lets the world activate the
 * result on a later frame.
 */
#include "engine/content/content_loader.h"

#include <chrono>
#include <cstdint>
#include <fstream>
#include <thread>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "engine/core/events.h"
#include "engine/core/test_support/recorder.h"
#include "engine/core/test_support/temp_dir.h"

using namespace engine;
using engine::testing::Recorder;

namespace {
// A component with fields of many kinds for the loader to convert: numbers, a flag, text, a
// vector, handles, an event list, a list of records and a narrow integer with limits. Describe
// ties each JSON key to its member, so a member left out of it can't be set from a scene.
class Door : public Component {
    TETHER_COMPONENT(Door)
public:
    float Speed = 1.0f;
    int Count = 0;
    bool Locked = false;
    std::string Label;
    Vector3 Offset;
    Handle<Object> Target;
    // The JSON path names an object, and the loader picks the Recorder on it. An object without
    // one is a fault ("has no Recorder"), not an empty handle.
    Handle<Recorder> Listener;
    // Same type as Target; it is the "template:" prefix in the JSON value that makes it hold a
    // template instead of a scene object.
    Handle<Object> Spawn;
    EventList OnOpen;
    struct Step {
        std::string State;
        float Time = 0;
        // Records are described through the same visitor as components, which lets a fault carry
        // the full path: a Time of -1 in the second record is reported as Steps[1].Time. Zero is
        // allowed.
        void Describe(FieldVisitor& v) {
            v.Field("State", State);
            v.Field("Time", Time, AtLeast(0));
        }
    };
    std::vector<Step> Steps;
    // Two limits apply to this field. 11 fits the type but breaks the 0..10 range in Describe,
    // while 300 doesn't fit eight bits and is reported against -128..127.
    std::int8_t Power = 0;
    // Not described, so only calls to Open change it; the tests read it to see that an event
    // arrived.
    int Opened = 0;
    void Open() { ++Opened; }
    // Events in JSON find their method by this text. A name that isn't in the table, such as
    // "Slam", fails the load.
    static void DescribeMethods(MethodTable& t) { t.Add("Open", &Door::Open); }
    void Describe(FieldVisitor& v) override {
        v.Field("Speed", Speed);
        v.Field("Count", Count);
        v.Field("Locked", Locked);
        v.Field("Label", Label);
        v.Field("Offset", Offset);
        v.Field("Target", Target);
        v.Field("Listener", Listener);
        v.Field("Spawn", Spawn);
        v.Field("OnOpen", OnOpen);
        v.Field("Steps", Steps);
        v.Field("Power", Power, Range(0, 10));
    }
};

class ContentFixture : public ::testing::Test {
protected:
    void SetUp() override {
        // The registry is a single shared instance, and loading looks up the JSON "type" in it; an
        // unregistered type is reported as an unknown component.
        ComponentRegistry::Instance().Register<Door>();
        ComponentRegistry::Instance().Register<Recorder>();
        std::filesystem::create_directories(dir / "scenes");
        std::filesystem::create_directories(dir / "templates");
        std::filesystem::create_directories(dir / "physics");
        // A layer's index is its position in this list, so "Player" is 3. Reordering the names
        // breaks the layer check on Box.
        Write("physics/layers.json", R"({"layers": ["Default", "TransparentFX", "Ignore Raycast", "Player"]})");
        Write("build.json", R"({"scenes": [{"name": "Level", "path": "scenes/level.json"}]})");
        // "Lid" is a path from the template's root. It holds for a copy under any name, because it
        // doesn't mention where the copy stands in the scene.
        Write("templates/crate.json", R"({"name": "Crate", "layer": "Player",
            "components": [{"type": "Door", "Speed": 2, "Target": "Lid"}],
            "children": [{"name": "Lid", "position": [0, 1, 0], "components": [{"type": "Recorder", "Id": "lid"}]}]})");
    }
    // The stream is a temporary, so the file is flushed and closed when the statement ends and can
    // be read at once. An existing file is overwritten, which is how tests replace build.json. The
    // subfolder has to exist already.
    void Write(const std::string& rel, const std::string& text) { std::ofstream(dir / rel) << text; }
    test::TempDir temp;
    // Has to stay below temp: members are initialised in order of declaration, and this one calls
    // into temp.
    const std::filesystem::path& dir = temp.Path();
};

// Door refers to Bell, which comes later in the file and is inactive, so references can't be
// resolved while objects are still being built in file order. Box lists only Count for its Door
// and must keep the crate's other values.
const char* kGoodScene = R"({"objects": [
  {"name": "Hall", "children": [
    {"name": "Door", "position": [1, 2, 3], "rotation": [0, 90, 0],
     "components": [{"type": "Door", "Speed": 3.5, "Count": 2, "Locked": true, "Label": "front",
                     "Offset": [0, 1, 0], "Target": "Hall/Bell", "Listener": "Hall/Bell",
                     "Spawn": "template:crate",
                     "OnOpen": [{"target": "Hall/Door", "component": "Door", "method": "Open"}],
                     "Steps": [{"State": "Die", "Time": 0.5}]}]},
    {"name": "Bell", "active": false, "components": [{"type": "Recorder", "enabled": false}]}]},
  {"name": "Box", "template": "crate", "position": [5, 0, 0], "components": [{"type": "Door", "Count": 9}]}
]})";
}  // namespace

TEST_F(ContentFixture, LoadsSceneWithReferencesTemplatesAndOverrides) {
    Write("scenes/level.json", kGoodScene);
    World world;
    ContentLoader loader(dir);
    loader.Install(world);
    world.LoadSceneImmediately(0);
    Object* door = world.Find("Hall/Door");
    ASSERT_NE(door, nullptr);
    auto* d = door->GetComponent<Door>();
    EXPECT_FLOAT_EQ(d->Speed, 3.5f);
    EXPECT_EQ(d->Count, 2);
    EXPECT_TRUE(d->Locked);
    EXPECT_EQ(d->Label, "front");
    // Bell is inactive in the scene, hence the lookup that includes inactive objects.
    EXPECT_EQ(d->Target.Get(), world.FindIncludingInactive("Hall/Bell"));
    EXPECT_EQ(d->Listener.Get(), world.FindIncludingInactive("Hall/Bell")->GetComponent<Recorder>());
    EXPECT_FALSE(d->Listener->Enabled());
    ASSERT_TRUE(d->Spawn);
    EXPECT_TRUE(d->Spawn->IsTemplate());
    ASSERT_EQ(d->Steps.size(), 1u);
    EXPECT_EQ(d->Steps[0].State, "Die");
    // A turn of 90 degrees about y carries forward from +z to +x. Read as radians, x would be
    // about 0.894 and miss the tolerance.
    EXPECT_NEAR(door->GetTransform().Forward().x, 1.0f, 1e-4);
    // The event targets the very Door that owns it, so one Invoke takes its own counter from 0 to
    // 1.
    d->OnOpen.Invoke();
    EXPECT_EQ(d->Opened, 1);

    Object* box = world.Find("Box");
    ASSERT_NE(box, nullptr);
    // Box names no layer; 3 is the crate's "Player" looked up in layers.json.
    EXPECT_EQ(box->Layer(), 3);
    auto* bd = box->GetComponent<Door>();
    EXPECT_EQ(box->GetComponents<Door>().size(), 1u) << "a listed component on a copy sets its fields";
    // Count comes from the scene, while Speed below stays at the template's 2 rather than falling
    // back to the class default of 1.
    EXPECT_EQ(bd->Count, 9);
    EXPECT_FLOAT_EQ(bd->Speed, 2.0f);
    EXPECT_EQ(bd->Target.Get(), box->GetTransform().Find("Lid")->GetObject()) << "template references point inside the copy";

    // Cloning the template at run time works the same way.
    Object* spawned = world.Instantiate(*d->Spawn, {0, 0, 9}, Quaternion::Identity());
    EXPECT_EQ(spawned->GetComponent<Door>()->Target.Get(), spawned->GetTransform().Find("Lid")->GetObject());
}

TEST_F(ContentFixture, EachKindOfFaultNamesFileObjectComponentAndField) {
    struct Case {
        const char* name;
        std::string scene;
        // The first three are compared for equality, so a case also pins which parts a fault
        // leaves out. expectText only has to occur somewhere in the message.
        std::string expectObject, expectComponent, expectField, expectText;
    };
    // Some numbers sit just past a conversion. 4294967297 is 2^32 + 1 and would become layer 1 if
    // cut to 32 bits. 1e999 overflows a double, so parsing fails before any object is known,
    // whereas 1e300 parses and is refused later as too large for a float, with object A named.
    const Case cases[] = {
        {"bad json", R"({"objects": [ {"name": "A", )", "", "", "", "not valid JSON"},
        {"unknown component", R"({"objects": [{"name": "A", "components": [{"type": "Nope"}]}]})", "A", "Nope", "",
         "unknown component"},
        {"unknown field", R"({"objects": [{"name": "A", "children": [{"name": "B", "components": [{"type": "Door", "Sped": 1}]}]}]})",
         "A/B", "Door", "Sped", "no such field"},
        {"wrong type", R"({"objects": [{"name": "A", "components": [{"type": "Door", "Count": "two"}]}]})", "A", "Door",
         "Count", "expected an integer"},
        {"dangling reference", R"({"objects": [{"name": "A", "components": [{"type": "Door", "Target": "A/Ghost"}]}]})",
         "A", "Door", "Target", "no object 'A/Ghost'"},
        {"missing component on target", R"({"objects": [{"name": "A", "components": [{"type": "Door", "Listener": "A"}]}]})",
         "A", "Door", "Listener", "has no Recorder"},
        {"bad event method", R"({"objects": [{"name": "A", "components": [{"type": "Door", "OnOpen": [{"target": "A", "component": "Door", "method": "Slam"}]}]}]})",
         "A", "Door", "OnOpen", "no method 'Slam'"},
        {"unknown layer", R"({"objects": [{"name": "A", "layer": "Water"}]})", "A", "", "layer", "unknown layer"},
        {"layer past 32 bits", R"({"objects": [{"name": "A", "layer": 4294967297}]})", "A", "", "layer", "unknown layer"},
        {"past its limit", R"({"objects": [{"name": "A", "components": [{"type": "Door", "Power": 11}]}]})", "A", "Door",
         "Power", "scenes/level.json: object 'A', component 'Door', field 'Power': must be in 0..10, not 11"},
        {"past its type", R"({"objects": [{"name": "A", "components": [{"type": "Door", "Power": 300}]}]})", "A", "Door",
         "Power", "must be in -128..127, not 300"},
        {"inside a record", R"({"objects": [{"name": "A", "components": [{"type": "Door", "Steps": [{"Time": 1}, {"Time": -1}]}]}]})",
         "A", "Door", "Steps[1].Time", "must be >= 0, not -1"},
        // The object that names a missing template is the one to point at.
        {"bad template", R"({"objects": [{"name": "A", "template": "missing"}]})", "A", "", "template",
         "no template 'missing' (templates/missing.json)"},
        {"empty template", R"({"objects": [{"name": "A", "template": ""}]})", "A", "", "template", "expected a template name"},
        {"name not text", R"({"objects": [{"name": 7}]})", "", "", "name", "expected a non-empty text, found 7"},
        {"number past a double", R"({"objects": [{"name": "A", "position": [1e999, 0, 0]}]})", "", "", "", "number overflow"},
        {"float past a float", R"({"objects": [{"name": "A", "position": [1e300, 0, 0]}]})", "A", "", "position/rotation/scale",
         "expected a list of 3 numbers"},
        {"deep value", R"({"objects": [{"name": "A", "components": [{"type": "Door", "Count": )" + std::string(100, '[') +
                           std::string(100, ']') + "}]}]}",
         "", "", "", "nested deeper than 64 levels at line 1"},
        {"long value quoted short", R"({"objects": [{"name": "A", "components": [{"type": "Door", "Count": ")" +
                                        std::string(5000, 'x') + R"("}]}]})",
         "A", "Door", "Count", "xxx..."},
    };
    for (const auto& c : cases) {
        Write("scenes/level.json", c.scene);
        // A new world and loader for each case, so no object or template from an earlier case can
        // hide or cause a fault.
        World world;
        ContentLoader loader(dir);
        loader.Install(world);
        try {
            world.LoadSceneImmediately(0);
            // Records the failure without leaving the loop, so the remaining cases still run.
            ADD_FAILURE() << c.name << ": loaded";
        } catch (const ContentError& e) {
            std::string what = e.what();
            EXPECT_NE(what.find(".json"), std::string::npos) << c.name << ": " << what;
            EXPECT_EQ(e.ObjectPath(), c.expectObject) << c.name << ": " << what;
            EXPECT_EQ(e.ComponentName(), c.expectComponent) << c.name << ": " << what;
            EXPECT_EQ(e.FieldName(), c.expectField) << c.name << ": " << what;
            EXPECT_NE(what.find(c.expectText), std::string::npos) << c.name << ": " << what;
        }
        EXPECT_EQ(world.FindIncludingInactive("A"), nullptr) << c.name << ": half-loaded";
        // Also catches leftovers that the search for "A" would miss, such as the object whose name
        // is a number.
        EXPECT_TRUE(world.RootObjects().empty()) << c.name;
    }
}

// Calls LoadBuildList directly, without a world. Indices in the field path count from zero, so the
// second entry is scenes[1].
TEST_F(ContentFixture, ABadBuildListNamesTheSceneEntry) {
    Write("build.json", R"({"scenes": [{"name": "Level", "path": "scenes/level.json"}, {"name": "Two"}]})");
    ContentLoader loader(dir);
    try {
        loader.LoadBuildList();
        ADD_FAILURE() << "accepted";
    } catch (const ContentError& e) {
        EXPECT_STREQ(e.what(), "build.json: field 'scenes[1].path': missing");
    }
}

TEST_F(ContentFixture, GeneratorsBuildFromParameters) {
    Write("scenes/level.json", R"({"generators": [{"type": "Row", "count": 3}]})");
    World world;
    ContentLoader loader(dir);
    // The key has to match "type" in the scene file, and params holds the keys beside it, here
    // count.
    loader.AddGenerator("Row", [](World& w, const Json& params, Transform* root) {
        int n = params.at("count").get<int>();
        for (int i = 0; i < n; ++i) w.CreateObjectUnderConstruction("Post" + std::to_string(i), root);
    });
    loader.Install(world);
    world.LoadSceneImmediately(0);
    // The generator creates only the posts, so Row itself is made by the loader and passed in as
    // root. With a count of 3 the last post is Post2.
    ASSERT_NE(world.Find("Row"), nullptr);
    EXPECT_EQ(world.Find("Row")->GetTransform().ChildCount(), 3);
    EXPECT_NE(world.Find("Row/Post2"), nullptr);
}

TEST_F(ContentFixture, AsynchronousLoadsCheckTheSceneOnTheWorkerAndABrokenOneLeavesTheRunningScene) {
    Write("build.json", R"({"scenes": [{"name": "Level", "path": "scenes/level.json"},
        {"name": "Broken", "path": "scenes/broken.json"}, {"name": "Yard", "path": "scenes/yard.json"}]})");
    Write("scenes/level.json", kGoodScene);
    Write("scenes/broken.json", R"({"objects": [{"name": "Gate", "components": [{"type": "Door", "Speed": "fast"}]}]})");
    Write("scenes/yard.json", R"({"objects": [{"name": "Yard", "children": [{"name": "Crate", "template": "crate"}]}]})");
    // Declared before the world and so destroyed after it, since the world keeps a preparer that
    // refers to this loader.
    ContentLoader loader(dir);
    World world;
    loader.Install(world);
    world.AddScenePreparer([&loader](const SceneInfo& scene, PreparedScene& prepared,
                                     const std::function<void(float)>& progress) { loader.Prepare(scene, prepared, progress); });
    world.LoadSceneImmediately(0);
    // Ticks until the load is ready (0.9) or failed, sleeping 1 ms a round to give the worker
    // time. It stops short of activation, which takes one more Tick; 5000 rounds bound a hang.
    auto settle = [&world](const std::shared_ptr<AsyncLoad>& op) {
        for (int i = 0; i < 5000 && op->progress < 0.9f && !op->failed; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            world.Tick(1.0f / 60.0f);
        }
    };

    // Has to exist before the load starts, or the failure line would be logged unseen.
    LogCapture log;
    auto broken = world.LoadSceneAsync("Broken");
    settle(broken);
    ASSERT_TRUE(broken->failed);
    EXPECT_NE(broken->error.find("scenes/broken.json"), std::string::npos) << broken->error;
    EXPECT_NE(broken->error.find("Gate"), std::string::npos) << broken->error;
    EXPECT_NE(broken->error.find("Speed"), std::string::npos) << broken->error;
    EXPECT_EQ(broken->error.find('\n'), std::string::npos) << "one line";
    EXPECT_EQ(log.Count("Scene 'Broken' couldn't be loaded: " + broken->error), 1);
    // A load that was ready would activate on this frame; a failed one must change nothing.
    world.Tick(1.0f / 60.0f);
    EXPECT_EQ(world.ActiveSceneName(), "Level");
    EXPECT_NE(world.Find("Hall/Door"), nullptr) << "the running scene is intact";

    // A good one is built from the document the worker read: the file may be gone by then.
    auto yard = world.LoadSceneAsync("Yard");
    settle(yard);
    ASSERT_FALSE(yard->failed) << yard->error;
    std::filesystem::remove(dir / "scenes" / "yard.json");
    world.Tick(1.0f / 60.0f);
    EXPECT_TRUE(yard->isDone);
    EXPECT_EQ(world.ActiveSceneName(), "Yard");
    Object* crate = world.Find("Yard/Crate");
    ASSERT_NE(crate, nullptr);
    // The 2 comes from templates/crate.json; only the scene file was removed.
    EXPECT_FLOAT_EQ(crate->GetComponent<Door>()->Speed, 2.0f);
}
