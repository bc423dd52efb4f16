// The HUD's objective line follows the objectives' own records as a mission is played.

#include "game/hud/objective_display.h"

#include <gtest/gtest.h>

#include "engine/core/world.h"
#include "game/level/check_point.h"
#include "game/level/objectives_handler.h"

using namespace engine;
using namespace game;

// Plays a two-objective mission through the handler's own calls and checks the line after each
// step. The display has no Label set, so it must use the Text beside it.
TEST(ObjectiveDisplay, FollowsReachThenDefeatWithProgressThenTheEnd) {
    World world;
    ObjectivesHandler* handler = world.CreateObject("Level")->AddComponent<ObjectivesHandler>();
    Object* square = world.CreateObject("Market Square");
    square->AddComponent<CheckPoint>();
    square->SetActive(false);
    Object* gang = world.CreateObject("Market Gang");
    gang->SetActive(false);
    Mission m;
    m.Objectives.push_back(Objective{ObjectiveTypes::secure, {}, {}, {{true, square}}});
    // Three to defeat: the group and two entries without an object, as the level scene lists them.
    m.Objectives.push_back(Objective{ObjectiveTypes::kill, {}, {}, {{true, gang}, {false, {}}, {false, {}}}});
    // The list takes a copy of m, so the objectives have to be complete before this line.
    handler->AllMissions = {m};
    Object* hud = world.CreateObject("Objective");
    Text* text = hud->AddComponent<Text>();
    hud->AddComponent<ObjectiveDisplay>();
    // The line is written in LateUpdate, so a tick must pass before the text is read.
    auto shown = [&] {
        world.Tick(1.0f / 60.0f);
        return text->Value;
    };

    handler->InitMission(0);
    EXPECT_EQ(shown(), "") << "nothing before the first objective starts";
    handler->InitObjective(0);
    EXPECT_EQ(shown(), "Reach Market Square");
    // Completes the reach objective, and the handler moves on to the kill objective by itself; the
    // test doesn't call InitObjective again.
    handler->Progressed();
    EXPECT_EQ(shown(), "Defeat the Market Gang 0/3");
    handler->EnemyKilled();
    EXPECT_EQ(shown(), "Defeat the Market Gang 1/3");
    handler->EnemyKilled();
    EXPECT_EQ(shown(), "Defeat the Market Gang 2/3");
    // The third kill ends the last objective, so the line goes straight to the closing text and
    // 3/3 is not seen.
    handler->EnemyKilled();
    EXPECT_EQ(shown(), "Mission complete");
}
