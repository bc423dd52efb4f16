// The web throw and the web ball: stick or kill by what lies behind the target, splats on scenery,
// and that no clone outlives its use.

#include "engine/physics/physics_components.h"
#include "game/hero/test_support/hero_web_scene.h"
#include "game/hero/web_ball.h"

using namespace engine;

namespace {

class ThrowTest : public game::testing::HeroWebTest {
public:
    // Presses the throw and runs frames until a new record is logged, or returns null when the
    // limit passes. The pointer leads into the log, so read it before throwing again.
    const game::WebActionRecord* Throw(int limit = 120) {
        const std::size_t before = Log().Finished.size();
        Frame("WebThrow");
        for (int i = 0; i < limit && Log().Finished.size() == before; ++i) Frame();
        return Log().Finished.size() > before ? &Log().Finished.back() : nullptr;
    }
    // Counts webs, wraps and balls together, so zero means that no clone of any kind is left.
    int LiveClones() {
        return game::WebLog::Live(Log().Webs) + game::WebLog::Live(Log().Wraps) + game::WebLog::Live(Log().Balls);
    }
};

// The two distances lie one metre either side of the 20 m sticking reach.
TEST_F(ThrowTest, AFighterWithAWallNineteenMetresBehindIsStuckToItAndAtTwentyOneIsKilled) {
    struct Case {
        float behind;
        const char* result;
    };
    for (Case c : {Case{19, "stuck"}, Case{21, "killed"}}) {
        SCOPED_TRACE(c.behind);
        Object* fighter = Fighter("Fighter", {0, 0, 6});
        // The web lands on the capsule's front (z 5.65) and flies on along +z.
        const float face = 5.65f + c.behind;
        // The wall is 2 m deep, so its centre goes one metre past the wanted face: for 19 m the
        // face is at z 24.65 and the centre at 25.65.
        Object* wall = Wall("Wall", {0, 5, face + 1}, {30, 10, 2});
        Aim({0, 1.45f, -2}, {0, 1.45f, 6});
        Frames(2);
        const game::WebActionRecord* r = Throw();
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(r->Result, c.result);
        auto* health = fighter->GetComponent<game::HealthManager>();
        if (std::string(c.result) == "stuck") {
            // The slide takes 60 frames, and ten more leave a margin.
            Frames(70);
            EXPECT_NEAR(fighter->GetTransform().Position().z, face, 0.02f) << "slid onto the wall";
            EXPECT_TRUE(fighter->GetComponent<Rigidbody>()->IsKinematicNow());
            EXPECT_FALSE(health->CallDead()) << "stuck, not killed";
            EXPECT_FALSE(health->Enabled());
        } else {
            EXPECT_TRUE(health->CallDead());
            // A killed target is not slid, so it must still be where it was placed.
            EXPECT_NEAR(fighter->GetTransform().Position().z, 6.0f, 1e-3f);
        }
        int wraps = 0;
        // Counts active children, which works as long as the fighter has no other active child of
        // his own.
        for (Transform* child : fighter->GetTransform().Children()) wraps += child->GetObject()->ActiveSelf();
        EXPECT_EQ(wraps, 1) << "one wrap, on the target";
        world.Destroy(fighter);
        world.Destroy(wall);
        Frames(2);
        EXPECT_EQ(LiveClones(), 0) << "the wrap went with its target";
    }
}

TEST_F(ThrowTest, SceneryGetsASplatAndIsNotMoved) {
    Object* wall = Wall("Wall", {0, 5, 9}, {30, 10, 2});
    // Its near face at z 19 is 11 m behind the first wall's, within sticking reach. A splat here
    // therefore shows that the missing body decides, not a lack of surface.
    Wall("Far Wall", {0, 5, 20}, {30, 10, 2});
    Aim({0, 1.45f, -2}, {0, 1.45f, 6});
    const game::WebActionRecord* r = Throw();
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->Result, "splat");
    // Longer than a whole slide, so a wall wrongly sent sliding would have visibly moved.
    Frames(70);
    EXPECT_EQ(wall->GetTransform().Position(), Vector3(0, 5, 9));
    // The one clone left is the splat, as the flying web went with its run.
    EXPECT_EQ(LiveClones(), 1);
    Frames(static_cast<int>(actions->SplatLifetime * 60));
    EXPECT_EQ(LiveClones(), 0) << "the splat's lifetime is over";
}

TEST_F(ThrowTest, ManyThrowsAndRestartsLeaveNoCloneOnceLifetimesPass) {
    Wall("Wall", {6, 5, 9}, {10, 10, 2});
    for (int i = 0; i < 40; ++i) {
        // Alternately at the wall (a splat) and at the sky (a miss); every third one restarted mid-run.
        if (i % 2) Aim({0, 1.45f, -2}, {6, 1.45f, 6});
        else Aim({0, 1.45f, -2}, {-6, 30, 6});
        Frame("WebThrow");
        // Multiples of three get 20 frames instead of 50, so the next press can catch them
        // mid-run. They include even and odd numbers, so both misses and splats are cut short.
        Frames(i % 3 == 0 ? 20 : 50);
    }
    // The last splat needs its whole lifetime, and the extra second covers the throw that makes
    // it.
    Frames(static_cast<int>(actions->SplatLifetime * 60) + 60);
    EXPECT_EQ(LiveClones(), 0);
    EXPECT_EQ(world.FindObjectsOfType<game::WebBall>().size(), 0u);
}

TEST_F(ThrowTest, AWebBallPinsABodyOnceAndLeavesScenery) {
    Object* fighter = Fighter("Fighter", {0, 0, 6}, false);
    Wall("Wall", {0, 5, 20}, {30, 10, 2});
    Frames(2);
    Aim({0, 1.0f, -2}, {0, 1.0f, 6});
    actions->WebShootPoint.Get()->SetPosition({0, 1.0f, 1});
    // The ball now leaves from the camera itself, so it travels along the line of aim at height 1.
    actions->WebShootPoint = &camera->GetTransform();
    Frame("WebBall");
    Frames(90);
    // The wall is centred at z 20 and 2 m deep, which puts its near face at 19.
    EXPECT_NEAR(fighter->GetTransform().Position().z, 19.0f, 0.05f) << "pinned to the wall ahead of the ball";
    EXPECT_TRUE(fighter->GetComponent<Rigidbody>()->IsKinematicNow());
    ASSERT_EQ(world.FindObjectsOfType<game::WebBall>().size(), 1u);
    game::WebBall* ball = world.FindObjectsOfType<game::WebBall>()[0];
    EXPECT_EQ(ball->GetTransform().LocalScale(), Vector3(3, 3, 3));
    EXPECT_EQ(ball->GetComponent<Rigidbody>(), nullptr);
    // A second contact does nothing.
    fighter->GetTransform().SetPosition({5, 0, 5});
    // The contact is raised by hand. The 70 frames after it would be enough for another slide to
    // show.
    ball->OnContactCustom(*fighter->GetComponent<Collider>());
    Frames(70);
    EXPECT_EQ(fighter->GetTransform().Position(), Vector3(5, 0, 5));
    Frames(5 * 60);
    EXPECT_EQ(world.FindObjectsOfType<game::WebBall>().size(), 0u) << "gone after its lifetime";
}

}  // namespace
