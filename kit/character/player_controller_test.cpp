#include "kit/character/player_controller.h"

#include <gtest/gtest.h>

#include "engine/input/input_module.h"
#include "engine/physics/physics_components.h"
#include "kit/character/character_motor.h"
#include "kit/character/mobile_input_controller.h"
#include "kit/character/test_support/kit_test_support.h"
#include "kit/character/third_person_controller.h"

namespace kit {
namespace {

using engine::Vector3;

class PlayerControllerTest : public testing::KitTest {
protected:
    void SetUp() override {
        KitTest::SetUp();
        input = &world.AddSystem<engine::InputModule>(engine::InputBindings{});
        world.AddSystem<engine::PhysicsSystem>();
        testing::MakeGround(world);

        hero = testing::MakeCharacterBody(world, "Hero", {0, 0, 0}, 70);
        motor = hero->AddComponent<CharacterMotor>();
        controller = hero->AddComponent<ThirdPersonController>();
        hero->AddComponent<PlayerController>();
    }
    // One frame with the stick held at (h, v).
    void Frame(float h, float v) {
        input->BeginFrame(1 / 60.f, 0);
        input->Input().SetAxis(input->TouchSource(), "Horizontal", h);
        input->Input().SetAxis(input->TouchSource(), "Vertical", v);
        world.Tick(1 / 60.f);
    }
    Vector3 Position() const { return hero->GetTransform().Position(); }

    engine::InputModule* input = nullptr;
    engine::Object* hero = nullptr;
    CharacterMotor* motor = nullptr;
    ThirdPersonController* controller = nullptr;
};

TEST_F(PlayerControllerTest, MeleeStepRunsFirstEveryFrameBeforeAnyControlIsRead) {
    int calls = 0;
    bool grab = true;
    // A melee step that takes the controls away (as a hit animation might) must do so before the
    // controller reads them in the same frame: then the held stick never moves the hero.
    Hooks::Of(world).MeleeStep = [&](engine::Object& o) {
        EXPECT_EQ(&o, hero);
        ++calls;
        controller->SetEnabled(!grab);
    };
    for (int i = 0; i < 60; ++i) Frame(0, 1);
    EXPECT_EQ(calls, 60) << "once a frame, also while the controls are off";
    EXPECT_LT((Position() - Vector3(0, Position().y, 0)).Magnitude(), 1e-3f);

    grab = false;
    for (int i = 0; i < 60; ++i) Frame(0, 1);
    EXPECT_EQ(calls, 120);
    EXPECT_GT(Position().z, 2.5f) << "without a camera the stick's forward is the world's";
    EXPECT_NEAR(Position().x, 0, 0.05f);
}

TEST_F(PlayerControllerTest, TheStickMovesAlongTheMobileForwardDirection) {
    auto* stick = hero->AddComponent<MobileInputController>();
    stick->SetForwardDirection({1, 0, 0});
    for (int i = 0; i < 60; ++i) Frame(0, 1);
    EXPECT_GT(Position().x, 2.5f);
    EXPECT_NEAR(Position().z, 0, 0.05f);
    // The stick's right is the forward turned a quarter clockwise seen from above: -z here.
    const Vector3 before = Position();
    for (int i = 0; i < 60; ++i) Frame(1, 0);
    EXPECT_LT(Position().z, before.z - 2.5f);
}

}  // namespace
}  // namespace kit
