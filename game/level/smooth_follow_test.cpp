// The intro camera's follow step: the shorter way round, the height blend, exactly its distance
// behind, the step with physics in Fixed mode, and no heading to take from a point straight below.

#include <cmath>

#include <gtest/gtest.h>

#include "engine/core/world.h"
#include "game/level/smooth_follow.h"

using namespace engine;
using namespace game;

namespace {

// The world is declared first because the target and the camera are created from it while the
// members are initialised. Both stay at the origin until a test moves them.
struct Rig {
    World world;
    Object* target = world.CreateObject("Marker");
    SmoothFollow* follow = world.CreateObject("Camera")->AddComponent<SmoothFollow>();
    Rig() { follow->target = &target->GetTransform(); }
    Transform& Cam() { return follow->GetTransform(); }
    float Heading() { return Cam().EulerAngles().y; }
};

// Brings an angle into 0 to 360, so -10 reads as 350.
float Wrap(float deg) { return deg - 360.0f * std::floor(deg / 360.0f); }

}  // namespace

// Each case takes a single step, so the expected heading is the start plus the shorter turn times
// the clamped fraction. Halfway from 350 to 10 is 350 + 20 x 0.5 = 360, which is 0.
TEST(SmoothFollowTest, TurnsTheShorterWayAtItsRate) {
    struct Case {
        const char* name;
        float cameraHeading, targetHeading, x, fraction;  // fraction = rotationDamping * dt
        float expected;
    } cases[] = {
        {"350 to 10 turns +20", 350, 10, 0, 1, 10},
        {"10 to 350 turns -20", 10, 350, 0, 1, 350},
        {"halfway of +20", 350, 10, 0, 0.5f, 0},
        {"X adds to the target's heading", 0, 30, 60, 1, 90},
        {"a rate past 1 is clamped", 0, 40, 0, 7, 40},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rig r;
        r.follow->X = c.x;
        // Undoes the step's multiplication by dt: a fraction of 0.5 gives a rate of 5, and 5 x 0.1
        // s is 0.5 again.
        r.follow->rotationDamping = c.fraction / 0.1f;
        r.follow->offset = {0, 5, 0};  // keeps the look level, so the heading read back is the step's
        r.follow->height = 5;
        r.target->GetTransform().SetRotation(Quaternion::Euler(0, c.targetHeading, 0));
        r.Cam().SetPositionAndRotation({0, 5, 0}, Quaternion::Euler(0, c.cameraHeading, 0));
        r.follow->Follow(0.1f);
        // Placed behind along the new heading, looking back at the target.
        Vector3 back = r.target->GetTransform().Position() - r.Cam().Position();
        // The half degree on both sides moves the comparison off the wrap: 359.99 against 0 would
        // differ by almost 360, but becomes 0.49 against 0.5.
        EXPECT_NEAR(Wrap(std::atan2(back.x, back.z) * 57.29578f + 0.5f), Wrap(c.expected + 0.5f), 0.05f);
        EXPECT_NEAR(Wrap(r.Heading() + 0.5f), Wrap(c.expected + 0.5f), 0.05f);
    }
}

// The defaults are checked first because the sums below are built on them.
TEST(SmoothFollowTest, KeepsExactlyItsDistanceBehindAndBlendsItsHeight) {
    Rig r;
    EXPECT_FLOAT_EQ(r.follow->distance, 10);
    EXPECT_FLOAT_EQ(r.follow->height, 5);
    EXPECT_FLOAT_EQ(r.follow->heightDamping, 2);
    EXPECT_FLOAT_EQ(r.follow->rotationDamping, 3);
    r.target->GetTransform().SetPositionAndRotation({4, 1, -3}, Quaternion::Euler(0, 70, 0));
    r.Cam().SetPosition({30, -1, 30});
    float y = -1;
    for (int i = 0; i < 5; ++i) {
        r.follow->Follow(0.1f);
        // The same blend worked out beside the camera: the wanted height is 1 + 5 = 6, so y goes
        // from -1 to 0.4, then to 1.52.
        y += (1 + 5 - y) * 0.2f;  // heightDamping 2 x 0.1 s
        Vector3 p = r.Cam().Position();
        // Measured from the marker at x 4, z -3. Distance is not blended, so it must be 10 from
        // the first step on, although the camera starts far away.
        EXPECT_NEAR(std::hypot(p.x - 4, p.z + 3), 10.0f, 1e-4f) << "step " << i;
        EXPECT_NEAR(p.y, y, 1e-4f) << "step " << i;
    }
}

// The step runs with physics in Fixed mode (not while time is frozen) and late in the frame otherwise.
TEST(SmoothFollowTest, FixedModeStepsWithPhysics) {
    for (SmoothFollowUpdateMode mode : {SmoothFollowUpdateMode::Fixed, SmoothFollowUpdateMode::Late}) {
        SCOPED_TRACE(mode == SmoothFollowUpdateMode::Fixed ? "Fixed" : "Late");
        Rig r;
        r.follow->Mode = mode;
        // With time stopped the late step still runs, but with a dt of 0: heading and height keep
        // their values while the position behind the target is set all the same.
        r.world.SetTimeScale(0);
        r.world.Tick(1.0f / 60.0f);
        Vector3 frozen = r.Cam().Position();
        if (mode == SmoothFollowUpdateMode::Fixed) EXPECT_EQ(frozen, Vector3{}) << "no physics step, no move";
        else EXPECT_NEAR(frozen.z, -10.0f, 1e-4f) << "placed behind though nothing blends";
        r.world.SetTimeScale(1);
        const double before = r.world.Time().fixedTime;
        for (int i = 0; i < 30; ++i) r.world.Tick(1.0f / 60.0f);
        if (mode == SmoothFollowUpdateMode::Fixed) {
            // Physics steps need not match frames one to one, so their number is taken from the
            // fixed time that passed.
            const int steps = static_cast<int>(std::lround((r.world.Time().fixedTime - before) / r.world.Time().fixedDeltaTime));
            const float h = 2 * r.world.Time().fixedDeltaTime;
            // Each step leaves 1 - h of the gap to height 5, which starts at 5, so after n steps
            // the gap is 5 x (1 - h)^n.
            EXPECT_NEAR(r.Cam().Position().y, 5 - 5 * std::pow(1 - h, steps), 1e-3f) << steps << " steps";
        } else {
            // One step per frame here: 30 blends of 1/30 leave about 0.36 of the gap, a height
            // near 3.19.
            EXPECT_NEAR(r.Cam().Position().y, 5 - 5 * std::pow(1 - 2.0f / 60.0f, 30), 1e-3f);
        }
    }
}

// With distance 0 the camera stays at height 5 right above the marker. The look is then (0, -5,
// 0), or zero once the offset lifts the point to the camera, and neither has a horizontal part.
TEST(SmoothFollowTest, APointToLookAtOnOrStraightBelowTheCameraKeepsTheLastRotation) {
    struct Case {
        const char* name;
        float distance;
        Vector3 offset;
    } cases[] = {
        {"straight below", 0, {}},
        {"on the camera", 0, {0, 5, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rig r;
        r.follow->distance = c.distance;
        r.follow->offset = c.offset;
        // The 20 degree pitch gives the kept rotation a value that differs from the default, so a
        // reset would show.
        r.Cam().SetPositionAndRotation({0, 5, 0}, Quaternion::Euler(20, 0, 0));
        const Quaternion before = r.Cam().Rotation();
        r.follow->Follow(1.0f);
        const Quaternion after = r.Cam().Rotation();
        EXPECT_FALSE(std::isnan(after.x) || std::isnan(after.y) || std::isnan(after.z) || std::isnan(after.w));
        EXPECT_LT(Quaternion::Angle(before, after), 1e-3f);
    }
    // A null target must end the step before anything is moved.
    Rig none;
    none.follow->target = nullptr;
    none.Cam().SetPosition({1, 2, 3});
    none.follow->Follow(1.0f);
    EXPECT_EQ(none.Cam().Position(), (Vector3{1, 2, 3})) << "nothing to follow";
}
