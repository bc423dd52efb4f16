#include "kit/character/mobile_input_controller.h"

#include <gtest/gtest.h>

#include "engine/core/world.h"

namespace kit {
namespace {

using engine::Vector3;

TEST(MobileInputController, StickDeflectionBecomesAWorldMovementAlongTheGivenForward) {
    engine::World world;
    auto* stick = world.CreateObject("Hero")->AddComponent<MobileInputController>();
    struct Case {
        Vector3 forward;
        float h, v;
        Vector3 expected;
    };
    const float d = 1 / std::sqrt(2.0f);
    const Case cases[] = {
        {{0, 0, 1}, 0, 1, {0, 0, 1}},
        {{0, 0, 1}, 1, 0, {1, 0, 0}},
        {{1, 0, 1}, 0, 1, {d, 0, d}},          // the high camera's diagonal
        {{1, 0, 1}, 1, 0, {d, 0, -d}},
        {{0, -3, 2}, 0, -1, {0, 0, -1}},       // a downward forward is made level
        {{0, 0, 1}, 0.05f, 0.05f, {0, 0, 0}},  // inside the dead zone
        {{0, 0, 1}, 0, 0.55f, {0, 0, 0.5f}},   // halfway from the dead zone to full deflection
        {{0, 0, 1}, 3, 4, {0.6f, 0, 0.8f}},    // never longer than 1
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.forward.x << "," << c.forward.z << " stick " << c.h << "," << c.v);
        stick->SetForwardDirection(c.forward);
        const Vector3 m = stick->WorldMovement(c.h, c.v);
        EXPECT_NEAR(m.x, c.expected.x, 1e-4f);
        EXPECT_NEAR(m.y, c.expected.y, 1e-4f);
        EXPECT_NEAR(m.z, c.expected.z, 1e-4f);
    }
    // A zero forward (a camera with no horizontal offset yet) keeps the last usable one.
    stick->SetForwardDirection({1, 0, 0});
    stick->WorldMovement(0, 1);
    stick->SetForwardDirection({0, 0, 0});
    const Vector3 m = stick->WorldMovement(0, 1);
    EXPECT_NEAR(m.x, 1, 1e-4f);
    EXPECT_NEAR(m.z, 0, 1e-4f);
}

}  // namespace
}  // namespace kit
