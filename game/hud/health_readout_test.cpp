// The hero's health numbers and the bar's colour as health runs down.

#include "game/hud/health_readout.h"

#include <gtest/gtest.h>

#include "engine/core/world.h"
#include "kit/character/character_health.h"

using namespace engine;
using namespace game;

// Sets health directly and reads the text and bar after a tick, because the readout writes them in
// LateUpdate. Label is left empty, so the readout has to find the Text on its own object.
TEST(HealthReadout, NumbersAndColourFollowTheHerosHealth) {
    World world;
    Object* hero = world.CreateObject("Hero");
    auto* health = hero->AddComponent<kit::CharacterHealth>();
    health->MaxHealth = 500;
    Object* hud = world.CreateObject("Health");
    Text* text = hud->AddComponent<Text>();
    Image* bar = hud->AddComponent<Image>();
    auto* readout = hud->AddComponent<HealthReadout>();
    readout->Target = hero;
    readout->Bar = bar;
    struct Case {
        float health;
        const char* shown;
        bool red;
    };
    // With the default LowFraction of 0.25 the limit is 125 of 500. 260 is past amber towards red,
    // yet its green part is still about 0.57, so it doesn't count as red. 119.5 checks the
    // rounding up to 120.
    for (const Case& c : {Case{500, "500 / 500", false}, Case{260, "260 / 500", false}, Case{119.5f, "120 / 500", true},
                          Case{20, "20 / 500", true}}) {
        SCOPED_TRACE(c.shown);
        health->SetHealth(c.health);
        world.Tick(1.0f / 60.0f);
        EXPECT_EQ(text->Value, c.shown);
        EXPECT_EQ(text->Colour.g < 0.5f, c.red) << "the numbers turn red when low";
        EXPECT_EQ(bar->Colour.r > 0.8f && bar->Colour.g < 0.3f, c.red) << "and so does the bar";
    }
    EXPECT_GT(HealthReadout::BarColour(1, 0.25f).g, 0.8f) << "green when full";
}
