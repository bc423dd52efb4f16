// The three fighter templates of content, loaded as the game loads them and dropped into the test
// yard: they must come alive, find the hero and fight him, react to blows and die.

#include <gtest/gtest.h>

#include "game/police/police_death.h"
#include "game/police/wanted_star_caller.h"

#include "engine/animation/animator.h"
#include "engine/audio/audio_source.h"
#include "engine/content/content_loader.h"
#include "engine/navigation/nav_mesh_agent.h"
#include "engine/navigation/navigation.h"
#include "engine/physics/physics_components.h"
#include "engine/render/render_components.h"
#include "engine/ui/ui_components.h"
#include "game/combat/health_manager.h"
#include "game/combat/health_setup.h"
#include "game/combat/melee_setup.h"
#include "game/combat/player_fighting_mech.h"
#include "game/combat/reaction_controller.h"
#include "game/npc/ai_character_control_non_ped_fighter.h"
#include "game/npc/ai_character_control_ped_fighter.h"
#include "game/npc/fighter_setup.h"
#include "game/npc/test_support/fighter_scene.h"
#include "game/npc/third_person_character_two.h"
#include "kit/character/character_health.h"
#include "kit/character/combat_components.h"
#include "kit/character/motor_components.h"
#include "kit/city/city_kit.h"

namespace game {
namespace {

using engine::Object;
using engine::Vector3;
using fighter_test::FighterScene;

// The registry outlives a single test, so the static initialiser runs the registrations once per
// process, however many yards are built.
void RegisterEverything() {
    static const bool done = [] {
        engine::RegisterUiComponents();
        engine::RegisterRenderComponents();
        engine::RegisterPhysicsComponents();
        engine::RegisterNavigationComponents();
        auto& r = engine::ComponentRegistry::Instance();
        r.Register<engine::Animator>();
        r.Register<engine::AudioSource>();
        kit::RegisterCombatComponents();
        kit::RegisterMotorComponents();
        kit::RegisterCityComponents();
        InstallFighters();
        r.Register<PoliceDeath>();  // on the police fighter
        r.Register<WantedStarCaller>();
        return true;
    }();
    (void)done;
}

// The base scene is constructed before this body runs, so World already exists when melee and
// health are installed into it. Component types are registered ahead of LoadBuildList, because the
// content names them.
struct TemplateYard : FighterScene {
    engine::ContentLoader Content{test::ContentDir()};
    TemplateYard() {
        RegisterEverything();
        InstallMelee(World);
        InstallHealth(World);
        Content.LoadBuildList();
    }
    // Gives null when the content has no template of that name, so a test asserts on the result
    // before using it.
    Object* Spawn(const std::string& name, const Vector3& at) {
        Object* tmpl = Content.Template(World, name);
        return tmpl ? World.Instantiate(*tmpl, at, engine::Quaternion::Identity()) : nullptr;
    }
};

// Height is dropped, so a fighter at (-12, 0, -10) is 10 m from a hero at (-2, 0, -10) even if one
// of them stands higher.
float FlatDistance(const Object& a, const Object& b) {
    Vector3 d = a.GetTransform().Position() - b.GetTransform().Position();
    d.y = 0;
    return d.Magnitude();
}

TEST(FighterTemplates, StreetAndPoliceFightersChaseAndStrikeTheHeroAndDieOnTheirReactionController) {
    struct Case {
        const char* name;
        bool police;
    };
    // Each template gets a yard of its own, so the hero starts at full health and nothing from the
    // first fight carries over into the second.
    for (const Case c : {Case{"street_fighter", false}, Case{"police_fighter", true}}) {
        SCOPED_TRACE(c.name);
        TemplateYard yard;
        yard.Hero->GetTransform().SetPosition({-2, 0, -10});
        Object* fighter = yard.Spawn(c.name, {-12, 0, -10});
        ASSERT_NE(fighter, nullptr);
        auto* reactions = fighter->GetComponent<ReactionController>();
        ASSERT_NE(reactions, nullptr);
        EXPECT_EQ(reactions->IsPolice, c.police);
        // Kind 0 counts as answered without a reaction; each later kind up to ElectricShock needs
        // at least one entry in AllReactions. A kind added after ElectricShock would go unchecked
        // unless this bound moves with it.
        for (int kind = 0; kind <= static_cast<int>(HitType::ElectricShock); ++kind) {
            bool answered = kind == 0;
            for (const Reaction& r : reactions->AllReactions) answered = answered || static_cast<int>(r.Type) == kind;
            EXPECT_TRUE(answered) << "no reaction for hit kind " << kind;
        }

        // At 60 frames a second this allows six seconds, and it ends on the first lost health, so
        // the distance below is measured at the moment of the blow.
        for (int i = 0; i < 60 * 6 && yard.HeroHealth->Health() >= 1000.0f; ++i) yard.Frame();
        // The fighter started 10 m away, so being under 2 m shows that it closed in before
        // striking.
        EXPECT_LT(FlatDistance(*fighter, *yard.Hero), 2.0f);
        EXPECT_LT(yard.HeroHealth->Health(), 1000.0f) << "struck the hero";
        EXPECT_TRUE(fighter->GetComponent<ThirdPersonCharacterTwo>()->IsGrounded());

        // A blow that does not kill shows a reaction; a lethal one the death.
        fighter->GetComponent<HealthManager>()->OnHit(HitPacket(1));
        // React is called with a fixed kind because the animator state checked below belongs to
        // that kind of blow; the 0.3 s run lets the animator get there.
        reactions->React(HitType::LeftKick, fighter->GetTransform().Position());
        yard.Run(0.3f);
        EXPECT_TRUE(fighter->GetComponent<engine::Animator>()->GetCurrentAnimatorStateInfo(2).IsName("Hit Side"));
        fighter->GetComponent<HealthManager>()->OnHit(HitPacket(1000));
        yard.Run(0.5f);
        // Death must strip the AI and the agent but leave the object itself, whose animator is
        // still read for the death state.
        EXPECT_EQ(fighter->GetComponent<AICharacterControl_NonPedFighter>(), nullptr);
        EXPECT_EQ(fighter->GetComponent<engine::NavMeshAgent>(), nullptr);
        EXPECT_TRUE(fighter->GetComponent<engine::Animator>()->GetCurrentAnimatorStateInfo(0).IsName("Die"));
        EXPECT_EQ(yard.World.ComponentFaults(), 0);
    }
}

// One pedestrian goes through both phases in the same yard: the hero's untouched health after the
// first is the baseline for the second.
TEST(FighterTemplates, ThePedestrianFighterWandersUntilStruckThenFights) {
    TemplateYard yard;
    yard.Hero->GetTransform().SetPosition({8, 0, 0});
    Object* ped = yard.Spawn("ped_fighter", {-8, 0, 0});
    ASSERT_NE(ped, nullptr);
    auto* ai = ped->GetComponent<AICharacterControl_PedFighter>();
    ASSERT_NE(ai, nullptr);
    yard.Run(5.0f);
    EXPECT_EQ(ai->PedState, PedStates::Ped);
    // The hero stands at x = 8 and the pedestrian starts at x = -8, so it may end at most 8.3 m
    // nearer to him along x; an early chase would carry it past that.
    EXPECT_LT(ped->GetTransform().Position().x, 0.3f);
    EXPECT_FLOAT_EQ(yard.HeroHealth->Health(), 1000.0f);

    ped->GetComponent<HealthManager>()->OnHit(HitPacket(5));
    // No frame runs between the blow and this check, so the AI has to learn of the hit within
    // OnHit itself, not on its next update.
    EXPECT_TRUE(ai->IsAware());
    // At least 7.7 m along x still separate the two here, and the fighter has ten seconds to cover
    // that and land a blow.
    for (int i = 0; i < 60 * 10 && yard.HeroHealth->Health() >= 1000.0f; ++i) yard.Frame();
    EXPECT_LT(yard.HeroHealth->Health(), 1000.0f);
    EXPECT_EQ(yard.World.ComponentFaults(), 0);
}

}  // namespace
}  // namespace game
