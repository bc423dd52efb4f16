// The wanted level: its fall by whole stars after the pause, the fills of the row, the bounds of a
// raise, and finding the scene's manager.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/core/reflection.h"
#include "engine/core/world.h"
#include "engine/log/log.h"
#include "game/police/police_setup.h"
#include "game/police/stars_manager.h"
#include "game/police/test_support/police_scene.h"

namespace game {
namespace {

constexpr float kFrame = 1.0f / 60.0f;

class Stars : public ::testing::Test {
protected:
    void SetUp() override {
        InstallPolice(world);
        stars = test::AddStarsManager(world, 5, &icons);
        // The time per star is worked out in Start, so a frame has to run before a test relies on
        // it.
        world.Tick(kFrame);  // started: one star a second after a one-second pause
    }
    void Run(float seconds) {
        // Rounded to the nearest frame, since a float quotient just under a whole number would
        // otherwise lose one.
        for (int i = 0, n = static_cast<int>(std::lround(seconds / kFrame)); i < n; ++i) world.Tick(kFrame);
    }
    std::vector<float> Fills() const {
        std::vector<float> f;
        for (engine::Image* i : icons) f.push_back(i->FillAmount);
        return f;
    }
    engine::World world;
    StarsManager* stars = nullptr;
    std::vector<engine::Image*> icons;
};

// Falls come slightly later than whole seconds, because the pause must drop below 0 and the count
// must exceed 1 s before a star goes. They land at about 2.05, 3.1 and 4.1 s, and the rows check
// on both sides of each. The last fall takes 0.5 to 0, not to -0.5.
TEST_F(Stars, ARaiseFallsByWholeStarsAfterThePause) {
    ASSERT_FLOAT_EQ(stars->oneStarGoAwayValue, 1.0f) << "AllStarsGoAwayTime / N";
    struct Row {
        float at;  // seconds after the raise
        float level;
        std::vector<float> fills;
    };
    const Row rows[] = {
        {0.0f, 2.5f, {1, 1, 0.5f, 0, 0}},
        {1.9f, 2.5f, {1, 1, 0.5f, 0, 0}},   // the pause, then just over a second per star
        {2.15f, 1.5f, {1, 0.5f, 0, 0, 0}},
        {3.0f, 1.5f, {1, 0.5f, 0, 0, 0}},
        {3.2f, 0.5f, {0.5f, 0, 0, 0, 0}},
        {4.0f, 0.5f, {0.5f, 0, 0, 0, 0}},
        {4.3f, 0.0f, {0, 0, 0, 0, 0}},      // not below 0
        {8.0f, 0.0f, {0, 0, 0, 0, 0}},
    };
    stars->CallWanted(2.5f);
    // CallWanted changes the level only; the icons follow at the next Update.
    world.Tick(kFrame);
    float now = 0;
    for (const Row& r : rows) {
        Run(r.at - now);
        now = r.at;
        SCOPED_TRACE(r.at);
        EXPECT_FLOAT_EQ(stars->StarValue, r.level);
        EXPECT_EQ(Fills(), r.fills);
    }
}

// A single tick is far shorter than the one-second pause, so the level read afterwards is the
// clamped raise with no fall mixed in.
TEST_F(Stars, ARaiseKeepsTheLevelWithinTheRow) {
    struct Row {
        float start, raise, level;
    } const rows[] = {
        {4.5f, 1.0f, 5.0f},   // capped at N
        {0.0f, 7.0f, 5.0f},
        {1.0f, -3.0f, 0.0f},  // never below 0, where it would never fall
        {2.0f, -0.5f, 1.5f},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.raise);
        stars->StarValue = r.start;
        stars->CallWanted(r.raise);
        world.Tick(kFrame);
        EXPECT_FLOAT_EQ(stars->StarValue, r.level);
        for (float f : Fills()) EXPECT_TRUE(f >= 0 && f <= 1) << f;
    }
}

// At 1.5 s about half a second is already counted towards the next star. Were that kept, the star
// would go about 1.5 s after the second raise; still holding 2.5 at 1.9 s shows that pause and
// count both began again.
TEST_F(Stars, ARaiseDuringTheFallRestartsThePauseAndTheCount) {
    stars->CallWanted(2.0f);
    Run(1.5f);  // pause over, half a star's time counted
    stars->CallWanted(0.5f);
    Run(1.9f);
    EXPECT_FLOAT_EQ(stars->StarValue, 2.5f) << "a fresh pause and a fresh count";
    Run(0.3f);
    EXPECT_FLOAT_EQ(stars->StarValue, 1.5f);
}

// Ten seconds of frames with a zero time step use up none of the pause. The 2.2 s that follow are
// enough for the first star, due at about 2.05 s, but not the second.
TEST_F(Stars, FrozenTimeHoldsTheLevel) {
    stars->CallWanted(3.0f);
    world.SetTimeScale(0);
    Run(10);
    EXPECT_FLOAT_EQ(stars->StarValue, 3.0f);
    world.SetTimeScale(1);
    Run(2.2f);
    EXPECT_FLOAT_EQ(stars->StarValue, 2.0f);
}

TEST_F(Stars, AMissingIconIsSkippedAndAnEmptyRowRefused) {
    // The gap keeps its place in the row: at 2.5 the half fill still belongs to index 2 and does
    // not move up.
    stars->Stars[1] = nullptr;
    stars->CallWanted(2.5f);
    world.Tick(kFrame);
    EXPECT_EQ(icons[0]->FillAmount, 1.0f);
    EXPECT_EQ(icons[2]->FillAmount, 0.5f);
    stars->Stars.clear();
    EXPECT_THROW(stars->OnValidate(), engine::FieldError);
}

TEST(StarsInstance, FoundOnFirstUseAndAgainOnceGone) {
    engine::World world;
    engine::LogCapture log;
    EXPECT_EQ(StarsManager::instance(world), nullptr);
    EXPECT_EQ(log.Count("Stars are Manager Could not be found!"), 1);

    StarsManager* first = test::AddStarsManager(world, 1);
    EXPECT_EQ(StarsManager::instance(world), first);
    StarsManager* second = test::AddStarsManager(world, 1);
    // The lookup returns the held manager without a new search, so adding a second one changes
    // nothing.
    EXPECT_EQ(StarsManager::instance(world), first) << "held while it lives";
    world.Destroy(first->GetObject());
    world.Tick(kFrame);
    EXPECT_EQ(StarsManager::instance(world), second) << "the next one is searched for";
    // Still 1: only a lookup that ends with no manager logs, and the later ones each found one.
    EXPECT_EQ(log.Count("Stars are Manager Could not be found!"), 1);
}

}  // namespace
}  // namespace game
