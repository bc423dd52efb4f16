// The loading bar: half over the first second, held there until LoadIn, three quarters over the
// time LoadIn gives, then the load's own progress (over 0.9, clamped to 0.75..1).

#include <atomic>
#include <chrono>
#include <cmath>
#include <thread>

#include <gtest/gtest.h>

#include "engine/log/log.h"
#include "game/menus/adverts_stand_in.h"
#include "game/menus/loader.h"
#include "game/menus/menu_test_scene.h"

using namespace engine;
using namespace game;

namespace {

// A world with two empty scenes, where the builder makes a single object named after the scene.
// The bar and the loader are made after scene 0 has loaded, and "Main Menu" has build index 1, the
// index the tests pass to LoadIn.
struct LoadingScreen : game::testing::MenuWorld {
    Loader* loader = nullptr;
    Image* fill = nullptr;
    LoadingScreen() {
        world.SetBuildList({{"Loading", ""}, {"Main Menu", ""}});
        world.SetSceneBuilder([](World& w, const SceneInfo& info) {
            return std::vector<Object*>{w.CreateObjectUnderConstruction(info.name, nullptr)};
        });
        world.LoadSceneImmediately(0);
        Object* bar = Make("Fill");
        fill = bar->AddComponent<Image>();
        // Starts full, so a later reading near 0.25 proves that the loader drives the image.
        fill->FillAmount = 1;
        loader = Make("Loader")->AddComponent<Loader>();
        loader->Fill = fill;
    }
    double Now() const { return world.Time().time; }
};

// The bar value expected at the first frame whose world time reaches `at`.
struct Sample {
    double at;
    float fill;
};
// One timing of the answer. The samples must be in time order, as the test walks them with a
// single index, and the main menu must appear after mainMenuAfter and no later than mainMenuBy.
struct BarCase {
    const char* name;
    double loadInAt;  // when the advert manager answers [s]
    float seconds;    // the second phase it asks for [s]
    std::vector<Sample> samples;
    double mainMenuAfter;  // the second phase's end
    double mainMenuBy;
};

}  // namespace

TEST(LoaderBar, FillsInTwoTimedPhasesHoldsForLoadInThenLoads) {
    // The expected values follow the two ramps. At 0.7 s the first gives 0.5 * (0.7 - 1/60) =
    // 0.3417. With a 3 s second phase starting near 1.0167 s, 1.5 s gives 0.5 + 0.25 * 0.4833 / 3
    // = 0.5403.
    const BarCase cases[] = {
        // Phase 1 runs from the first frame (1/60 s); the scene follows two frames after 0.75.
        {"adverts off, told at once: no hold", 0.0, 0.1f, {{0.5, 0.2417f}, {0.9, 0.4417f}}, 1.1, 1.2},
        {"adverts off, told late: held at half", 2.0, 0.1f, {{0.5, 0.2417f}, {1.2, 0.5f}, {1.95, 0.5f}}, 2.1, 2.2},
        {"adverts on, told during phase 1", 0.4, 3.0f, {{0.7, 0.3417f}, {1.5, 0.5403f}, {2.5, 0.6236f}, {3.9, 0.7403f}}, 4.0, 4.1},
    };
    for (const BarCase& c : cases) {
        SCOPED_TRACE(c.name);
        LoadingScreen s;
        bool told = false;
        std::size_t next = 0;
        // The time limit ends the loop even if the scene never changes, and the checks below then
        // report it.
        while (s.Now() < c.mainMenuBy + 0.5 && next <= c.samples.size()) {
            // The small tolerance absorbs the rounding of many added 1/60 s steps, which could
            // otherwise delay the call by a frame.
            if (!told && s.Now() >= c.loadInAt - 1e-6) {
                s.loader->LoadIn(c.seconds, 1);
                told = true;
            }
            s.Step(1);
            if (next < c.samples.size() && s.Now() >= c.samples[next].at - 1e-6) {
                // An ASSERT rather than an EXPECT, because the loader does not survive the scene
                // change and must not be read after it.
                ASSERT_EQ(s.world.ActiveSceneName(), "Loading") << "at " << s.Now();
                EXPECT_NEAR(s.loader->FillAmount(), c.samples[next].fill, 0.02f) << "at " << s.Now();
                ++next;
            }
            if (s.world.ActiveSceneName() == "Main Menu") break;
        }
        EXPECT_EQ(next, c.samples.size());
        EXPECT_EQ(s.world.ActiveSceneName(), "Main Menu");
        EXPECT_GT(s.Now(), c.mainMenuAfter);
        EXPECT_LE(s.Now(), c.mainMenuBy);
    }
}

TEST(LoaderBar, TheBarImageShowsTheValueAndLoadInLogsItsText) {
    LoadingScreen s;
    LogCapture log;
    // Thirty frames are 0.5 s, but the phase starts at the first frame, so the bar stands at about
    // 0.2417, within the tolerance.
    s.Step(30);
    EXPECT_NEAR(s.fill->FillAmount, 0.25f, 0.02f) << "the image follows, from 0 at start";
    s.loader->LoadIn(3, 1);
    s.loader->LoadIn(0.1f, 1);
    EXPECT_TRUE(log.Contains("Brannik going with Seconds: 3 index: 1"));
    EXPECT_TRUE(log.Contains("Brannik going with Seconds: 0.1 index: 1"));
}

TEST(LoaderBar, FollowsTheLoadsProgressOverPointNineClampedToThreeQuarters) {
    LoadingScreen s;
    // Atomic because the preparer waits on it while the test goes on stepping the world, so the
    // two run on different threads.
    std::atomic<bool> release = false;
    s.world.AddScenePreparer([&release](const SceneInfo&, PreparedScene&, const std::function<void(float)>& progress) {
        progress(0.5f);  // 0.45 of the whole load
        while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    });
    s.loader->LoadIn(0.1f, 1);
    // The phases end at about 1/60 + 1 + 0.1 = 1.12 s, which leaves a few frames to start the
    // load.
    s.Step(75);  // 1.25 s: both phases done, the load is running
    // The load runs in real time and the frames in simulated time, so the waits here are loops
    // with an upper bound.
    for (int i = 0; i < 2000 && s.loader->FillAmount() < 0.75f; ++i) s.Step(1);
    // Gives the reported progress time to arrive, so that the check sees the clamp at work and not
    // just the end of the second phase.
    for (int i = 0; i < 20; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        s.Step(1);
    }
    EXPECT_EQ(s.world.ActiveSceneName(), "Loading");
    EXPECT_FLOAT_EQ(s.loader->FillAmount(), 0.75f) << "0.45 / 0.9 is 0.5, shown as 0.75";
    release = true;
    for (int i = 0; i < 5000 && s.world.ActiveSceneName() == "Loading"; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        // Stops at the first full reading, since further steps would activate the next scene and
        // destroy the loader that is read below.
        if (s.loader && s.world.ActiveSceneName() == "Loading" && s.loader->FillAmount() == 1.0f) break;
        s.Step(1);
    }
    EXPECT_FLOAT_EQ(s.loader->FillAmount(), 1.0f) << "ready (0.9) fills the bar";
    s.Step(2);
    EXPECT_EQ(s.world.ActiveSceneName(), "Main Menu");
}

TEST(LoaderBar, TheAdvertsStandInLetsTheLoaderGoOnAndTheSingletonIsFoundAgain) {
    LoadingScreen s;
    EXPECT_EQ(Loader::Instance(s.world), s.loader);
    // The test never calls LoadIn itself, so reaching "Main Menu" shows that this component
    // released the loader.
    s.Make("Ads Manager")->AddComponent<AdvertsStandIn>();
    s.Step(75);
    EXPECT_EQ(s.world.ActiveSceneName(), "Main Menu");
    EXPECT_EQ(Loader::Instance(s.world), nullptr) << "a destroyed instance reads as missing";
}
