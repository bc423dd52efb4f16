/*
 * Checks when timed sequences start, resume and end, by stepping a world and reading what they
 * wrote. Runner's coroutines add words to its Journal around each wait, and its LateUpdate adds
 * "late", which marks a fixed point in the frame to compare against. Starting a sequence runs it
 * to its first wait immediately; Step then carries it through later frames.
 */
#include <gtest/gtest.h>

#include "engine/core/test_support/recorder.h"

using namespace engine;
using engine::testing::Step;

namespace {
// Calling one of these coroutine methods only creates a suspended Sequence; its body begins when
// StartSequence takes it, or when another sequence awaits it.
class Runner : public Component {
    TETHER_COMPONENT(Runner)
public:
    std::vector<std::string> Journal;
    bool Flag = false;

    Sequence Frames(int n) {
        Journal.push_back("begin");
        for (int i = 0; i < n; ++i) {
            co_await NextFrame();
            Journal.push_back("frame");
        }
        Journal.push_back("end");
    }
    Sequence Scaled(float s) {
        co_await WaitSeconds(s);
        Journal.push_back("scaled");
    }
    Sequence Unscaled(float s) {
        co_await WaitUnscaledSeconds(s);
        Journal.push_back("unscaled");
    }
    Sequence Until() {
        co_await WaitUntil([this] { return Flag; });
        Journal.push_back("until");
    }
    Sequence Child() {
        Journal.push_back("child-start");
        co_await NextFrame();
        co_await NextFrame();
        Journal.push_back("child-end");
    }
    Sequence Parent() {
        Journal.push_back("parent-start");
        co_await Child();
        Journal.push_back("parent-end");
    }
    Sequence AtEndOfFrame() {
        co_await EndOfFrame();
        Journal.push_back("eof");
    }
    // The tag is taken by value so that the coroutine frame keeps its own copy; a reference to a
    // temporary would dangle after the first wait.
    Sequence Forever(std::string tag) {
        while (true) {
            co_await NextFrame();
            Journal.push_back(tag);
        }
    }
    Sequence StopsItself() {
        Journal.push_back("before");
        // The run is executing here, so it is only marked as stopped: the code up to the next
        // co_await still runs, and that wait never returns.
        StopAllSequences();
        co_await NextFrame();
        Journal.push_back("never");
    }
    void LateUpdate() override { Journal.push_back("late"); }
};

int Count(const std::vector<std::string>& j, const std::string& s) {
    return static_cast<int>(std::count(j.begin(), j.end(), s));
}
}  // namespace

TEST(Sequences, RunSynchronouslyToFirstWaitThenOncePerFrame) {
    World world;
    auto* r = world.CreateObject("A")->AddComponent<Runner>();
    SequenceRef run = r->StartSequence(r->Frames(2));
    EXPECT_EQ(r->Journal, (std::vector<std::string>{"begin"}));
    EXPECT_TRUE(run.Running());
    Step(world, 1);
    // Resumed after Update, before LateUpdate.
    EXPECT_EQ(r->Journal, (std::vector<std::string>{"begin", "frame", "late"}));
    // The second resume writes "frame", leaves the loop and writes "end" in one go, so Frames(2)
    // needs two frames, not three.
    Step(world, 1);
    EXPECT_FALSE(run.Running());
    EXPECT_EQ(Count(r->Journal, "end"), 1);
    EXPECT_EQ(r->RunningSequences(), 0);
}

TEST(Sequences, ScaledWaitsFreezeWhileUnscaledGoOn) {
    World world;
    auto* r = world.CreateObject("A")->AddComponent<Runner>();
    r->StartSequence(r->Scaled(1.0f));
    r->StartSequence(r->Unscaled(1.0f));
    world.SetTimeScale(0.0f);
    // Enough frames to pass one second of real time, while the scaled clock stands still and its
    // wait makes no progress.
    Step(world, 90);
    EXPECT_EQ(Count(r->Journal, "unscaled"), 1);
    EXPECT_EQ(Count(r->Journal, "scaled"), 0);
    world.SetTimeScale(1.0f);
    // With the scale back at 1 the full second is still to be waited: 59 frames fall just short
    // and 61 in total pass it, which leaves room for rounding around 60.
    Step(world, 59);
    EXPECT_EQ(Count(r->Journal, "scaled"), 0);
    Step(world, 2);
    EXPECT_EQ(Count(r->Journal, "scaled"), 1);
}

TEST(Sequences, ConditionsChildrenAndEndOfFrame) {
    World world;
    auto* r = world.CreateObject("A")->AddComponent<Runner>();
    r->StartSequence(r->Until());
    Step(world, 3);
    EXPECT_EQ(Count(r->Journal, "until"), 0);
    r->Flag = true;
    Step(world, 1);
    EXPECT_EQ(Count(r->Journal, "until"), 1);

    r->Journal.clear();
    r->StartSequence(r->Parent());
    EXPECT_EQ(r->Journal, (std::vector<std::string>{"parent-start", "child-start"}));
    // Child waits for two frames, so two steps bring it to its end.
    Step(world, 2);
    // The parent goes on in the same frame its child ends.
    auto& j = r->Journal;
    auto childEnd = std::find(j.begin(), j.end(), "child-end");
    ASSERT_NE(childEnd, j.end());
    // LateUpdate writes "late" every frame, so a parent resumed one frame later would have that
    // word between the two entries.
    EXPECT_EQ(*(childEnd + 1), "parent-end");

    r->Journal.clear();
    r->StartSequence(r->AtEndOfFrame());
    Step(world, 1);
    EXPECT_EQ(r->Journal, (std::vector<std::string>{"late", "eof"}));
}

TEST(Sequences, StopByNameStopsOnlyNamedRuns) {
    World world;
    auto* r = world.CreateObject("A")->AddComponent<Runner>();
    r->StartSequence("Blink", r->Forever("named"));
    r->StartSequence(r->Forever("anonymous"));
    Step(world, 2);
    r->StopSequence("Blink");
    r->Journal.clear();
    Step(world, 3);
    EXPECT_EQ(Count(r->Journal, "named"), 0);
    // One entry for each of the three steps shows that stopping the named run left the other
    // untouched.
    EXPECT_EQ(Count(r->Journal, "anonymous"), 3);
    r->StopSequence("Forever");  // not started by that name: nothing stops
    Step(world, 1);
    EXPECT_EQ(Count(r->Journal, "anonymous"), 4);
    r->StopAllSequences();
    // Stopped runs stay in their list until it is next drained, so the count below reaches zero
    // only after this frame.
    Step(world, 1);
    EXPECT_EQ(Count(r->Journal, "anonymous"), 4);
    EXPECT_EQ(world.Sequences().WaitingCount(), 0);
}

TEST(Sequences, EndWithDeactivationOrDestructionButNotDisabling) {
    World world;
    Object* o = world.CreateObject("A");
    auto* r = o->AddComponent<Runner>();
    r->StartSequence(r->Forever("tick"));
    r->SetEnabled(false);
    Step(world, 2);
    EXPECT_EQ(Count(r->Journal, "tick"), 2) << "disabling a component keeps its sequences";
    // Unlike disabling, deactivating the object ends the run, so the count stays at 2 from here
    // on, even once the object is active again.
    o->SetActive(false);
    Step(world, 2);
    EXPECT_EQ(Count(r->Journal, "tick"), 2);
    o->SetActive(true);
    r->SetEnabled(true);
    Step(world, 1);
    EXPECT_EQ(Count(r->Journal, "tick"), 2) << "reactivation does not restart them";
    // Starting on an inactive object is refused.
    o->SetActive(false);
    // The refusal gives back an empty reference, which reports not running.
    EXPECT_FALSE(r->StartSequence(r->Forever("x")).Running());
    o->SetActive(true);

    SequenceRef run = r->StartSequence(r->Forever("t2"));
    world.Destroy(o);
    Step(world, 1);
    EXPECT_FALSE(run.Running());
    Step(world, 2);  // the frame must have been dropped, not resumed into a freed component
    EXPECT_EQ(world.Sequences().WaitingCount(), 0);
}

TEST(Sequences, ASequenceStoppingItselfEndsAtItsNextWait) {
    World world;
    auto* r = world.CreateObject("A")->AddComponent<Runner>();
    SequenceRef run = r->StartSequence(r->StopsItself());
    // Already false without a Step: the run reached its wait inside StartSequence and was
    // destroyed there, which left the returned reference with a cleared token.
    EXPECT_FALSE(run.Running());
    Step(world, 2);
    EXPECT_EQ(Count(r->Journal, "before"), 1);
    EXPECT_EQ(Count(r->Journal, "never"), 0);
}
