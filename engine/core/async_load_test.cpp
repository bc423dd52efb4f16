// Asynchronous scene loads with preparers on the worker thread: the running scene goes on while
// they work, the progress follows what they report, a failed preparation leaves the running scene,
// and a newer request supersedes a running load.

#include <atomic>
#include <chrono>
#include <thread>

#include <gtest/gtest.h>

#include "engine/core/test_support/recorder.h"
#include "engine/log/log.h"

using namespace engine;
using engine::testing::Recorder;
using engine::testing::Step;

namespace {

// What the preparer leaves for the builder. It is put into the PreparedScene on the worker and
// fetched by its type during activation, so its path shows which scene was prepared.
struct Made {
    std::string scene;
};

/// Three scenes of one Recorder each, and a preparer held at half way until the test lets it go.
struct AsyncScenes {
    // Recorders keep a pointer to this, so it stands before the world and is destroyed after it.
    std::vector<std::string> journal;
    World world;
    // Atomic because the test thread sets it while the worker polls it; halfWay carries the signal
    // the other way.
    std::atomic<bool> release = false;
    std::atomic<bool> halfWay = false;
    // A plain string may be shared here because it is set before the load starts and the worker
    // reads it only after seeing release.
    std::string failWith;
    std::string builtFrom;

    AsyncScenes() {
        world.SetBuildList({{"Loading", "loading.json"}, {"Main Menu", "menu.json"}, {"Level", "level.json"}});
        world.SetSceneBuilder([this](World& w, const SceneInfo& info) {
            // Prepared() is null in a load without preparation, such as the immediate one that
            // ends this constructor.
            const Made* made = w.Prepared() ? w.Prepared()->Part<Made>() : nullptr;
            builtFrom = made ? made->scene : "";
            Object* o = w.CreateObjectUnderConstruction(info.name, nullptr);
            auto* r = o->AddComponent<Recorder>();
            r->Journal = &journal;
            r->Id = info.name;
            return std::vector<Object*>{o};
        });
        world.AddScenePreparer([this](const SceneInfo& scene, PreparedScene& prepared,
                                      const std::function<void(float)>& progress) {
            progress(0.5f);
            // Set after the report, so a test that sees it knows the 0.5 has already been passed
            // on.
            halfWay = true;
            while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(1));
            // The exception's text becomes the load's error.
            if (!failWith.empty()) throw std::runtime_error(failWith);
            prepared.Put(std::make_shared<Made>(Made{scene.path}));
        });
        // Immediate loads skip the preparer. It would wait here forever, as release is still
        // false.
        world.LoadSceneImmediately(0);
    }
    int Updates(const std::string& id) const {
        return static_cast<int>(std::count(journal.begin(), journal.end(), id + ":Update"));
    }
    void WaitHalfWay() const {
        for (int i = 0; i < 5000 && !halfWay; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        ASSERT_TRUE(halfWay) << "the worker never started";
    }
    /// Frames until the load is ready or failed (a generous bound catches a hang).
    void StepUntilSettled(const std::shared_ptr<AsyncLoad>& op) {
        // Ends at ready, not at activation, so a test can look at the frame in between.
        for (int i = 0; i < 5000 && op->progress < 0.9f && !op->failed; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            Step(world, 1);
        }
    }
};

}  // namespace

TEST(AsyncLoad, RunningSceneGoesOnWhileThePreparerWorksAndTheProgressFollowsIt) {
    AsyncScenes s;
    auto op = s.world.LoadSceneAsync(2);
    s.WaitHalfWay();
    const int before = s.Updates("Loading");
    Step(s.world, 5);
    EXPECT_EQ(s.Updates("Loading"), before + 5) << "the running scene keeps its frames";
    EXPECT_EQ(s.world.ActiveSceneName(), "Loading");
    // The 0.5 reported is scaled by the 0.9 that means ready: 0.5 * 0.9 = 0.45.
    EXPECT_FLOAT_EQ(op->progress, 0.45f) << "half of the preparation is half of the way to ready";
    EXPECT_FALSE(op->isDone);

    // Let go only now, so the five frames above all ran with the worker held.
    s.release = true;
    s.StepUntilSettled(op);
    EXPECT_FLOAT_EQ(op->progress, 0.9f);
    EXPECT_EQ(s.world.ActiveSceneName(), "Loading") << "ready a frame before it activates";
    Step(s.world, 1);
    EXPECT_TRUE(op->isDone);
    EXPECT_FLOAT_EQ(op->progress, 1.0f);
    EXPECT_EQ(s.world.ActiveSceneName(), "Level");
    EXPECT_EQ(s.builtFrom, "level.json") << "the builder sees what the worker prepared";
    // The prepared parts are gone once activation is over.
    EXPECT_EQ(s.world.Prepared(), nullptr);
}

TEST(AsyncLoad, AFailedPreparationLogsOneLineAndLeavesTheRunningScene) {
    AsyncScenes s;
    s.failWith = "scenes/level.json: object 'Hero': unknown component 'Nope'";
    LogCapture log;
    auto op = s.world.LoadSceneAsync(2);
    s.release = true;
    s.StepUntilSettled(op);
    EXPECT_TRUE(op->failed);
    EXPECT_FALSE(op->isDone);
    EXPECT_EQ(op->error, s.failWith);
    EXPECT_EQ(log.Count("Scene 'Level' couldn't be loaded: " + s.failWith), 1);
    const int before = s.Updates("Loading");
    Step(s.world, 3);
    EXPECT_EQ(s.world.ActiveSceneName(), "Loading");
    EXPECT_EQ(s.Updates("Loading"), before + 3);
    // The name alone wouldn't show a scene torn down and loaded again; a missing OnDestroy does.
    EXPECT_EQ(std::count(s.journal.begin(), s.journal.end(), "Loading:OnDestroy"), 0);
}

TEST(AsyncLoad, ANewerRequestSupersedesARunningLoad) {
    AsyncScenes s;
    auto first = s.world.LoadSceneAsync(2);
    s.WaitHalfWay();
    s.world.LoadScene(1);
    // The worker is still held, so this frame can only succeed if the new load doesn't wait for
    // the old preparer.
    Step(s.world, 1);
    EXPECT_EQ(s.world.ActiveSceneName(), "Main Menu");
    s.release = true;
    // Gives the released worker time to finish, so that a late result would have frames in which
    // to activate wrongly.
    for (int i = 0; i < 50; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        Step(s.world, 1);
    }
    EXPECT_EQ(s.world.ActiveSceneName(), "Main Menu") << "the superseded load never activates";
    EXPECT_FALSE(first->isDone);

    // And a second asynchronous request replaces the first one in the same way.
    s.halfWay = false;
    // Holds the preparer again, so the first request can't be finished when the second replaces
    // it.
    s.release = false;
    auto a = s.world.LoadSceneAsync(0);
    auto b = s.world.LoadSceneAsync(2);
    s.release = true;
    s.StepUntilSettled(b);
    Step(s.world, 1);
    EXPECT_TRUE(b->isDone);
    EXPECT_FALSE(a->isDone);
    EXPECT_EQ(s.world.ActiveSceneName(), "Level");
}

TEST(AsyncLoad, WaitingForLoadsMakesTheLoadTakeOneFrameWhateverTheWorkersSpeed) {
    AsyncScenes s;
    s.world.SetWaitForLoads(true);
    // Has to come before the Step: a frame that waits for the worker would never return while the
    // preparer is held.
    s.release = true;
    auto op = s.world.LoadSceneAsync(1);
    // No sleeps or polling: this frame waits for the preparation and reaches ready, and the next
    // one activates.
    Step(s.world, 1);
    EXPECT_FLOAT_EQ(op->progress, 0.9f);
    Step(s.world, 1);
    EXPECT_TRUE(op->isDone);
    EXPECT_EQ(s.world.ActiveSceneName(), "Main Menu");
}
