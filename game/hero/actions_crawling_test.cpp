// Wall crawling on a wall the hero grabbed himself onto: speeds, the edge climb, and that every
// exit hands him back whole.

#include <cmath>
#include <functional>

#include "game/hero/test_support/hero_web_scene.h"

using namespace engine;

namespace game {
// Grabs the hero onto a house wall through the real web grab, then drives the crawl with input
// axes and checks speed, exits and restarts. SetUp ends only once the crawl is running, so each
// CrawlTest starts on the wall. An exit ends the crawl, so the table test grabs again before its
// next case. The last test needs no scene: it calls SurfaceRotation directly, whose definition
// sits in actions_grab.cpp and must keep this signature to link.
Quaternion SurfaceRotation(const Transform& hero, const Vector3& normal);
}

namespace {

// A house whose west wall is the plane x = 2, 6 m high.
constexpr float kFace = 2.0f, kTop = 6.0f;

class CrawlTest : public game::testing::HeroWebTest {
public:
    void SetUp() override {
        // Centre and size: x runs from 7 - 5 = 2 to 12 and y from 0 to 6, which puts the west face
        // at kFace and the roof at kTop.
        Wall("House", {kFace + 5, kTop / 2, 0}, {10, kTop, 10});
        Hero().SetPositionAndRotation({0, 0, 0}, Quaternion::Euler(0, 90, 0));
        Aim({-2, 3, 0}, {kFace, 1, 0});
        Frames(3);
        Frame("Grab");
        ASSERT_TRUE(FramesUntil([&] { return actions->RunningAction() == "crawl"; }, 120));
        axes.clear();
    }
    // Replaces the whole axis map, so no other axis is held at the same time, and clears it
    // afterwards so that later frames don't go on moving him.
    void Hold(const char* axis, float value, int frames) {
        axes = {{axis, value}};
        Frames(frames);
        axes.clear();
    }
    void ExpectHandedBack() {
        EXPECT_TRUE(actions->HeroSetEnabled());
        EXPECT_FALSE(HeroBody()->IsKinematicNow());
        EXPECT_NEAR(Hero().Up().y, 1.0f, 1e-4f) << "upright";
        EXPECT_TRUE(HeroAnimator()->GetCurrentAnimatorStateInfo(6).IsName("None"));
        EXPECT_TRUE(HeroAnimator()->GetCurrentAnimatorStateInfo(1).IsName("None"));
        EXPECT_TRUE(world.FindIncludingInactive("Punch")->ActiveSelf());
        EXPECT_FALSE(world.FindIncludingInactive("Drop")->ActiveSelf());
        EXPECT_EQ(actions->RunningAction(), "");
    }
};

TEST_F(CrawlTest, FullDeflectionCrawlsOneAndAHalfMetresAndTurnsSixtyFourDegreesASecond) {
    ASSERT_NEAR(Vector3::Distance(Hero().Up(), {-1, 0, 0}), 0.0f, 1e-3f);
    const Vector3 start = Hero().Position();
    const Vector3 forward = Hero().Forward();
    Hold("Vertical", 1, 120);
    // Two seconds at 1.5 m/s give 3 m. The grab put him about 1 m up with his forward pointing up
    // the wall, so he ends near 4 m, still below the 6 m edge that would end the crawl.
    EXPECT_NEAR(Vector3::Distance(Hero().Position(), start + forward * 3.0f), 0.0f, 0.03f);
    Hold("Horizontal", -1, 60);
    EXPECT_NEAR(Vector3::SignedAngle(forward, Hero().Forward(), Hero().Up()), -64.0f, 1.2f);
    EXPECT_EQ(actions->RunningAction(), "crawl");
}

TEST_F(CrawlTest, EveryExitHandsTheHeroBack) {
    struct Case {
        const char* name;
        // Brings about the exit; check runs after the common hand-back checks, because some checks
        // advance more frames.
        std::function<void(CrawlTest&)> act;
        const char* result;
        std::function<void(CrawlTest&)> check;
    };
    // The gap the exits leave between his origin and the wall: x = 2 - 0.35 = 1.65.
    const float radius = 0.35f;
    const Case cases[] = {
        {"edge within 0.3",
         [](CrawlTest& t) {
             t.Hero().SetPosition({kFace, kTop + 0.25f, 0});
             t.Frames(1);
         },
         "edge",
         [](CrawlTest& t) {
             t.Frames(90);
             EXPECT_NEAR(t.Hero().Position().y, kTop, 0.05f) << "standing on the roof";
             EXPECT_GT(t.Hero().Position().x, kFace);
             EXPECT_GT(t.Hero().Forward().x, 0.99f) << "facing away from the wall's face";
         }},
        {"edge too far", [](CrawlTest& t) { t.Hero().SetPosition({kFace, kTop + 0.35f, 0}); t.Frames(1); }, "lost",
         [radius](CrawlTest& t) { EXPECT_NEAR(t.Hero().Position().x, kFace - radius, 1e-3f); }},
        {"crawling down into the street", [](CrawlTest& t) { t.Hold("Vertical", -1, 90); }, "ground",
         [radius](CrawlTest& t) {
             // The grab puts him about 1 m up, and 90 frames downwards would cover 2.25 m, so he
             // meets the street while the axis is still held.
             EXPECT_NEAR(t.Hero().Position().y, 0.0f, 0.03f);
             EXPECT_NEAR(t.Hero().Position().x, kFace - radius, 1e-3f);
         }},
        {"drop",
         [](CrawlTest& t) {
             t.Hold("Vertical", 1, 60);
             t.Frame("Drop");
             t.Frames(12);
         },
         "drop",
         [radius](CrawlTest& t) {
             EXPECT_NEAR(t.Hero().Position().x, kFace - radius, 0.08f) << "out of the wall";
             t.Frames(90);
             EXPECT_NEAR(t.Hero().Position().y, 0.0f, 0.05f) << "fell to the street";
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The first case uses the crawl from SetUp. The camera still aims at the same spot, so
        // later grabs land there too.
        if (actions->RunningAction() != "crawl") {
            Hero().SetPositionAndRotation({0, 0, 0}, Quaternion::Euler(0, 90, 0));
            Frames(30);
            Hero().SetRotation(Quaternion::Euler(0, 90, 0));
            Frame("Grab");
            ASSERT_TRUE(FramesUntil([&] { return actions->RunningAction() == "crawl"; }, 120));
        }
        // Counted before act, since an exit may already be recorded while act runs its frames.
        const std::size_t before = Log().Finished.size();
        c.act(*this);
        ASSERT_TRUE(FramesUntil([&] { return Log().Finished.size() > before; }, 30));
        EXPECT_EQ(Last("crawl")->Result, c.result);
        ExpectHandedBack();
        c.check(*this);
    }
}

TEST_F(CrawlTest, ANewCrawlReplacesTheRunningOne) {
    Hold("Vertical", 1, 30);
    Aim({-2, 3, 0}, {kFace, 1.2f, 1.5f});
    Frame("Grab");
    // Finished[0] is the grab from SetUp, so a last grab at another address is the second one.
    ASSERT_TRUE(FramesUntil([&] { return Last("grab") && Log().Finished.size() >= 2 && Last("grab") != &Log().Finished[0]; }, 120));
    ASSERT_EQ(actions->RunningAction(), "crawl");
    const Vector3 at = Hero().Position();
    Hold("Vertical", 1, 60);
    // 60 frames give 1.5 m; an old crawl still running beside the new one would add its own
    // movement.
    EXPECT_NEAR(Vector3::Distance(Hero().Position(), at), 1.5f, 0.03f) << "one crawl moves him, not two";
    Frame("Drop");
    Frames(10);
    ExpectHandedBack();
}

TEST(SurfaceRotation, NoRightAxisAcrossTheNormalGivesNoNaN) {
    World world;
    Object* o = world.CreateObject("Hero");
    struct Case {
        Vector3 euler, normal;
    };
    // In the first, second and fourth case his right axis lies along the normal, so the cross
    // product is zero and his forward laid onto the surface is used. The third, a floor normal,
    // takes the ordinary path.
    for (Case c : {Case{{0, 0, 0}, {1, 0, 0}}, Case{{0, 90, 0}, {0, 0, -1}}, Case{{0, 0, 0}, {0, 1, 0}}, Case{{90, 0, 0}, {1, 0, 0}}}) {
        o->GetTransform().SetRotation(Quaternion::Euler(c.euler));
        Quaternion q = game::SurfaceRotation(o->GetTransform(), c.normal);
        for (float v : {q.x, q.y, q.z, q.w}) EXPECT_TRUE(std::isfinite(v));
        EXPECT_NEAR(Vector3::Distance(q * Vector3::Up(), c.normal), 0.0f, 1e-4f);
    }
}

}  // namespace
