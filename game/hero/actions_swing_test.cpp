// The web swing: the scripted arc and its release, timed on a hero made by his template.

#include <cmath>

#include "game/hero/test_support/hero_web_scene.h"

using namespace engine;
using game::testing::kWebFrame;

namespace {

// Presses Swing and follows the hero from the hang through the arc to the release and the return
// of his motor. At rest the anchor is the hero's child; while he hangs he is the anchor's child,
// and the tests use that swap to tell the phases apart. The arc is sampled frame by frame, while
// release, impulse and motor times come from the Details of the swing record, which V turns back
// into vectors. That record is added only after the release, once the swing layer is empty.
class SwingTest : public game::testing::HeroWebTest {
protected:
    Transform& Anchor() { return *actions->SwingRopeRefPoint.Get(); }
    bool Hanging() { return Hero().Parent() == &Anchor(); }
    kit::CharacterMotor* Motor() { return hero->GetComponent<kit::CharacterMotor>(); }
};

Vector3 V(const Json& j) { return {j[0].get<float>(), j[1].get<float>(), j[2].get<float>()}; }

TEST_F(SwingTest, TheArcRisesInHalfASecondTurnsInOneAndReleasesAlongTheHeadingWithTheCameraImpulse) {
    // Turned headings show up an offset or a pitch worked out on world axes, which would still
    // pass at yaw 0.
    for (float yaw : {0.0f, 90.0f, 225.0f}) {
        SCOPED_TRACE(yaw);
        Hero().SetPositionAndRotation({0, 0, 0}, Quaternion::Euler(0, yaw, 0));
        Aim({-6, 4, -6}, {0, 1, 0});
        Frames(5);
        const std::size_t before = Log().Finished.size();
        Frame("Swing");
        ASSERT_TRUE(FramesUntil([&] { return Hanging(); }, 60));
        const Vector3 savedAnchor = Anchor().Position();
        EXPECT_TRUE(HeroBody()->IsKinematicNow());
        EXPECT_FALSE(Motor()->Enabled());
        EXPECT_TRUE(actions->LineShown());

        // The arc starts past 0.51 of the 2 s state; sample its rise and turn.
        ASSERT_TRUE(FramesUntil([&] { return Anchor().Position().y > savedAnchor.y + 1e-3f; }, 60));
        // The first step has already added one frame of time when the rise becomes visible, so
        // going back one frame makes t match the arc's own clock.
        const double arcStart = world.Time().time - kWebFrame;
        float riseAt045 = 0, riseAt055 = 0, turnAt05 = 0;
        const Quaternion pitched = Quaternion::Euler(-124, yaw, 0);
        Quaternion last = Anchor().Rotation();
        while (Hanging()) {
            const double t = world.Time().time - arcStart;
            // Half a frame either way picks the sample nearest to that time. If none were taken,
            // the value would stay 0 and fail below.
            if (std::fabs(t - 0.45) < kWebFrame / 2) riseAt045 = Anchor().Position().y - savedAnchor.y;
            if (std::fabs(t - 0.55) < kWebFrame / 2) riseAt055 = Anchor().Position().y - savedAnchor.y;
            if (std::fabs(t - 0.5) < kWebFrame / 2) turnAt05 = Quaternion::Angle(Anchor().Rotation(), pitched);
            // Kept only while he hangs, so the anchor's return to rest can't overwrite the final
            // turn.
            last = Anchor().Rotation();
            Frame();
        }
        // The rise is 10 * 2t, so 9 at 0.45 s; at 0.55 s it is clamped to 10.
        EXPECT_NEAR(riseAt045, 9.0f, 0.2f);
        EXPECT_NEAR(riseAt055, 10.0f, 1e-3f) << "the full rise is reached at 0.5 s";
        // Half of the 124 degree turn is still to go.
        EXPECT_NEAR(turnAt05, 62.0f, 1.5f) << "half way round at 0.5 s";
        EXPECT_LT(Quaternion::Angle(last, pitched), 0.1f) << "fully turned at 1 s";

        const game::WebActionRecord* r = nullptr;
        ASSERT_TRUE(FramesUntil(
            [&] { return Log().Finished.size() > before && (r = Last("swing"))->Details.contains("motorBackTime"); }, 400));
        const Vector3 offset = V(r->Details["release"]) - V(r->Details["hang"]);
        // He hangs 10 below and 10 behind the anchor. Pitched by -124 degrees, (0, -10, -10)
        // becomes about (0, -2.70, 13.88). With the anchor's rise of 10, he moves 10 + 10 - 2.70 =
        // 17.30 up and 10 + 13.88 = 23.88 ahead.
        const Vector3 expected = Quaternion::Euler(0, yaw, 0) * Vector3{0, 17.30f, 23.88f};
        EXPECT_NEAR(offset.x, expected.x, 0.05f);
        EXPECT_NEAR(offset.y, expected.y, 0.05f);
        EXPECT_NEAR(offset.z, expected.z, 0.05f);
        // The swing waits two frames between letting go and the impulse: one before he turns to
        // the camera's heading and one after.
        EXPECT_NEAR(r->Details["impulseTime"].get<double>() - r->Details["releaseTime"].get<double>(), 2 * kWebFrame, 1e-4);
        const Transform& view = camera->GetTransform();
        const Vector3 impulse = V(r->Details["impulse"]);
        EXPECT_NEAR((impulse - (view.Forward() + view.Up()) * 1000.0f).Magnitude(), 0.0f, 0.01f);
        const Vector3 velocity = V(r->Details["velocity"]);
        // Let go at rest: two frames of falling, then the impulse.
        const Vector3 fall{0, -9.81f * 2 * kWebFrame, 0};
        // Dividing by his mass of 80 turns the impulse into a change of speed, about 1414 / 80 =
        // 17.7 m/s.
        EXPECT_NEAR((velocity - impulse / 80.0f - fall).Magnitude(), 0.0f, 0.02f);
        EXPECT_NEAR(r->Details["motorBackTime"].get<double>() - r->Details["noneTime"].get<double>(), 1.2, kWebFrame + 1e-4);
        EXPECT_TRUE(Motor()->Enabled());
        EXPECT_FALSE(HeroBody()->IsKinematicNow());
        EXPECT_FALSE(actions->LineShown());
        EXPECT_EQ(Anchor().Parent(), &Hero());
        EXPECT_EQ(Anchor().LocalPosition(), Vector3(0, 10, 10));
        // Lets him land and come to rest before the next lap moves him; the result is not
        // asserted.
        FramesUntil([&] { return HeroBody()->velocity().SqrMagnitude() < 1e-4f && Motor()->IsGrounded(); }, 600);
    }
}

TEST_F(SwingTest, ARestartMidArcLetsGoOfTheHeroAndHangsHimFromTheRestingAnchor) {
    Aim({-6, 4, -6}, {0, 1, 0});
    Frame("Swing");
    // The anchor rests at about 10, so above 12 the arc is well under way.
    ASSERT_TRUE(FramesUntil([&] { return Hanging() && Anchor().Position().y > 12.0f; }, 120));
    // The new run stops the old rope and rests the anchor before its first wait, so one frame is
    // enough for the checks below.
    Frame("Swing");
    EXPECT_FALSE(Hanging());
    EXPECT_EQ(Anchor().Parent(), &Hero()) << "no parent cycle";
    EXPECT_EQ(Anchor().LocalPosition(), Vector3(0, 10, 10));
    EXPECT_NEAR(Hero().Up().y, 1.0f, 1e-4f) << "let go upright, as he was hung";
    const Vector3 restartedAt = Hero().Position();
    ASSERT_TRUE(FramesUntil([&] { return Last("swing") != nullptr; }, 400));
    const game::WebActionRecord* r = Last("swing");
    const Vector3 offset = V(r->Details["release"]) - V(r->Details["hang"]);
    EXPECT_NEAR(offset.y, 17.30f, 0.05f) << "hung from the anchor at rest, not from where the old arc left it";
    EXPECT_NEAR(Vector3::Distance(V(r->Details["hang"]), restartedAt), 0.0f, 0.3f);

    // The swing's rope ends at its release: later frames no longer draw into the line.
    auto* renderer = actions->WebLine.Get()->GetComponent<LineRenderer>();
    // The anchor is back under the hero and moves with him, so a rope still running would shift
    // this end.
    const Vector3 end = renderer->GetPosition(1);
    Frames(30);
    EXPECT_EQ(renderer->GetPosition(1), end);
}

TEST_F(SwingTest, TheMotorComesBackOnlyWhileTimeRuns) {
    Aim({-6, 4, -6}, {0, 1, 0});
    Frame("Swing");
    ASSERT_TRUE(FramesUntil([&] { return Last("swing") != nullptr; }, 400));
    world.SetTimeScale(0);
    // Far more frames than the 1.2 s delay needs, but none of them advances scaled time.
    Frames(180);
    EXPECT_FALSE(Motor()->Enabled()) << "the scheduled call waits on scaled time";
    world.SetTimeScale(1);
    // The delay began when the record was written, so nearly all of it is still left to run here.
    EXPECT_TRUE(FramesUntil([&] { return Motor()->Enabled(); }, 80));
}

TEST_F(SwingTest, AHeroWithoutARigidBodyStillSwingsWithoutAnImpulse) {
    world.Destroy(HeroBody());
    Frames(1);
    Aim({-6, 4, -6}, {0, 1, 0});
    Frame("Swing");
    ASSERT_TRUE(FramesUntil([&] { return Last("swing") != nullptr; }, 400));
    // The impulse and its details are skipped without a body, but the steps after it still run and
    // bring the motor back.
    EXPECT_FALSE(Last("swing")->Details.contains("impulse"));
    EXPECT_TRUE(FramesUntil([&] { return Motor()->Enabled(); }, 200));
}

}  // namespace
