/*
 * Pins down how a lethal hit is announced: the order of message, kill hook, motor and hero hook,
 * and that each death is told once. Listener and the hooks write into one journal, so a single
 * comparison checks the order across them. The edge cases are a hit to exactly zero, damage dealt
 * from inside a hook, health that starts at zero, healing and revival.
 */
#include "kit/character/character_health.h"

#include <gtest/gtest.h>

#include "kit/character/character_motor.h"
#include "kit/character/player_controller.h"
#include "kit/character/test_support/kit_test_support.h"

namespace kit {
namespace {

using testing::Listener;

class CharacterHealthTest : public testing::KitTest {
protected:
    // MaxHealth stays at its default of 100, so a character made with less starts out wounded.
    engine::Object* MakeCharacter(bool isAI, float health = 100) {
        engine::Object* o = world.CreateObject("Soldier");
        auto* h = o->AddComponent<CharacterHealth>();
        h->IsAI = isAI;
        h->SetHealth(health);
        auto* l = o->AddComponent<Listener>();
        l->Journal = &journal;
        return o;
    }
    static HitRecord Hit(float damage) {
        HitRecord h;
        h.Damage = damage;
        return h;
    }
    std::vector<std::string> journal;
};

TEST_F(CharacterHealthTest, LethalStepSendsOnDeadThenKillHookOnce) {
    Hooks::Of(world).AIKilled = [&](engine::Object& o) { journal.push_back("AIKilled:" + o.Name()); };
    engine::Object* soldier = MakeCharacter(true, 25);
    auto* health = soldier->GetComponent<CharacterHealth>();

    health->Deal(Hit(10));
    health->Deal(Hit(10));
    // 25 - 10 - 10 leaves 5, which is still above zero, so nothing has been announced.
    EXPECT_TRUE(journal.empty());
    EXPECT_FLOAT_EQ(health->Health(), 5);
    EXPECT_FALSE(health->IsDead());

    health->Deal(Hit(10));
    EXPECT_EQ(journal, (std::vector<std::string>{"OnDead", "AIKilled:Soldier"}));
    EXPECT_TRUE(health->IsDead());
    // 5 - 10 = -5: health is not clamped at zero, which also shows below that later hits take
    // nothing.
    EXPECT_FLOAT_EQ(health->Health(), -5);

    // Later hits, lethal or not, change nothing and announce nothing.
    health->Deal(Hit(50));
    health->Kill();
    EXPECT_EQ(journal.size(), 2u);
    EXPECT_FLOAT_EQ(health->Health(), -5);
}

TEST_F(CharacterHealthTest, ExactlyZeroIsLethalAndNonAIHasNoKillHook) {
    int kills = 0;
    Hooks::Of(world).AIKilled = [&](engine::Object&) { ++kills; };
    engine::Object* pedestrian = MakeCharacter(false, 30);
    // 30 - 30 = 0, and death needs health at or below zero, not below it.
    pedestrian->GetComponent<CharacterHealth>()->Deal(Hit(30));
    EXPECT_EQ(journal, (std::vector<std::string>{"OnDead"}));
    EXPECT_EQ(kills, 0);
}

TEST_F(CharacterHealthTest, ReceiverDealingMoreDamageStartsNoSecondDeath) {
    int kills = 0;
    engine::Object* soldier = MakeCharacter(true, 10);
    auto* health = soldier->GetComponent<CharacterHealth>();
    // The kill hook hits the body again (an explosion chain, say).
    Hooks::Of(world).AIKilled = [&](engine::Object&) {
        ++kills;
        // This nested Deal returns at once because the body was marked dead before the hook ran.
        // Without that mark the hook would call itself again without end.
        health->Deal(Hit(100));
    };
    health->Deal(Hit(10));
    EXPECT_EQ(kills, 1);
    EXPECT_EQ(soldier->GetComponent<Listener>()->Dead, 1);
}

TEST_F(CharacterHealthTest, KillAndOnHitByNameAndNothingFromAStartAtZero) {
    engine::Object* a = MakeCharacter(false, 60);
    a->SendMessage("OnHit", Hit(15));
    EXPECT_FLOAT_EQ(a->GetComponent<CharacterHealth>()->Health(), 45);
    // Kill deals the 45 points that are left, so it takes the same path as a hit and sends
    // "OnDead".
    a->SendMessage("Kill");
    EXPECT_TRUE(a->GetComponent<CharacterHealth>()->IsDead());
    EXPECT_EQ(a->GetComponent<Listener>()->Dead, 1);

    // Health set to zero in content never crossed zero: no death to announce.
    engine::Object* b = MakeCharacter(false, 0);
    b->GetComponent<CharacterHealth>()->Deal(Hit(5));
    EXPECT_EQ(b->GetComponent<Listener>()->Dead, 0);

    // Healing never goes past full; a revived character can die again.
    auto* ha = a->GetComponent<CharacterHealth>();
    ha->Revive();
    // Negative damage heals: 100 + 50 would be 150, and the cap at MaxHealth brings it back to
    // 100.
    ha->Deal(Hit(-50));
    EXPECT_FLOAT_EQ(ha->Health(), 100);
    EXPECT_FLOAT_EQ(ha->Fraction(), 1);
    ha->Deal(Hit(100));
    // The listener counts both deaths of this object, the one by Kill and the one after Revive.
    EXPECT_EQ(a->GetComponent<Listener>()->Dead, 2);
}

TEST_F(CharacterHealthTest, MotorDiesLastAndTheHeroDeathFollows) {
    engine::Object* soldier = MakeCharacter(true, 10);
    auto* soldierMotor = soldier->AddComponent<CharacterMotor>();
    Hooks::Of(world).AIKilled = [&](engine::Object&) {
        // Reads the motor while the hook runs, which shows that the hook comes before Die.
        journal.push_back(soldierMotor->IsAlive() ? "AIKilled:motor alive" : "AIKilled:motor dead");
    };
    soldier->GetComponent<CharacterHealth>()->Deal(Hit(10));
    EXPECT_EQ(journal, (std::vector<std::string>{"OnDead", "AIKilled:motor alive"}));
    EXPECT_FALSE(soldierMotor->IsAlive());

    journal.clear();
    engine::Object* hero = MakeCharacter(false, 10);
    hero->AddComponent<CharacterMotor>();
    hero->AddComponent<PlayerController>();
    // MakeCharacter names each object "Soldier", the hero too. The hook is reached through the
    // motor's Die, which looks for the PlayerController added above.
    Hooks::Of(world).HeroDied = [&](engine::Object& o) { journal.push_back(o.Name() == "Soldier" ? "HeroDied" : "?"); };
    hero->GetComponent<CharacterHealth>()->Deal(Hit(30));
    EXPECT_EQ(journal, (std::vector<std::string>{"OnDead", "HeroDied"}));
    EXPECT_FALSE(hero->GetComponent<CharacterMotor>()->IsAlive());
}

}  // namespace
}  // namespace kit
