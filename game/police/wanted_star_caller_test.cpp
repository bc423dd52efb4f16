// A person's death raises the wanted level once, whichever death notices arrive, unless another
// character than the hero dealt it.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/log/log.h"
#include "game/police/test_support/police_scene.h"
#include "game/police/wanted_star_caller.h"
#include "kit/character/character_health.h"

namespace game {
namespace {

using engine::Object;

class Caller : public ::testing::Test {
protected:
    // A component fault during a test fails that test, even when its own expectations hold.
    void TearDown() override { EXPECT_EQ(scene.World.ComponentFaults(), 0); }
    /// A bystander: kit health and a caller of 50.
    Object* AddPerson() {
        Object* o = scene.World.CreateObject("Bystander");
        o->AddComponent<kit::CharacterHealth>()->MaxHealth = 40;
        // Health starts at 100 whatever MaxHealth is, so it has to be set as well.
        o->GetComponent<kit::CharacterHealth>()->SetHealth(40);
        o->AddComponent<WantedStarCaller>()->StarValue = 50;
        return o;
    }
    test::PoliceScene scene;
};

TEST_F(Caller, RaisesOnceForAnyMixOfDeathNotices) {
    const std::vector<std::vector<std::string>> mixes = {
        {"OnDeath"}, {"OnDead"}, {"OnDeath", "OnDead"}, {"OnDead", "OnDead", "OnDeath", "OnDeath"}};
    for (const auto& mix : mixes) {
        SCOPED_TRACE(mix.front() + " x" + std::to_string(mix.size()));
        // The scene is shared by the mixes, so the level goes back to 0 each time. The person must
        // be new, because a caller that has raised stays spent.
        scene.Stars->StarValue = 0;
        Object* person = AddPerson();
        for (const std::string& m : mix) person->SendMessage(m);
        EXPECT_FLOAT_EQ(scene.Stars->StarValue, 0.5f);
    }
}

TEST_F(Caller, ADeathDealtByAnotherCharacterRaisesNothing) {
    Object* gunman = scene.AddGunman({5, 0, 5})->GetObject();
    // The hand is a child of the hero, so the killer is recognised through its parent and not by
    // the hand itself.
    Object* heroHand = scene.World.CreateObjectUnderConstruction("Hand", &scene.Hero->GetTransform());
    scene.World.FinishConstruction(heroHand);
    struct Row {
        const char* killer;
        Object* attacker;
        float level;
    } const rows[] = {
        {"the hero", scene.Hero->GetObject(), 0.5f},
        {"something below the hero", heroHand, 0.5f},
        {"nobody (a scripted kill, a car)", nullptr, 0.5f},
        {"a gunman", gunman, 0.0f},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.killer);
        scene.Stars->StarValue = 0;
        Object* person = AddPerson();
        kit::HitRecord hit;
        // More than the 40 points a bystander has, so one hit kills and records the attacker.
        hit.Damage = 100;
        hit.Attacker = r.attacker;
        person->GetComponent<kit::CharacterHealth>()->Deal(hit);  // sends "OnDead"
        // A raise is 50 / 100 = 0.5 of a star; a refused one leaves the level at 0.
        EXPECT_FLOAT_EQ(scene.Stars->StarValue, r.level);
    }
}

TEST_F(Caller, WithoutAManagerTheRaiseFailsAndIsLogged) {
    scene.World.Destroy(scene.Stars->GetObject());
    scene.Frame();
    engine::LogCapture log;
    Object* person = AddPerson();
    person->SendMessage("OnDead");
    // The caller logs nothing itself; the message comes from looking up the manager. WasCalled
    // stays false because CallWanted returns before it marks the raise as done.
    EXPECT_TRUE(log.Contains("Stars are Manager Could not be found!"));
    EXPECT_FALSE(person->GetComponent<WantedStarCaller>()->WasCalled());
}

}  // namespace
}  // namespace game
