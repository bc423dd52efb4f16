// The checkpoint's trigger volume: only the hero counts, every entry counts unless it switches
// itself off.

#include "game/level/check_point.h"

#include <gtest/gtest.h>

#include "engine/physics/physics_components.h"
#include "game/level/objectives_handler.h"
#include "kit/character/player_controller.h"

using namespace engine;
using namespace game;

namespace {

// A running mission with a trigger box at the origin, and a hero and a crate waiting 20 units to
// either side. Apart from the PlayerController the two bodies are built alike, so a difference in
// outcome comes from that component.
struct CheckpointScene {
    World world;
    ObjectivesHandler* handler = nullptr;
    Object* checkpoint = nullptr;
    Object* hero = nullptr;
    Object* crate = nullptr;

    explicit CheckpointScene(bool disableOnApproach) {
        // Matches the tick length used in Move, so physics steps keep pace with the ticks.
        world.Time().fixedDeltaTime = 1.0f / 60.0f;
        world.AddSystem<PhysicsSystem>();
        Object* level = world.CreateObject("Level");
        handler = level->AddComponent<ObjectivesHandler>();
        Mission m;
        // Four objectives are more than the tests complete, so the mission doesn't end under them.
        // They list no objects, which leaves the checkpoint's active state to the checkpoint and
        // the test.
        for (int i = 0; i < 4; ++i) m.Objectives.push_back(Objective{ObjectiveTypes::secure, {}, {}, {}});
        handler->AllMissions = {m};
        handler->InitMission(0);
        handler->InitObjective(0);

        checkpoint = world.CreateObject("Checkpoint");
        auto* box = checkpoint->AddComponent<BoxCollider>();
        box->Size = {4, 3, 4};
        box->IsTrigger = true;
        checkpoint->AddComponent<CheckPoint>()->DisableOnApproach = disableOnApproach;

        hero = Body("Hero", {20, 0, 0});
        hero->AddComponent<kit::PlayerController>();
        crate = Body("Crate", {-20, 0, 0});
    }
    Object* Body(const char* name, Vector3 at) {
        Object* o = world.CreateObject(name);
        o->GetTransform().SetPosition(at);
        // Kinematic, so gravity doesn't pull the body away from where the test puts it.
        o->AddComponent<Rigidbody>()->IsKinematic = true;
        o->AddComponent<CapsuleCollider>();
        return o;
    }
    // Jumps to the place, then ticks three times so that physics can notice the overlap and
    // deliver the trigger call.
    void Move(Object* o, Vector3 to) {
        o->GetTransform().SetPosition(to);
        for (int i = 0; i < 3; ++i) world.Tick(1.0f / 60.0f);
    }
};

}  // namespace

TEST(CheckPoint, OnlyTheHeroCountsAndEveryEntryCountsAgain) {
    CheckpointScene s(false);
    s.Move(s.crate, {0, 0, 0});
    EXPECT_EQ(s.handler->CurrentObjective(), 0) << "a crate is not the hero";
    s.Move(s.hero, {0, 0, 0});
    EXPECT_EQ(s.handler->CurrentObjective(), 1);
    // The box is 4 x 3 x 4, so a shift of 0.2 up and 0.5 forward stays inside it.
    s.Move(s.hero, {0, 0.2f, 0.5f});
    EXPECT_EQ(s.handler->CurrentObjective(), 1) << "moving inside is not a new entry";
    // The hero has to leave first; a second entry needs an exit in between.
    s.Move(s.hero, {20, 0, 0});
    s.Move(s.hero, {0, 0, 0});
    EXPECT_EQ(s.handler->CurrentObjective(), 2);
    EXPECT_TRUE(s.checkpoint->ActiveSelf());
}

TEST(CheckPoint, SwitchesItselfOffOnApproach) {
    CheckpointScene s(true);
    s.Move(s.hero, {0, 0, 0});
    EXPECT_EQ(s.handler->CurrentObjective(), 1);
    EXPECT_FALSE(s.checkpoint->ActiveSelf());
    // Moved out before the checkpoint is switched on again, so the advance to 2 comes from walking
    // in and not from already standing there.
    s.Move(s.hero, {20, 0, 0});
    s.checkpoint->SetActive(true);  // the next objective may list the same checkpoint again
    s.Move(s.hero, {0, 0, 0});
    EXPECT_EQ(s.handler->CurrentObjective(), 2);
}
