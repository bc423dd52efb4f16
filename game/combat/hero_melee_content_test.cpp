// The hero as content makes him: his template's hit table points at the capsules on his fists
// and feet, and a press of "Punch" or "kick" lands on someone standing in front of him.

#include <gtest/gtest.h>

#include "engine/animation/animator.h"
#include "engine/audio/audio_source.h"
#include "engine/content/content_loader.h"
#include "engine/input/input_module.h"
#include "engine/log/log.h"
#include "engine/navigation/navigation.h"
#include "engine/physics/physics_components.h"
#include "engine/render/render_components.h"
#include "engine/ui/ui_components.h"
#include "game/combat/health_manager.h"
#include "game/combat/hit_cap.h"
#include "game/combat/melee_setup.h"
#include "game/combat/player_fighting_mech.h"
#include "game/combat/test_support/melee_test_scene.h"
#include "game/setup.h"
#include "kit/character/kit_hooks.h"

using namespace engine;
using namespace game;

namespace {

const std::string kContent = std::string(TETHER_SOURCE_DIR) + "/content";

// Health is the configured amount, while the tests read the running value in health. At 200 the
// thug has to outlive a punch and a kick, because the expected results are exact subtractions from
// it.
Object* Thug(World& world, int layer, Vector3 at) {
    Object* thug = game::testing::MakeStandingBody(world, "Thug", at);
    thug->SetLayer(layer);
    thug->AddComponent<HealthManager>()->Health = 200;
    return thug;
}

class HeroContentTest : public ::testing::Test {
protected:
    // InstallMelee registers PlayerFightingMech, HitCap and ReactionController and sets the
    // MeleeStep hook, so it runs before the hero template that uses them is instantiated.
    HeroContentTest() : loader(kContent) {
        // The physics step equals the tick length in Frame, so a count of frames is also a count
        // of physics steps.
        world.Time().fixedDeltaTime = 1 / 60.f;
        input = &world.AddSystem<InputModule>(InputBindings::Load(kContent + "/input/bindings.json"));
        world.AddSystem<PhysicsSystem>(LoadLayerTable(kContent + "/physics/layers.json"));
        world.AddSystem<AnimationSystem>(kContent + "/animators");
        world.AddSystem<AudioModule>(AudioSystemOptions{true, 44100, 1024, kContent + "/sounds"});
        RegisterUiComponents();
        ComponentRegistry::Instance().Register<Animator>();
        ComponentRegistry::Instance().Register<AudioSource>();
        RegisterRenderComponents();
        RegisterPhysicsComponents();
        RegisterNavigationComponents();
        loader.LoadBuildList();
        game::Install(world, loader);
        InstallMelee(world);

        Object* ground = world.CreateObject("Ground");
        ground->SetLayer(loader.LayerIndex("Ground"));
        // The box is 1 high and centred at -0.5, which puts its top face at y = 0, where the hero
        // is placed.
        ground->GetTransform().SetPosition({0, -0.5f, 0});
        ground->AddComponent<BoxCollider>()->Size = {40, 1, 40};
        hero = world.Instantiate(*loader.Template(world, "hero"), Vector3{0, 0, 0}, Quaternion::Identity());
        mech = hero->GetComponent<PlayerFightingMech>();
    }
    // A test whose own expectations all held still fails here if the world counted a component
    // fault.
    void TearDown() override { EXPECT_EQ(world.ComponentFaults(), 0); }
    // The tap goes between BeginFrame and Tick, so the press belongs to the frame that is then
    // simulated. Without a name the frame passes with no button pressed.
    void Frame(const char* press = nullptr) {
        input->BeginFrame(1 / 60.f, 0);
        if (press) input->Input().TapButton(input->TouchSource(), press);
        world.Tick(1 / 60.f);
    }

    // The pointers below refer to things the world holds. It is declared before the loader and is
    // therefore destroyed after it.
    World world;
    ContentLoader loader;
    InputModule* input = nullptr;
    Object* hero = nullptr;
    PlayerFightingMech* mech = nullptr;
};

TEST_F(HeroContentTest, HisTableArmsTheCapsulesOnHisFistsAndFeet) {
    ASSERT_NE(mech, nullptr);
    // Further rows are allowed; only the first three are pinned down, in the order of the limbs
    // array.
    ASSERT_GE(mech->HitValues.size(), 3u);
    const char* limbs[] = {"Right Hand", "Left Hand", "Right Foot"};
    for (std::size_t i = 0; i < 3; ++i) {
        const hitInfo& h = mech->HitValues[i];
        SCOPED_TRACE(limbs[i]);
        ASSERT_TRUE(h.AssociatedCollider);
        Object* limb = h.AssociatedCollider->GetObject();
        EXPECT_EQ(limb->Name(), limbs[i]);
        EXPECT_EQ(limb->Parent(), hero);
        EXPECT_EQ(limb->Layer(), loader.LayerIndex("PlayerHit"));
        EXPECT_TRUE(h.AssociatedCollider->IsTrigger);
        EXPECT_FALSE(h.AssociatedCollider->Enabled()) << "disarmed until a hit runs";
        // HitCap looks for its collider on its own object, so the collider that the table arms and
        // the cap that handles the contact must share a limb.
        EXPECT_EQ(h.AssociatedHitCap.Get(), limb->GetComponent<HitCap>());
        EXPECT_GT(limb->GetComponent<HitCap>()->HitPacket.Damage, 0);
        // A negative index means the controller has no such state on the fighting layer, so a
        // wrong HitState in the content fails here.
        EXPECT_GE(hero->GetComponent<Animator>()->Get()->Controller().StateIndex(mech->FightingLayer, h.HitState), 0)
            << h.HitState;
    }
    EXPECT_EQ(mech->HitValues[0].Hit, HitType::RightJab);
    EXPECT_EQ(mech->HitValues[1].Hit, HitType::LeftJab);
    EXPECT_EQ(mech->HitValues[2].Hit, HitType::RightKick);
}

TEST_F(HeroContentTest, APunchAndAKickLandOnAFighterInFrontOfHim) {
    auto* health = Thug(world, loader.LayerIndex("Enemy"), {0, 0, 1.1f})->GetComponent<HealthManager>();
    for (int i = 0; i < 10; ++i) Frame();

    LogCapture log;
    Frame("Punch");
    // A punch may start either jab, so the expected damage is taken from the row that was chosen.
    ASSERT_TRUE(mech->hit == 0 || mech->hit == 1);
    // Read now, because hit is back at -1 once the punch has ended.
    const float punch = static_cast<float>(mech->HitValues[static_cast<std::size_t>(mech->hit)]
                                               .AssociatedHitCap->HitPacket.Damage);
    for (int i = 0; i < 60; ++i) Frame();
    EXPECT_FLOAT_EQ(health->health, 200 - punch);
    // HitCap writes this line once for each contact with a HealthManager, so the count is the
    // number of blows handled.
    EXPECT_EQ(log.Count("Col: Thug"), 1) << "one swing strikes once";
    EXPECT_EQ(mech->hit, -1) << "the punch is over";

    Frame("kick");
    ASSERT_EQ(mech->hit, 2);
    const float kick = static_cast<float>(mech->HitValues[2].AssociatedHitCap->HitPacket.Damage);
    for (int i = 0; i < 60; ++i) Frame();
    EXPECT_FLOAT_EQ(health->health, 200 - punch - kick);
    EXPECT_EQ(mech->hit, -1);
}

}  // namespace

// HitCap disarms on whatever contact it is told of, without looking at what touched it. A volume
// around the hero must therefore cause no contact at all, or the kick would be spent before it
// reached anyone.
TEST_F(HeroContentTest, ACheckpointVolumeDoesNotSpendABlow) {
    Object* checkpoint = world.CreateObject("Checkpoint");
    checkpoint->SetLayer(loader.LayerIndex("Trigger"));
    auto* volume = checkpoint->AddComponent<BoxCollider>();
    volume->IsTrigger = true;
    // Centred on the origin, it reaches 4 to each side of the hero, so his foot is inside it for
    // the whole kick.
    volume->Size = {8, 4, 8};
    // At 30 the thug is outside the volume and far beyond the 2.5 within which a strike turns the
    // hero to a foe.
    Object* thug = Thug(world, loader.LayerIndex("Enemy"), {0, 0, 30});
    for (int i = 0; i < 10; ++i) Frame();

    Frame("kick");
    for (int i = 0; i < 3; ++i) Frame();
    EXPECT_TRUE(mech->HitValues[2].AssociatedCollider->Enabled()) << "still armed inside the volume";
    // Moved in while the kick is still running, so the same arming that began inside the volume
    // has to land.
    thug->GetTransform().SetPosition({0, 0, 1.1f});
    auto* health = thug->GetComponent<HealthManager>();
    for (int i = 0; i < 3; ++i) Frame();
    EXPECT_LT(health->health, 200) << "the kick lands on whoever steps into it";
}
