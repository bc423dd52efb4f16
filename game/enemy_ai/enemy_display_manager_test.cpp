// Enemy markers: the edge table, the on-screen margin, and bars and arrows made, moved and
// destroyed as characters come and go.

#include <gtest/gtest.h>

#include "engine/render/camera.h"
#include "engine/ui/ui_system.h"
#include "game/enemy_ai/enemy_display_manager.h"
#include "game/enemy_ai/test_support/armed_scene.h"
#include "kit/character/character_health.h"
#include "kit/character/health_bar.h"

namespace game {
namespace {

using engine::Vector3;

TEST(EdgeArrow, PlacementByTable) {
    struct Case {
        Vector3 viewport;
        float x, y, angle;
    };
    // The first row is on screen but above the 0.95 limit, so y is pulled down and x kept. The row
    // behind the camera lies inside the limits once mirrored, so it stays there with roll 0. The
    // {0, 0, 0} row is not mirrored, as that takes a negative z.
    const Case cases[] = {
        {{0.5f, 0.995f, 5}, 0.5f, 0.95f, 0},      {{-0.2f, 1.4f, 5}, 0.05f, 0.95f, 45},
        {{1.3f, 1.2f, 5}, 0.95f, 0.95f, -45},     {{-0.5f, -0.5f, 5}, 0.05f, 0.05f, 135},
        {{1.5f, -0.1f, 5}, 0.95f, 0.05f, -135},   {{0.4f, -0.3f, 5}, 0.4f, 0.05f, 180},
        {{-0.3f, 0.6f, 5}, 0.05f, 0.6f, 90},      {{1.2f, 0.3f, 5}, 0.95f, 0.3f, -90},
        {{0.3f, 0.5f, -4}, 0.7f, 0.5f, 0},        // behind the camera: mirrored
        {{0, 0, 0}, 0.05f, 0.05f, 135},           // no camera: the bottom-left corner
    };
    for (const Case& c : cases) {
        const EdgeArrow a = PlaceEdgeArrow(c.viewport);
        EXPECT_FLOAT_EQ(a.X, c.x) << c.viewport.x << "," << c.viewport.y;
        EXPECT_FLOAT_EQ(a.Y, c.y) << c.viewport.x << "," << c.viewport.y;
        EXPECT_FLOAT_EQ(a.Angle, c.angle) << c.viewport.x << "," << c.viewport.y;
    }
}

TEST(EdgeArrow, OnScreenKeepsOnePercentOfTheHeightInside) {
    EXPECT_FALSE(OnScreenWithMargin({0.5f, 0.995f, 5}, -0.01f, 1920, 1080));
    EXPECT_TRUE(OnScreenWithMargin({0.5f, 0.985f, 5}, -0.01f, 1920, 1080));
    EXPECT_FALSE(OnScreenWithMargin({0.004f, 0.5f, 5}, -0.01f, 1920, 1080)) << "0.01 * 1080 / 1920 = 0.0056";
    EXPECT_TRUE(OnScreenWithMargin({0.006f, 0.5f, 5}, -0.01f, 1920, 1080));
    EXPECT_FALSE(OnScreenWithMargin({0.5f, 0.5f, -1}, -0.01f, 1920, 1080)) << "behind the camera";
}

// Builds a scene with a camera, a hero and a display manager that has both templates, so a test
// needs to add only gunmen. The raw pointers refer to objects owned by the world in yard.
class Markers : public ::testing::Test {
protected:
    Markers() {
        ui = &yard.World.AddSystem<engine::UISystem>();
        ui->SetScreenSize(1920, 1080);
        engine::Object* cam = yard.World.CreateObject("Main Camera");
        // The camera stands at z -10: characters at z 6 and 8 are in view, those at -15 and -16
        // behind it.
        cam->GetTransform().SetPosition({0, 2, -10});
        cam->AddComponent<engine::Camera>();
        hero = yard.AddHero({0, 0, 0});

        engine::Object* bar = yard.World.CreateObject("Bar");
        bar->AddComponent<engine::RectTransform>();
        bar->AddComponent<kit::HealthBar>();
        // The templates are switched off so that they do not appear themselves; Place switches the
        // clones on.
        bar->SetActive(false);
        engine::Object* arrow = yard.World.CreateObject("Arrow");
        arrow->AddComponent<engine::RectTransform>();
        arrow->SetActive(false);
        engine::Object* canvas = yard.World.CreateObject("InGame");
        canvas->AddComponent<engine::Canvas>();
        manager = canvas->AddComponent<EnemyDisplayManager>();
        manager->HealthPrototype = bar->GetComponent<engine::RectTransform>();
        manager->ArrowPrototype = arrow->GetComponent<engine::RectTransform>();
    }
    // A component fault during a test fails it even when its other checks pass.
    void TearDown() override { EXPECT_EQ(yard.World.ComponentFaults(), 0); }
    test::ArmedScene yard;
    engine::UISystem* ui = nullptr;
    kit::CharacterMotor* hero = nullptr;
    EnemyDisplayManager* manager = nullptr;
};

TEST_F(Markers, BarsOnScreenArrowsForAwareGunmenOffScreen) {
    AIController* seen = yard.AddGunman({2, 0, 8}, 180, "Seen");
    AIController* awareBehind = yard.AddGunman({0, 0, -15}, 0, "Behind");
    AIController* unaware = yard.AddGunman({-18, 0, -18}, 0, "Unaware");
    // Disabled controllers do not steer or notice the hero, so positions and awareness stay as the
    // test sets them, while the manager can still read IsAware.
    for (AIController* ai : {seen, awareBehind, unaware}) ai->SetEnabled(false);
    awareBehind->OnActiveAsPolice();
    yard.Settle();
    yard.Frame();

    ASSERT_EQ(manager->Bars().size(), 1u) << "the hero has none";
    EXPECT_EQ(manager->Bars().begin()->second.Character.Get(), seen->GetObject());
    const auto& bar = manager->Bars().begin()->second;
    const Vector3 v = engine::Camera::Main(yard.World)->WorldToViewportPoint(seen->GetTransform().Position());
    // Taking away the feet's projected height in pixels leaves the offset alone: 0.1 * 1080 = 108.
    EXPECT_NEAR(bar.Y - v.y * 1080, 108, 0.01f) << "Offset 0.1 of the screen height above the feet";
    auto* shown = bar.Clone.Get()->GetComponent<kit::HealthBar>();
    EXPECT_EQ(shown->Target.Get(), seen->GetObject());

    ASSERT_EQ(manager->Arrows().size(), 1u) << "only the aware one off screen";
    EXPECT_EQ(manager->Arrows().begin()->second.Character.Get(), awareBehind->GetObject());

    // Both leave the screen, or stop qualifying, in one frame: their marks go that frame.
    const engine::Handle<engine::Object> barClone = bar.Clone;
    // bar refers into the manager's map, and the coming frame erases that entry, so the clone's
    // handle was copied out first; bar must not be read after the frame.
    seen->GetTransform().SetPosition({0, 0, -16});
    awareBehind->GetTransform().SetPosition({0, 0, 6});
    yard.Frame();
    ASSERT_EQ(manager->Bars().size(), 1u);
    EXPECT_EQ(manager->Bars().begin()->second.Character.Get(), awareBehind->GetObject())
        << "on screen: a bar in place of the arrow";
    EXPECT_TRUE(manager->Arrows().empty()) << "the unaware gunman off screen gets no arrow";
    EXPECT_EQ(barClone.Get(), nullptr) << "the old bar was destroyed";
}

// Losing the screen or the template must clear bars that already exist, not just stop new ones.
// The screen is restored in between, which shows that a bar comes back and gives the template
// check one to lose.
TEST_F(Markers, NothingIsMarkedOnAZeroSizeScreenOrWithoutTemplates) {
    AIController* seen = yard.AddGunman({2, 0, 8}, 180, "Seen");
    seen->SetEnabled(false);
    yard.Settle();
    yard.Frame();
    ASSERT_EQ(manager->Bars().size(), 1u);
    // One zero side is enough to count as no screen; the height is left at 1080 to show it.
    ui->SetScreenSize(0, 1080);
    yard.Frame();
    EXPECT_TRUE(manager->Bars().empty()) << "a minimised window";
    ui->SetScreenSize(1920, 1080);
    yard.Frame();
    EXPECT_EQ(manager->Bars().size(), 1u);
    manager->HealthPrototype = nullptr;
    yard.Frame();
    EXPECT_TRUE(manager->Bars().empty());
}

}  // namespace
}  // namespace game
