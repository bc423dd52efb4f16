/*
 * Runs a bar against a real CharacterHealth, mostly through whole frames. The fixture builds an
 * 80-point character and a bar with two images, and sets a fill method only on the child's, so the
 * search has to pass over the root's. Drawn and Hidden check the flag and the scene together,
 * because a flag alone would not prove that anything changed on screen.
 */
#include "kit/character/health_bar.h"

#include <gtest/gtest.h>

#include "kit/character/test_support/kit_test_support.h"

namespace kit {
namespace {

class HealthBarTest : public testing::KitTest {
protected:
    void SetUp() override {
        KitTest::SetUp();
        character = world.CreateObject("Enemy");
        health = character->AddComponent<CharacterHealth>();
        health->MaxHealth = 80;
        health->SetHealth(80);

        engine::Object* root = world.CreateObject("Bar");
        root->AddComponent<engine::RectTransform>();
        background = root->AddComponent<engine::Image>();
        engine::Object* fillObject = world.CreateObject("Fill");
        fillObject->GetTransform().SetParent(&root->GetTransform());
        fill = fillObject->AddComponent<engine::Image>();
        fill->Fill = engine::FillMethod::Horizontal;
        bar = root->AddComponent<HealthBar>();
        bar->Target = character;
    }
    bool Drawn() const {
        return bar->IsShown() && background->Enabled() && fill->GetObject()->ActiveInHierarchy();
    }
    // Stricter than the negation of Drawn: each part must be off while the bar's own object stays
    // active.
    bool Hidden() const {
        return !bar->IsShown() && !background->Enabled() && !fill->GetObject()->ActiveInHierarchy() &&
               bar->GetObject()->ActiveInHierarchy();
    }
    static HitRecord Hit(float damage) {
        HitRecord h;
        h.Damage = damage;
        return h;
    }

    engine::Object* character = nullptr;
    CharacterHealth* health = nullptr;
    engine::Image* background = nullptr;
    engine::Image* fill = nullptr;
    HealthBar* bar = nullptr;
};

TEST_F(HealthBarTest, FollowsTheFillAndHidesOnDeath) {
    Frames(1);
    EXPECT_EQ(bar->Bar.Get(), fill) << "the image with a fill method is the bar";
    EXPECT_TRUE(Drawn());
    EXPECT_FLOAT_EQ(fill->FillAmount, 1);

    health->Deal(Hit(20));
    Frames(1);
    EXPECT_FLOAT_EQ(fill->FillAmount, 0.75f);
    health->Deal(Hit(50));
    Frames(1);
    // 20 and then 50 off 80 leave 10 points, and 10 / 80 is 0.125.
    EXPECT_FLOAT_EQ(fill->FillAmount, 0.125f);
    EXPECT_TRUE(Drawn());

    health->Deal(Hit(50));
    Frames(1);
    EXPECT_TRUE(Hidden());

    // Brought back (a respawn): the bar shows again, full.
    health->Revive();
    Frames(1);
    EXPECT_TRUE(Drawn());
    EXPECT_FLOAT_EQ(fill->FillAmount, 1);
}

TEST_F(HealthBarTest, HidesWithoutATargetOrItsHealth) {
    // Set directly, so it takes a frame to show; SetTarget below applies at once and needs none.
    bar->Target = nullptr;
    Frames(1);
    EXPECT_TRUE(Hidden());

    bar->SetTarget(character);
    EXPECT_TRUE(Drawn());

    world.Destroy(character);
    Frames(2);
    EXPECT_TRUE(Hidden());

    engine::Object* lamp = world.CreateObject("Lamp");
    // The lamp exists but carries no CharacterHealth, which must count the same as no target.
    bar->SetTarget(lamp);
    EXPECT_TRUE(Hidden());
}

}  // namespace
}  // namespace kit
