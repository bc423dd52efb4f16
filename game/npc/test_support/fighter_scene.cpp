#include "game/npc/test_support/fighter_scene.h"

#include <cstdlib>

#include "engine/animation/animator.h"
#include "engine/audio/audio_source.h"
#include "engine/navigation/nav_mesh_agent.h"
#include "engine/navigation/navigation.h"
#include "engine/physics/box_collider.h"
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

std::string FighterContentDir() {
    if (const char* dir = std::getenv("TETHER_CONTENT")) return dir;
#ifdef TETHER_SOURCE_DIR
    return std::string(TETHER_SOURCE_DIR) + "/content";
#else
    return "content";
#endif
}

void MoveDriver::Update() {
    auto* body = GetComponent<ThirdPersonCharacterTwo>();
    if (!body) return;
    body->Move(Velocity, Crouch, Jump);
    if (body->NextStep() != m_LastNextStep) {
        m_LastNextStep = body->NextStep();
        if (auto* source = GetComponent<engine::AudioSource>()) Footsteps.push_back(source->Clip.Name);
    }
}

void RammingCar::FixedUpdate() {
    if (auto* body = GetComponent<engine::Rigidbody>())
        body->MovePosition(body->position() + Velocity * GetWorld().Time().fixedDeltaTime);
}

FighterScene::FighterScene() {
    World.MakeCurrent();
    World.Time().fixedDeltaTime = kFixedStep;
    const std::string content = FighterContentDir();
    Physics = &World.AddSystem<engine::PhysicsSystem>(engine::LoadLayerTable(content + "/physics/layers.json"));
    Navigation = &World.AddSystem<engine::NavigationSystem>(
        engine::NavigationSettings::Load(content + "/navigation/settings.json"));
    World.AddSystem<engine::AnimationSystem>(content + "/animators");
    engine::AudioSystemOptions audio;
    audio.Silent = true;
    audio.ClipDirectory = content + "/sounds";
    Audio = &World.AddSystem<engine::AudioModule>(audio);

    Object* ground = World.CreateObject("Ground");
    ground->SetLayer(Layer("Ground"));
    ground->GetTransform().SetPosition({0, -0.5f, 0});
    ground->AddComponent<engine::BoxCollider>()->Size = {2 * kHalf, 1, 2 * kHalf};

    Navigation->GeometrySource = [this](engine::World&, engine::NavBuildInput& input) {
        std::uint32_t mask = 0;
        for (const std::string& name : Navigation->Settings().WalkableLayers) {
            const int layer = Physics->NameToLayer(name);
            if (layer >= 0) mask |= 1u << layer;
        }
        Physics->CollectStaticGeometry(mask, input.Vertices, input.Indices);
        input.Volumes.push_back({{{-kHalf / 2, 0, 0}, {kHalf, 2, 2 * kHalf}, 0}, "Ped"});
        input.Volumes.push_back({{{kHalf / 2, 0, 0}, {kHalf, 2, 2 * kHalf}, 0}, "Road"});
    };
    Navigation->Rebuild(World);

    Hero = World.CreateObjectUnderConstruction("Hero", nullptr);
    Hero->SetTag("Player");
    Hero->SetLayer(Layer("Player"));
    Hero->GetTransform().SetPosition({15, 0, 15});
    auto* heroBody = Hero->AddComponent<engine::Rigidbody>();
    heroBody->IsKinematic = true;
    heroBody->UseGravity = false;
    auto* heroCapsule = Hero->AddComponent<engine::CapsuleCollider>();
    heroCapsule->Center = {0, 0.9f, 0};
    heroCapsule->Radius = 0.35f;
    heroCapsule->Height = 1.8f;
    HeroHealth = Hero->AddComponent<kit::CharacterHealth>();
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

int FighterScene::Layer(const char* name) const {
    const int layer = Physics->NameToLayer(name);
    return layer < 0 ? 0 : layer;
}

Object* FighterScene::AddBody(const Vector3& at) {
    Object* o = World.CreateObjectUnderConstruction("Body", nullptr);
    o->SetLayer(Layer("Enemy"));
    o->GetTransform().SetPosition(at);
    o->AddComponent<engine::Rigidbody>()->Mass = 75;
    auto* capsule = o->AddComponent<engine::CapsuleCollider>();
    capsule->Center = {0, 0.9f, 0};
    capsule->Radius = 0.35f;
    capsule->Height = 1.8f;
    o->AddComponent<engine::Animator>()->Controller = "street_fighter";
    o->AddComponent<engine::AudioSource>();
    auto* body = o->AddComponent<ThirdPersonCharacterTwo>();
    body->m_GroundCheckDistance = 0.4f;
    body->m_StepInterval = 0.2f;
    body->m_FootstepSounds = {{"footstep_1"}, {"footstep_2"}, {"footstep_3"}};
    body->GroundLayer = Mask("Ground") | Mask("Building");
    body->HeadLayer = Mask("Building");
    o->AddComponent<MoveDriver>();
    World.FinishConstruction(o);
    return o;
}

Object* FighterScene::AddFighter(const Vector3& at, const FighterOptions& options) {
    const bool ped = options.Kind == FighterKind::Pedestrian;
    Object* o = World.CreateObjectUnderConstruction(ped ? "PedFighter" : "Fighter", nullptr);
    o->SetLayer(Layer("Enemy"));
    o->GetTransform().SetPosition(at);
    if (!options.FixedInPlace) {
        auto* rb = o->AddComponent<engine::Rigidbody>();
        rb->Mass = 75;
        auto* capsule = o->AddComponent<engine::CapsuleCollider>();
        capsule->Center = {0, 0.9f, 0};
        capsule->Radius = 0.35f;
        capsule->Height = 1.8f;
    }
    o->AddComponent<engine::Animator>()->Controller = "street_fighter";
    o->AddComponent<engine::AudioSource>();
    o->AddComponent<engine::FigureRenderer>()->Style = ped ? "PedestrianFighter" : "StreetFighter";
    auto* body = o->AddComponent<ThirdPersonCharacterTwo>();
    // As in content: the agent carries the body too, so root motion only adds a little, and the
    // ground ray reaches below the navigation mesh's height over the ground.
    body->m_MoveSpeedMultiplier = 0.4f;
    body->m_GroundCheckDistance = 0.4f;
    body->m_StepInterval = 0.4f;
    body->m_FootstepSounds = {{"footstep_1"}, {"footstep_2"}, {"footstep_3"}};
    body->GroundLayer = Mask("Ground") | Mask("Building");
    body->HeadLayer = Mask("Building");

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
        ai->playerRoot = &skeleton->GetTransform();
        ai->deathSoundClips = {{"scream_1"}, {"scream_2"}};
    } else {
        auto* ai = o->AddComponent<AICharacterControl_NonPedFighter>();
        ai->Range = options.Range;
        ai->FollowOnceSeen = options.FollowOnceSeen;
    }
    World.FinishConstruction(o);
    return o;
}

Object* FighterScene::AddBox(const Vector3& center, const Vector3& size) {
    Object* o = World.CreateObject("Box");
    o->SetLayer(Layer("Building"));
    o->GetTransform().SetPosition(center);
    o->AddComponent<engine::BoxCollider>()->Size = size;
    return o;
}

Object* FighterScene::AddCar(const Vector3& at, const Vector3& velocity) {
    Object* o = World.CreateObjectUnderConstruction("Car", nullptr);
    o->SetTag("Vehicle");
    o->SetLayer(Layer("Vehicle"));
    o->GetTransform().SetPosition(at);
    auto* box = o->AddComponent<engine::BoxCollider>();
    box->Size = {1.9f, 1.5f, 4.4f};
    box->Center = {0, 0.75f, 0};
    auto* body = o->AddComponent<engine::Rigidbody>();
    body->IsKinematic = true;
    body->UseGravity = false;
    o->AddComponent<RammingCar>()->Velocity = velocity;
    World.FinishConstruction(o);
    return o;
}

void FighterScene::RebuildNavigation() { Navigation->Rebuild(World); }

void FighterScene::Run(float seconds) {
    const int frames = static_cast<int>(seconds / kFrame + 0.5f);
    for (int i = 0; i < frames; ++i) World.Tick(kFrame);
}

}  // namespace game::fighter_test
