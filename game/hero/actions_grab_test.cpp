// The web grab: what the camera ray picks, when the pull starts, what a pull gives back.

#include "engine/log/log.h"
#include "game/hero/test_support/hero_web_scene.h"

using namespace engine;

namespace {

// Presses Grab with the camera aimed at a body, a wall or the sky, and reads the outcome from the
// finished records and from what the hero and the bodies are left with. A grab casts its ray from
// 0.4 of its state, docks from 0.8 once it has a hit and then pulls for a third of a second, so
// the tests wait on conditions such as Mover or the hero set to catch a given phase. The looping
// tests destroy their target and let frames pass before the next lap.
class GrabTest : public game::testing::HeroWebTest {
protected:
    // Null until a grab has finished, so wait for a record before reading through it.
    const game::WebActionRecord* Grabbed() { return Last("grab"); }
};

TEST_F(GrabTest, ABodyIsPulledTwoMetresInFrontOfTheHeroAndKeepsItsOwnKinematicFlag) {
    // The pull makes the body kinematic either way. True fails if every body is made dynamic
    // afterwards, false if the pull's own flag is left on.
    for (bool kinematic : {true, false}) {
        SCOPED_TRACE(kinematic);
        Hero().SetPositionAndRotation({0, 0, 0}, Quaternion::Identity());
        Object* body = Fighter("Target", {0, 0, 6}, kinematic);
        Aim({0, 3, -4}, {0, 1, 6});
        Frames(3);
        const std::size_t before = Log().Finished.size();
        Frame("Grab");
        ASSERT_TRUE(FramesUntil([&] { return Log().Finished.size() > before; }, 120));
        ASSERT_EQ(Grabbed()->Result, "pulled");
        const Vector3 at = body->GetTransform().Position();
        EXPECT_NEAR(at.x, 0.0f, 1e-3f);
        // The camera looks along +z, so the grab turns him to yaw 0 and the target point is 0 + 2
        // on z.
        EXPECT_NEAR(at.z, 2.0f, 1e-3f);
        EXPECT_EQ(body->GetComponent<Rigidbody>()->IsKinematicNow(), kinematic);
        EXPECT_TRUE(actions->HeroSetEnabled());
        EXPECT_FALSE(HeroBody()->IsKinematicNow());
        EXPECT_TRUE(actions->RopeFinished());
        EXPECT_EQ(actions->DummyWeblinePoint.Get()->GetTransform().Parent(), nullptr) << "the marker never goes with the body";
        world.DestroyImmediate(body);
        Frames(40);
    }
}

TEST_F(GrabTest, TheRayReachesThirtyMetresFromTheCamera) {
    struct Case {
        float face;
        const char* result;
    };
    // Half a metre either side of the reach. The wall is 2 deep and centred at face + 1, so its
    // near side lies exactly at face.
    for (Case c : {Case{29.5f, "self"}, Case{30.5f, "miss"}}) {
        SCOPED_TRACE(c.face);
        Object* wall = Wall("Wall", {0, 5, c.face + 1}, {20, 10, 2});
        Aim({0, 1.5f, 0}, {0, 1.5f, 10});
        Hero().SetPositionAndRotation({0, 0, 0}, Quaternion::Identity());
        const std::size_t before = Log().Finished.size();
        Frame("Grab");
        ASSERT_TRUE(FramesUntil([&] { return Log().Finished.size() > before; }, 120));
        // The first record this press added, whatever was finished in earlier laps.
        EXPECT_EQ(Log().Finished[before].Result, c.result);
        if (std::string(c.result) == "self") {
            // On the wall: origin at the hit point, up along its normal, right kept.
            EXPECT_NEAR(Vector3::Distance(Hero().Position(), {0, 1.5f, c.face}), 0.0f, 1e-3f);
            EXPECT_NEAR(Vector3::Distance(Hero().Up(), {0, 0, -1}), 0.0f, 1e-3f);
            EXPECT_NEAR(Vector3::Distance(Hero().Right(), {1, 0, 0}), 0.0f, 1e-3f);
            EXPECT_EQ(actions->RunningAction(), "crawl");
            // Ends the crawl before the wall under him is destroyed.
            Frame("Drop");
            Frames(20);
        } else {
            EXPECT_TRUE(actions->HeroSetEnabled()) << "a miss leaves the kit alone";
        }
        world.DestroyImmediate(wall);
        Frames(30);
    }
}

TEST_F(GrabTest, AFirstHitPastDockingTimeDocksInTheNextPassAndPullsInTheOneAfter) {
    Object* body = Fighter("Target", {0, 0, 6});
    Aim({0, 3, -4}, {0, 20, 6});  // at the sky
    Frame("Grab");
    const std::size_t grab = 0;
    ASSERT_TRUE(FramesUntil([&] {
        auto info = HeroAnimator()->GetCurrentAnimatorStateInfo(actions->AllActions[grab].layer);
        // Past the docking time of 0.8 with no hit yet, but with enough of the state left for the
        // passes that follow.
        return info.IsName("Grab") && info.NormalizedTime > 0.85f;
    }));
    Aim({0, 3, -4}, {0, 1, 6});
    const Vector3 start = body->GetTransform().Position();
    // Mover is set in the pass that hits. That pass tested for docking before it cast the ray, so
    // it can't dock itself; the next pass docks and still waits a frame, and the one after moves
    // the body.
    ASSERT_TRUE(FramesUntil([&] { return actions->Mover.Get() == &body->GetTransform(); }, 5));
    Frame();
    EXPECT_EQ(body->GetTransform().Position(), start) << "docked, not yet pulling";
    Frame();
    EXPECT_NE(body->GetTransform().Position(), start) << "the pull's first step";
}

TEST_F(GrabTest, EveryBodyTheRunTookGetsItsFlagBackAndAnAbandonedPullGivesTheKitBack) {
    Object* first = Fighter("First", {-2, 0, 6}, false);
    Object* second = Fighter("Second", {2, 0, 6}, false);
    Frames(5);
    Aim({0, 3, -4}, {-2, 1, 6});
    Frame("Grab");
    // Caught before docking, so the run goes on casting and can still switch to another body.
    ASSERT_TRUE(FramesUntil([&] { return actions->Mover.Get() == &first->GetTransform(); }));
    EXPECT_TRUE(first->GetComponent<Rigidbody>()->IsKinematicNow());
    // The next hit moves Mover to Second, while First stays in the run's list of taken bodies with
    // its saved flag.
    Aim({0, 3, -4}, {2, 1, 6});
    ASSERT_TRUE(FramesUntil([&] { return Last("grab") != nullptr; }, 120));
    EXPECT_EQ(Last("grab")->Target, "Second");
    EXPECT_FALSE(first->GetComponent<Rigidbody>()->IsKinematicNow()) << "aimed at in an earlier pass";
    EXPECT_FALSE(second->GetComponent<Rigidbody>()->IsKinematicNow());

    // A new press in the middle of a pull, and then nothing to hit.
    Frames(30);
    Aim({0, 3, -4}, {-2, 1, 6});
    Frame("Grab");
    // The hero set goes off only when the pull itself starts, so this is the middle of a pull.
    ASSERT_TRUE(FramesUntil([&] { return !actions->HeroSetEnabled(); }, 120));
    Aim({0, 3, -4}, {0, 30, 6});
    Frame("Grab");
    // The earlier pull left a record, so Last is not null here; the wait is for its result to
    // change to a miss.
    ASSERT_TRUE(FramesUntil([&] { return Last("grab")->Result == "miss"; }, 120));
    EXPECT_TRUE(actions->HeroSetEnabled());
    EXPECT_FALSE(first->GetComponent<Rigidbody>()->IsKinematicNow());
    EXPECT_TRUE(world.FindIncludingInactive("Punch")->ActiveSelf());
}

TEST_F(GrabTest, ABodyDestroyedMidPullEndsThePullSafely) {
    Object* body = Fighter("Target", {0, 0, 8});
    Aim({0, 3, -4}, {0, 1, 8});
    Frame("Grab");
    ASSERT_TRUE(FramesUntil([&] { return !actions->HeroSetEnabled(); }, 120));
    Frame();
    world.Destroy(body);
    // The loop stops when Mover turns null, yet the grab is still recorded and hands back what it
    // took.
    ASSERT_TRUE(FramesUntil([&] { return Last("grab") != nullptr; }, 60));
    EXPECT_TRUE(actions->HeroSetEnabled());
    // The marker was parented to the body during the pull and has to outlive it, as later grabs
    // use it for the end of the rope.
    EXPECT_NE(actions->DummyWeblinePoint.Get(), nullptr);
}

}  // namespace
