/*
 * Checks when components get their callbacks and how time, destruction, lookups and messages
 * behave, often by comparing a journal of strings. Recorders write "id:Callback" entries into a
 * vector owned by the test, the test steps the world a number of frames, and then it compares the
 * entries or counts them. Some journals are cleared between phases and others accumulate, so the
 * expected lists depend on the steps before them. Frames last a sixtieth of a second unless Step
 * is given a length.
 */
#include <gtest/gtest.h>

#include "engine/core/test_support/recorder.h"

using namespace engine;
using engine::testing::Recorder;
using engine::testing::Step;

namespace {
// Keeps the entries of one recorder in order and strips the prefix, so "a:Start" becomes "Start"
// for id "a". The colon in the comparison keeps id "a" from matching "ab:Start".
std::vector<std::string> Only(const std::vector<std::string>& j, const std::string& id) {
    std::vector<std::string> out;
    for (auto& s : j)
        if (s.rfind(id + ":", 0) == 0) out.push_back(s.substr(id.size() + 1));
    return out;
}
// The journal is attached only after AddComponent returns, so on an active object Awake and
// OnEnable have already gone by unrecorded; an object under construction gets them later, at
// FinishConstruction. The journal must outlive the recorder's last callback.
Recorder* AddRecorder(Object* o, std::vector<std::string>& journal, const std::string& id) {
    auto* r = o->AddComponent<Recorder>();
    r->Journal = &journal;
    r->Id = id;
    return r;
}
struct Spawner : Component {
    TETHER_COMPONENT(Spawner)
public:
    std::vector<std::string>* Journal = nullptr;
    bool Done = false;
    void Update() override {
        if (Done) return;
        // Set so that later frames add nothing; without it each Update would add another recorder.
        Done = true;
        auto* r = GetObject()->AddComponent<Recorder>();
        r->Journal = Journal;
        r->Id = "n";
    }
};
}  // namespace

TEST(Lifecycle, FrameOrderOfOneComponent) {
    std::vector<std::string> journal;
    World world;
    // As long as one frame, so each frame brings one fixed step.
    world.Time().fixedDeltaTime = 1.0f / 60.0f;
    Object* o = world.CreateObjectUnderConstruction("A", nullptr);
    AddRecorder(o, journal, "a");
    world.FinishConstruction(o);
    EXPECT_EQ(journal, (std::vector<std::string>{"a:Awake", "a:OnEnable"}));
    journal.clear();
    Step(world, 2);
    // Start comes before the first Update; a component that has not started gets no FixedUpdate.
    EXPECT_EQ(journal, (std::vector<std::string>{"a:Start", "a:Update", "a:LateUpdate", "a:FixedUpdate", "a:Update",
                                                 "a:LateUpdate"}));
    journal.clear();
    world.Destroy(o);
    EXPECT_TRUE(journal.empty());  // destruction waits for the end of the frame
    Step(world, 1);
    EXPECT_EQ(journal.back(), "a:OnDestroy");
    // Only the last two entries are checked, because the frame may still have run Update and
    // others before the destruction at its end.
    EXPECT_EQ(journal[journal.size() - 2], "a:OnDisable");
}

TEST(Lifecycle, ObjectsActivatedLaterAndComponentsAddedAtRunTime) {
    std::vector<std::string> journal;
    World world;
    world.Time().fixedDeltaTime = 10.0f;  // keep fixed steps out of this journal
    Object* parent = world.CreateObject("Parent");
    Object* child = world.CreateObject("Child");
    child->GetTransform().SetParent(&parent->GetTransform());
    parent->SetActive(false);
    Recorder* late = AddRecorder(child, journal, "c");
    Step(world, 3);
    EXPECT_TRUE(journal.empty()) << "nothing runs on an inactive object, not even Awake";

    // No Step follows before the check: SetActive itself delivers both callbacks, while Start
    // waits for the next frame.
    parent->SetActive(true);
    EXPECT_EQ(journal, (std::vector<std::string>{"c:Awake", "c:OnEnable"}));
    Step(world, 1);
    EXPECT_EQ(Only(journal, "c"), (std::vector<std::string>{"Awake", "OnEnable", "Start", "Update", "LateUpdate"}));

    // A disabled component gets Awake (object active) but no OnEnable or Start until enabled.
    journal.clear();
    Object* other = world.CreateObjectUnderConstruction("Other", nullptr);
    Recorder* off = AddRecorder(other, journal, "d");
    off->SetEnabled(false);
    world.FinishConstruction(other);
    Step(world, 2);
    EXPECT_EQ(Only(journal, "d"), (std::vector<std::string>{"Awake"}));
    off->SetEnabled(true);
    Step(world, 1);
    EXPECT_EQ(Only(journal, "d"), (std::vector<std::string>{"Awake", "OnEnable", "Start", "Update", "LateUpdate"}));

    // Deactivating disables; reactivating enables again without a second Awake or Start.
    journal.clear();
    // Both switches happen within one frame, yet they do not cancel out: OnDisable and OnEnable
    // are each delivered.
    parent->SetActive(false);
    parent->SetActive(true);
    Step(world, 1);
    EXPECT_EQ(Only(journal, "c"), (std::vector<std::string>{"OnDisable", "OnEnable", "Update", "LateUpdate"}));
    (void)late;
}

TEST(Lifecycle, ComponentAddedDuringUpdateStartsNextFrame) {
    std::vector<std::string> journal;
    World world;
    Object* o = world.CreateObject("S");
    o->AddComponent<Spawner>()->Journal = &journal;
    Step(world, 1);
    // Added mid-Update (its Awake and OnEnable ran inside AddComponent, before the journal was
    // attached): no Update or LateUpdate in this frame, before its Start.
    EXPECT_TRUE(Only(journal, "n").empty());
    Step(world, 1);
    EXPECT_EQ(Only(journal, "n"), (std::vector<std::string>{"Start", "Update", "LateUpdate"}));
}

TEST(Lifecycle, DestroyWithDelayFollowsScaledTime) {
    World world;
    Object* o = world.CreateObject("Doomed");
    Handle<Object> h(o);
    world.Destroy(o, 1.0f);
    world.SetTimeScale(0.0f);
    Step(world, 180);  // three real seconds with time frozen
    EXPECT_TRUE(h);
    world.SetTimeScale(1.0f);
    // 59 frames make about 0.98 s, short of the 1 s delay; two more make about 1.02 s. The frozen
    // frames count for nothing.
    Step(world, 59);
    EXPECT_TRUE(h);
    Step(world, 2);
    EXPECT_FALSE(h);
    EXPECT_TRUE(h.IsDestroyed());
}

TEST(Lifecycle, WeakHandlesReadMissingAfterDestruction) {
    World world;
    Object* o = world.CreateObject("A");
    Object* child = world.CreateObject("B");
    child->GetTransform().SetParent(&o->GetTransform());
    std::vector<std::string> journal;
    Handle<Recorder> r(AddRecorder(child, journal, "r"));
    Handle<Object> hc(child);
    Handle<Transform> ht(&child->GetTransform());
    // Destroying A takes its child B along, so the handles to B, its Recorder and its Transform
    // empty together once the frame ends.
    world.Destroy(o);
    EXPECT_TRUE(r && hc && ht) << "still there until the end of the frame";
    Step(world, 1);
    EXPECT_FALSE(r);
    EXPECT_FALSE(hc);
    EXPECT_FALSE(ht);
    EXPECT_EQ(world.Find("A"), nullptr);

    // Removing one component leaves the object.
    Object* keep = world.CreateObject("Keep");
    Handle<Recorder> rk(AddRecorder(keep, journal, "k"));
    world.Destroy(rk.Get());
    EXPECT_TRUE(rk);
    Step(world, 1);
    EXPECT_FALSE(rk);
    EXPECT_EQ(keep->GetComponent<Recorder>(), nullptr);
    EXPECT_NE(world.Find("Keep"), nullptr);
}

namespace {
struct Part : Component {
    TETHER_COMPONENT(Part)
};
// Wheel is also a Part, so a lookup for Part must accept it, and adding one must overturn an
// earlier miss for both types.
struct Wheel : Part {
    TETHER_COMPONENT(Wheel)
};
// The macro turns its argument into the name, so all instantiations are called "Other"; TypeOf
// still gives each its own ComponentType.
template <int N>
struct Other : Component {
    TETHER_COMPONENT(Other)
};
}  // namespace

// Objects keep their last component answers: every add and removal must show in the next look-up,
// misses included, for a type and its bases, however many other types were asked for between.
TEST(Lifecycle, ComponentLookupsFollowAddsAndRemovals) {
    World world;
    Object* o = world.CreateObject("Car");
    // Five misses for unrelated types would push Part and Wheel out of a smaller store of recent
    // answers.
    auto askOthers = [&] {
        EXPECT_EQ(o->GetComponent<Other<1>>(), nullptr);
        EXPECT_EQ(o->GetComponent<Other<2>>(), nullptr);
        EXPECT_EQ(o->GetComponent<Other<3>>(), nullptr);
        EXPECT_EQ(o->GetComponent<Other<4>>(), nullptr);
        EXPECT_EQ(o->GetComponent<Other<5>>(), nullptr);
    };
    EXPECT_EQ(o->GetComponent<Part>(), nullptr);
    EXPECT_EQ(o->GetComponent<Wheel>(), nullptr);
    Wheel* wheel = o->AddComponent<Wheel>();
    EXPECT_EQ(o->GetComponent<Part>(), wheel);
    EXPECT_EQ(o->GetComponent<Wheel>(), wheel);
    askOthers();
    EXPECT_EQ(o->GetComponent<Part>(), wheel);
    const Object* seen = o;
    EXPECT_EQ(seen->GetComponent<const Wheel>(), wheel);

    Part* part = o->AddComponent<Part>();
    EXPECT_EQ(o->GetComponent<Part>(), wheel) << "the first one still answers";
    world.Destroy(wheel);
    Step(world, 1);
    EXPECT_EQ(o->GetComponent<Part>(), part);
    EXPECT_EQ(o->GetComponent<Wheel>(), nullptr);
    Other<3>* other = o->AddComponent<Other<3>>();
    EXPECT_EQ(o->GetComponent<Other<3>>(), other);
    world.DestroyImmediate(o->GetComponent<Part>()->GetObject());
    // The new object could land at the freed address and must not inherit the old one's answers.
    Object* fresh = world.CreateObject("Next");
    EXPECT_EQ(fresh->GetComponent<Part>(), nullptr);
}

TEST(Lifecycle, MessagesReachDisabledComponentsButNotOtherObjects) {
    std::vector<std::string> journal;
    World world;
    Object* o = world.CreateObject("A");
    Recorder* a = AddRecorder(o, journal, "a");
    Recorder* b = AddRecorder(o, journal, "b");
    b->SetEnabled(false);
    Object* other = world.CreateObject("B");
    Recorder* c = AddRecorder(other, journal, "c");
    o->SendMessage("Ping");
    o->SendMessage("PingWith", 7);
    o->SendMessage("NobodyListens");  // not an error
    EXPECT_EQ(a->Messages, 2);
    EXPECT_EQ(b->Messages, 2);
    EXPECT_EQ(b->LastArg, 7);
    EXPECT_EQ(c->Messages, 0);
    // An argument of the wrong kind skips the call instead of crashing.
    o->SendMessage("PingWith", std::string("seven"));
    // Still the two from Ping and PingWith with 7, since the text argument never reached the
    // method.
    EXPECT_EQ(a->Messages, 2);
}

TEST(Lifecycle, ScheduledCallsFreezeWithTimeAndCanBeCancelled) {
    std::vector<std::string> journal;
    World world;
    Object* o = world.CreateObject("A");
    Recorder* r = AddRecorder(o, journal, "a");
    r->Invoke("Scheduled", 0.5f);
    EXPECT_TRUE(r->IsInvoking("Scheduled"));
    world.SetTimeScale(0.0f);
    Step(world, 120);
    EXPECT_EQ(r->Calls, 0);
    world.SetTimeScale(1.0f);
    // Half a second is 30 frames; the extra one leaves room for rounding.
    Step(world, 31);
    EXPECT_EQ(r->Calls, 1);
    EXPECT_FALSE(r->IsInvoking("Scheduled"));

    r->InvokeRepeating("Scheduled", 0.1f, 0.1f);
    Step(world, 61);
    // 61 frames are just over 1 s, about 10 calls at 0.1 s apart, plus the one from before; the
    // tolerance of 1 allows for rounding at the edges.
    EXPECT_NEAR(r->Calls, 11, 1);
    r->CancelInvoke("Scheduled");
    int calls = r->Calls;
    Step(world, 60);
    EXPECT_EQ(r->Calls, calls);

    // A disabled component still gets its scheduled call.
    r->SetEnabled(false);
    r->Invoke("Scheduled", 0.0f);
    Step(world, 1);
    EXPECT_EQ(r->Calls, calls + 1);

    LogCapture log;
    r->Invoke("NoSuchMethod", 1.0f);
    // No Step comes first: the unknown name is reported by Invoke itself and not when the second
    // is over.
    EXPECT_TRUE(log.Contains("Trying to Invoke method: Recorder.NoSuchMethod couldn't be called."));
}

TEST(Lifecycle, FixedStepsFollowScaledTime) {
    std::vector<std::string> journal;
    World world;
    world.Time().fixedDeltaTime = 0.02f;
    Object* o = world.CreateObject("A");
    AddRecorder(o, journal, "a");
    // A frame of zero length delivers Start without using up time, so all 50 frames that follow
    // can have their FixedUpdate.
    Step(world, 1, 0.0f);  // start
    journal.clear();
    Step(world, 50, 0.02f);
    EXPECT_EQ(std::count(journal.begin(), journal.end(), "a:FixedUpdate"), 50);
    journal.clear();
    world.SetTimeScale(0.0f);
    Step(world, 50, 0.02f);
    EXPECT_EQ(std::count(journal.begin(), journal.end(), "a:FixedUpdate"), 0);
    EXPECT_EQ(std::count(journal.begin(), journal.end(), "a:Update"), 50);
    world.SetTimeScale(2.0f);
    journal.clear();
    Step(world, 10, 0.02f);
    // Scale 2 turns 10 frames of 0.02 s into 0.4 s, which holds 20 fixed steps.
    EXPECT_EQ(std::count(journal.begin(), journal.end(), "a:FixedUpdate"), 20);
}

TEST(Lifecycle, ClockCapsLongFrames) {
    World world;
    // Five seconds are over the cap, so the frame counts as maximumDeltaTime; the 0.1 s frame
    // below passes uncut and only the scale halves it to 0.05.
    world.Tick(5.0f);
    EXPECT_NEAR(world.Time().deltaTime, world.Time().maximumDeltaTime, 1e-6);
    world.SetTimeScale(0.5f);
    world.Tick(0.1f);
    EXPECT_NEAR(world.Time().deltaTime, 0.05f, 1e-6);
    EXPECT_NEAR(world.Time().unscaledDeltaTime, 0.1f, 1e-6);
}
