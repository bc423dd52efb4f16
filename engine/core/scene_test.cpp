#include <gtest/gtest.h>

#include "engine/core/test_support/recorder.h"

using namespace engine;
using engine::testing::Recorder;
using engine::testing::Step;

namespace {
/// Every scene holds one object named after the scene with a Recorder.
void InstallScenes(World& world, std::vector<std::string>& journal) {
    world.SetBuildList({{"Loading", ""}, {"Main Menu", ""}, {"Level", ""}});
    world.SetSceneBuilder([&journal](World& w, const SceneInfo& info) {
        Object* o = w.CreateObjectUnderConstruction(info.name, nullptr);
        auto* r = o->AddComponent<Recorder>();
        r->Journal = &journal;
        r->Id = info.name;
        return std::vector<Object*>{o};
    });
}
}  // namespace

TEST(Scenes, LoadByIndexAndNameReplacesTheScene) {
    std::vector<std::string> journal;
    World world;
    InstallScenes(world, journal);
    world.LoadSceneImmediately(0);
    EXPECT_EQ(world.ActiveSceneBuildIndex(), 0);
    EXPECT_EQ(world.ActiveSceneName(), "Loading");
    Object* persistent = world.CreateObject("Manager");
    world.DontDestroyOnLoad(persistent);

    // Asking by name only queues the load: build index 0 stays active until Step finishes a frame.
    world.LoadScene("Main Menu");
    EXPECT_EQ(world.ActiveSceneBuildIndex(), 0) << "the load happens at the end of the frame";
    Step(world, 1);
    EXPECT_EQ(world.ActiveSceneName(), "Main Menu");
    EXPECT_EQ(world.Find("Loading"), nullptr);
    EXPECT_NE(world.Find("Main Menu"), nullptr);
    EXPECT_NE(world.Find("Manager"), nullptr);
    EXPECT_NE(std::find(journal.begin(), journal.end(), "Loading:OnDestroy"), journal.end());

    LogCapture log;
    // Index 7 lies outside the list of three and "Nowhere" is not in it, so neither request may
    // replace the current scene.
    world.LoadScene(7);
    world.LoadScene("Nowhere");
    Step(world, 1);
    EXPECT_EQ(world.ActiveSceneName(), "Main Menu");
    EXPECT_TRUE(log.ContainsFragment("Nowhere"));
}

TEST(Scenes, AsyncLoadIsReadyAtPointNineThenDone) {
    std::vector<std::string> journal;
    World world;
    InstallScenes(world, journal);
    world.LoadSceneImmediately(0);
    auto op = world.LoadSceneAsync(2);
    EXPECT_FLOAT_EQ(op->progress, 0.0f);
    Step(world, 1);
    EXPECT_FLOAT_EQ(op->progress, 0.9f);
    EXPECT_FALSE(op->isDone);
    EXPECT_EQ(world.ActiveSceneBuildIndex(), 0);
    // Holds the load at the 0.9 stage: three more frames must not finish it until the flag is set
    // again.
    op->allowSceneActivation = false;
    Step(world, 3);
    EXPECT_FALSE(op->isDone);
    op->allowSceneActivation = true;
    Step(world, 1);
    EXPECT_TRUE(op->isDone);
    EXPECT_FLOAT_EQ(op->progress, 1.0f);
    EXPECT_EQ(world.ActiveSceneBuildIndex(), 2);
}

TEST(Scenes, SceneLoadDropsPendingScheduledCalls) {
    std::vector<std::string> journal;
    World world;
    InstallScenes(world, journal);
    world.LoadSceneImmediately(2);
    auto* r = world.Find("Level")->GetComponent<Recorder>();
    r->Invoke("Scheduled", 3.0f);
    Object* keeper = world.CreateObject("Keeper");
    world.DontDestroyOnLoad(keeper);
    auto* kept = keeper->AddComponent<Recorder>();
    kept->Invoke("Scheduled", 3.0f);
    // Reloading the same scene replaces its object, so r must not be used after the next Step and
    // "Level" is looked up again.
    world.LoadScene(2);
    Step(world, 1);
    // Long enough to pass the 3-second delay, as the one call on the kept object confirms; the
    // zero on the fresh one therefore means the call was dropped.
    Step(world, 240);
    auto* fresh = world.Find("Level")->GetComponent<Recorder>();
    EXPECT_EQ(fresh->Calls, 0);
    EXPECT_EQ(kept->Calls, 1) << "objects kept across loads keep their calls";
}

TEST(Scenes, FailedBuildLeavesNothingHalfLoaded) {
    World world;
    world.SetBuildList({{"Good", ""}, {"Bad", ""}});
    world.SetSceneBuilder([](World& w, const SceneInfo& info) -> std::vector<Object*> {
        Object* o = w.CreateObjectUnderConstruction(info.name, nullptr);
        w.CreateObjectUnderConstruction("Child", &o->GetTransform());
        // Throws after two objects exist, so the loader has a partly built scene to remove.
        if (info.name == "Bad") throw std::runtime_error("broken scene");
        return {o};
    });
    world.LoadSceneImmediately(0);
    std::size_t before = world.ObjectCount();
    EXPECT_THROW(world.LoadSceneImmediately(1), std::runtime_error);
    EXPECT_EQ(world.FindIncludingInactive("Bad"), nullptr);
    // Accepts a smaller count too, since the "Good" scene may already have been unloaded when the
    // builder threw.
    EXPECT_LE(world.ObjectCount(), before);
}
