#include "kit/character/character_registry.h"

#include <gtest/gtest.h>

#include "kit/character/character_motor.h"
#include "kit/character/character_side.h"
#include "kit/character/test_support/kit_test_support.h"

namespace kit {
namespace {

using testing::FakeAI;

TEST(CharacterRegistrySameSide, RuleTable) {
    engine::World world;
    FakeAI* ai = world.CreateObject("AI")->AddComponent<FakeAI>();

    struct Case {
        bool hasSideA;
        int sideA;
        bool aiA;
        bool hasSideB;
        int sideB;
        bool aiB;
        bool same;
    };
    const Case cases[] = {
        {true, 1, true, true, 1, true, true},     // same number
        {true, 1, true, true, 2, true, false},    // different numbers, both AI
        {true, 1, false, true, 1, true, true},    // numbers win over the AI rule
        {true, 3, true, true, 4, false, false},
        {false, 0, true, false, 0, true, true},   // no sides: both AI
        {false, 0, false, false, 0, false, true}, // no sides: neither AI
        {false, 0, true, false, 0, false, false}, // the hero against an enemy
        {true, 1, true, false, 0, true, true},    // one side missing: the AI rule decides
        {true, 1, true, false, 0, false, false},
        {false, 7, false, true, 7, true, false},  // a number without HasSide does not count
    };
    for (const Case& c : cases) {
        CharacterRecord a, b;
        a.HasSide = c.hasSideA;
        a.Side = c.sideA;
        a.AI = c.aiA ? ai : nullptr;
        b.HasSide = c.hasSideB;
        b.Side = c.sideB;
        b.AI = c.aiB ? ai : nullptr;
        EXPECT_EQ(CharacterRegistry::SameSide(a, b), c.same)
            << c.hasSideA << c.sideA << c.aiA << " vs " << c.hasSideB << c.sideB << c.aiB;
        EXPECT_EQ(CharacterRegistry::SameSide(b, a), c.same) << "not symmetric";
    }
}

class CharacterRegistryTest : public testing::KitTest {
protected:
    void SetUp() override {
        KitTest::SetUp();
        Hooks::Of(world).FindAI = [](engine::Object& o) -> engine::Component* { return o.GetComponent<FakeAI>(); };
    }
    engine::Object* MakeCharacter(const std::string& name, bool withAI, int side = 0, bool hasSide = true) {
        engine::Object* o = world.CreateObject(name);
        auto* s = o->AddComponent<CharacterSide>();
        s->Side = side;
        s->HasSide = hasSide;
        if (withAI) o->AddComponent<FakeAI>();
        o->AddComponent<CharacterHealth>();
        return o;
    }
    std::vector<std::string> Names() {
        std::vector<std::string> out;
        for (const CharacterRecord& r : CharacterRegistry::All(world)) out.push_back(r.Object->Name());
        return out;
    }
};

TEST_F(CharacterRegistryTest, RecordsCarrySideAIAndHealth) {
    engine::Object* hero = MakeCharacter("Hero", false, 0, false);
    engine::Object* enemy = MakeCharacter("Enemy", true, 2);
    world.CreateObject("Lamp");
    CharacterRegistry::FirstRefresh(world);
    EXPECT_TRUE(CharacterRegistry::SearchDone(world));
    ASSERT_EQ(Names(), (std::vector<std::string>{"Hero", "Enemy"}));

    const CharacterRecord* h = CharacterRegistry::Get(hero);
    const CharacterRecord* e = CharacterRegistry::Get(enemy);
    ASSERT_TRUE(h && e);
    EXPECT_EQ(h->AI, nullptr);
    EXPECT_FALSE(h->HasSide);
    EXPECT_EQ(e->AI, enemy->GetComponent<FakeAI>());
    EXPECT_TRUE(e->HasSide);
    EXPECT_EQ(e->Side, 2);
    EXPECT_EQ(e->Health, enemy->GetComponent<CharacterHealth>());
    EXPECT_FALSE(CharacterRegistry::SameSide(*h, *e));
    EXPECT_EQ(CharacterRegistry::Get(world.Find("Lamp")), nullptr);
    EXPECT_EQ(CharacterRegistry::Get(nullptr), nullptr);
}

TEST_F(CharacterRegistryTest, PicksUpLaterCharactersAndForgetsGoneOnes) {
    MakeCharacter("A", true);
    CharacterRegistry::FirstRefresh(world);
    Frames(1);
    EXPECT_EQ(Names(), (std::vector<std::string>{"A"}));

    // Spawned mid-game, straight away or from a template.
    MakeCharacter("B", true);
    engine::Object* templ = MakeCharacter("Police", true, 5);
    world.MakeTemplate(templ);
    world.Instantiate(*templ)->SetName("Police(Clone)");
    Frames(1);
    CharacterRegistry::Refresh(world);
    EXPECT_EQ(Names(), (std::vector<std::string>{"A", "B", "Police(Clone)"}));

    // Destroyed at the end of the frame, deactivated at once.
    world.Destroy(world.Find("A"));
    world.Find("B")->SetActive(false);
    Frames(1);
    EXPECT_EQ(Names(), (std::vector<std::string>{"Police(Clone)"}));
    world.FindIncludingInactive("B")->SetActive(true);
    Frames(1);
    EXPECT_EQ(Names(), (std::vector<std::string>{"B", "Police(Clone)"}));
}

TEST_F(CharacterRegistryTest, MotorMakesACharacterWithoutSideFoundWithinTheRescanPeriod) {
    CharacterRegistry::FirstRefresh(world);
    Frames(1);
    engine::Object* walker = world.CreateObject("Walker");
    auto* motor = walker->AddComponent<CharacterMotor>();
    walker->AddComponent<FakeAI>();
    Frames(static_cast<int>(CharacterRegistry::kRescanFrames));
    const CharacterRecord* r = CharacterRegistry::Get(walker);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->Motor, motor);
    EXPECT_FALSE(r->HasSide);
    EXPECT_NE(r->AI, nullptr);
    EXPECT_EQ(r->Health, nullptr);

    // A disabled motor (the hero on a web swing) still marks a character.
    motor->SetEnabled(false);
    Frames(static_cast<int>(CharacterRegistry::kRescanFrames));
    EXPECT_NE(CharacterRegistry::Get(walker), nullptr);
}

TEST_F(CharacterRegistryTest, ClearedSearchFlagAndRemovedAIAreSeen) {
    engine::Object* a = MakeCharacter("A", true);
    CharacterRegistry::FirstRefresh(world);
    Frames(1);
    // The AI component is removed (a dead enemy stripped of its brain): the slot empties.
    world.Destroy(a->GetComponent<FakeAI>());
    Frames(1);
    EXPECT_EQ(CharacterRegistry::Get(a)->AI, nullptr);

    // A side changed in place is read again once the level start clears the search flag.
    a->GetComponent<CharacterSide>()->Side = 9;
    CharacterRegistry::SetSearchDone(world, false);
    Frames(1);
    EXPECT_EQ(CharacterRegistry::Get(a)->Side, 9);
    EXPECT_TRUE(CharacterRegistry::SearchDone(world));
}

TEST_F(CharacterRegistryTest, RefreshIsCheapWithinAFrameAndRescansPeriodically) {
    engine::Object* a = MakeCharacter("A", false);
    CharacterRegistry::FirstRefresh(world);
    Frames(1);
    // Changed behind the registry's back: nothing announces it, so only the periodic rescan sees it.
    a->GetComponent<CharacterSide>()->Side = 4;
    for (int i = 0; i < 100; ++i) CharacterRegistry::Refresh(world);
    EXPECT_EQ(CharacterRegistry::Get(a)->Side, 0);
    Frames(static_cast<int>(CharacterRegistry::kRescanFrames));
    EXPECT_EQ(CharacterRegistry::Get(a)->Side, 4);
}

}  // namespace
}  // namespace kit
