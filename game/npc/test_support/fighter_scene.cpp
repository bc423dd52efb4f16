/*
 * Builds the characters and scene objects that fighter tests run against. The constructor makes
 * the hero, then a camera following him, then the population controller that holds both, which is
 * the chain FindHeroTarget walks. AddBody and AddFighter then place characters in that scene and
 * share one locomotion setup. Apart from the camera, each root object is created under
 * construction and finished only after its components, children and fields are set, so additions
 * belong before the FinishConstruction call.
 */
#include "game/npc/test_support/fighter_scene.h"

#include "engine/animation/animator.h"
#include "engine/audio/audio_source.h"
#include "engine/navigation/nav_mesh_agent.h"
#include "engine/navigation/navigation.h"
#include "engine/physics/capsule_collider.h"
#include "engine/physics/ragdoll_skeleton.h"
#include "engine/physics/rigidbody.h"
#include "engine/render/figure_renderer.h"
#include "game/combat/health_manager.h"
#include "game/combat/hit_cap.h"
#include "game/combat/player_fighting_mech.h"
#include "game/npc/ai_character_control_non_ped_fighter.h"
#include "game/npc/ai_character_control_ped_fighter.h"
#include "game/npc/third_person_character_two.h"
#include "kit/character/character_health.h"
#include "kit/character/follow_camera.h"
#include "kit/city/population_controller.h"

namespace game::fighter_test {

using engine::Object;
using engine::Vector3;

namespace {

// The locomotion as the fighter templates set it: the ground ray reaches below the navigation
// mesh's height over the ground.
ThirdPersonCharacterTwo* AddLocomotion(FighterScene& scene, Object& o, float stepInterval) {
    auto* body = o.AddComponent<ThirdPersonCharacterTwo>();
    body->m_GroundCheckDistance = 0.4f;
    body->m_StepInterval = stepInterval;
    body->m_FootstepSounds = {{"footstep_1"}, {"footstep_2"}, {"footstep_3"}};
    // Buildings count as ground so that a body can stand on a roof, while only buildings count for
    // headroom, so the ground itself never forces a crouch.
    body->GroundLayer = scene.Mask("Ground") | scene.Mask("Building");
    body->HeadLayer = scene.Mask("Building");
    return body;
}

}  // namespace

FighterScene::FighterScene() {
    Hero = World.CreateObjectUnderConstruction("Hero", nullptr);
    Hero->SetTag("Player");
    Hero->SetLayer(Layer("Player"));
    Hero->GetTransform().SetPosition({15, 0, 15});
    test::AddCharacterBody(*Hero, 75, 0.35f);
    auto* heroBody = Hero->GetComponent<engine::Rigidbody>();
    // A kinematic body is not pushed by contacts or forces, so the hero stays where he was put
    // when fighters run into him.
    heroBody->IsKinematic = true;
    heroBody->UseGravity = false;
    HeroHealth = Hero->AddComponent<kit::CharacterHealth>();
    // A hundred times the 10 damage that a fist's hit packet carries in AddFighter, so a long
    // fight does not end early.
    HeroHealth->MaxHealth = 1000;
    HeroHealth->SetHealth(1000);
    World.FinishConstruction(Hero);

    Object* camera = World.CreateObject("Camera");
    camera->AddComponent<kit::FollowCamera>()->Target = &Hero->GetTransform();
    Object* population = World.CreateObjectUnderConstruction("Population", nullptr);
    Population = population->AddComponent<kit::PopulationController>();
    Population->PlayerTransform = &Hero->GetTransform();
    Population->Camera = camera;
    World.FinishConstruction(population);
}

Object* FighterScene::AddBody(const Vector3& at) {
    Object* o = World.CreateObjectUnderConstruction("Body", nullptr);
    o->SetLayer(Layer("Enemy"));
    o->GetTransform().SetPosition(at);
    test::AddCharacterBody(*o, 75, 0.35f);
    o->AddComponent<engine::Animator>()->Controller = "street_fighter";
    o->AddComponent<engine::AudioSource>();
    // Half the step interval AddFighter uses, so a footstep falls due after half as much progress
    // of the step cycle.
    AddLocomotion(*this, *o, 0.2f);
    o->AddComponent<MoveDriver>();
    World.FinishConstruction(o);
    return o;
}

// Kind decides the name, the figure style, the agent's area mask and the AI class; the other
// options switch parts on or off or tune them. The children are attached before the root is
// finished, at the very end.
Object* FighterScene::AddFighter(const Vector3& at, const FighterOptions& options) {
    const bool ped = options.Kind == FighterKind::Pedestrian;
    Object* o = World.CreateObjectUnderConstruction(ped ? "PedFighter" : "Fighter", nullptr);
    o->SetLayer(Layer("Enemy"));
    o->GetTransform().SetPosition(at);
    if (!options.FixedInPlace) test::AddCharacterBody(*o, 75, 0.35f);
    o->AddComponent<engine::Animator>()->Controller = "street_fighter";
    o->AddComponent<engine::AudioSource>();
    o->AddComponent<engine::FigureRenderer>()->Style = ped ? "PedestrianFighter" : "StreetFighter";
    // As in content: root motion alone carries the body; the agent plans and follows it.
    AddLocomotion(*this, *o, 0.4f);

    // The agent sits on the root by default. For a fixed fighter it goes on a child, so any
    // movement the agent makes shifts that child and leaves the root in place.
    Object* navHolder = o;
    if (options.FixedInPlace) {
        navHolder = World.CreateObjectUnderConstruction("Nav", &o->GetTransform());
    }
    auto* agent = navHolder->AddComponent<engine::NavMeshAgent>();
    agent->Speed = options.Speed;
    agent->Radius = 0.35f;
    agent->Height = 1.8f;
    agent->StoppingDistance = options.StoppingDistance;
    agent->AngularSpeed = 360;
    // The mask has one bit per area: index 3 would give 8, which lets the agent walk on that area
    // alone. The area must exist in the navigation settings, since a negative index cannot be
    // shifted.
    if (ped) agent->AreaMask = 1 << engine::Navigation::GetAreaFromName(World, "Ped");

    if (options.WithMelee) {
        Object* fist = World.CreateObjectUnderConstruction("Right Hand", &o->GetTransform());
        fist->SetLayer(Layer("EnemyHit"));
        fist->GetTransform().SetLocalPosition({0.25f, 1.35f, 0.7f});
        auto* cap = fist->AddComponent<engine::CapsuleCollider>();
        cap->IsTrigger = true;
        cap->Radius = 0.12f;
        cap->Height = 0.8f;
        cap->Direction = 2;
        // The fist starts switched off, so it touches nothing until its collider is enabled. The
        // jab entry below hands this collider and its hit cap to the fighting component.
        cap->SetEnabled(false);
        auto* hitCap = fist->AddComponent<HitCap>();
        hitCap->HitPacket.Damage = 10;
        auto* mech = o->AddComponent<PlayerFightingMech>();
        mech->HitDelay = 0.5f;
        hitInfo jab;
        jab.Hit = HitType::RightJab;
        jab.HitState = "Right Jab";
        jab.TransDuration = 0.1f;
        jab.AssociatedCollider = cap;
        jab.AssociatedHitCap = hitCap;
        mech->HitValues = {jab};
    }
    if (options.WithHealth) o->AddComponent<HealthManager>()->Health = 100;

    if (ped) {
        Object* skeleton = World.CreateObjectUnderConstruction("Skeleton", &o->GetTransform());
        skeleton->AddComponent<engine::RagdollSkeleton>();
        auto* ai = o->AddComponent<AICharacterControl_PedFighter>();
        // The AI gets the transform of the child carrying the ragdoll skeleton, so that child has
        // to be created first.
        ai->playerRoot = &skeleton->GetTransform();
        ai->deathSoundClips = {{"scream_1"}, {"scream_2"}};
    } else {
        auto* ai = o->AddComponent<AICharacterControl_NonPedFighter>();
        // Range and FollowOnceSeen are applied only here; setting them for a pedestrian fighter
        // changes nothing.
        ai->Range = options.Range;
        ai->FollowOnceSeen = options.FollowOnceSeen;
    }
    World.FinishConstruction(o);
    return o;
}

float FlatDistance(const Object& a, const Object& b) {
    Vector3 d = a.GetTransform().Position() - b.GetTransform().Position();
    // Dropping the height before measuring makes points at (0, 0, 0) and (3, 5, 4) 5 m apart
    // rather than about 7.07.
    d.y = 0;
    return d.Magnitude();
}

}  // namespace game::fighter_test
