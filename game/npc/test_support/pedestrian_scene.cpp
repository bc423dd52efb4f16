#include "game/npc/test_support/pedestrian_scene.h"

#include <cstdlib>

#include "engine/animation/animator.h"
#include "engine/navigation/nav_mesh_agent.h"
#include "engine/navigation/navigation.h"
#include "engine/physics/box_collider.h"
#include "engine/physics/capsule_collider.h"
#include "engine/physics/ragdoll_skeleton.h"
#include "engine/physics/rigidbody.h"
#include "engine/render/figure_renderer.h"
#include "game/npc/ai_character_control.h"
#include "game/npc/third_person_character.h"
#include "kit/character/character_health.h"

namespace game::test {

using engine::Object;
using engine::Vector3;

std::string ContentDir() {
    if (const char* dir = std::getenv("TETHER_CONTENT")) return dir;
#ifdef TETHER_SOURCE_DIR
    return std::string(TETHER_SOURCE_DIR) + "/content";
#else
    return "content";
#endif
}

void TestCar::FixedUpdate() {
    if (auto* body = GetComponent<engine::Rigidbody>())
        body->MovePosition(body->position() + Velocity * GetWorld().Time().fixedDeltaTime);
}

PedestrianScene::PedestrianScene() {
    World.MakeCurrent();
    World.Time().fixedDeltaTime = kFixedStep;
    const std::string content = ContentDir();
    Physics = &World.AddSystem<engine::PhysicsSystem>(engine::LoadLayerTable(content + "/physics/layers.json"));
    Navigation = &World.AddSystem<engine::NavigationSystem>(
        engine::NavigationSettings::Load(content + "/navigation/settings.json"));
    World.AddSystem<engine::AnimationSystem>(content + "/animators");
    engine::AudioSystemOptions audio;
    audio.Silent = true;
    audio.ClipDirectory = content + "/sounds";
    Audio = &World.AddSystem<engine::AudioModule>(audio);

    Ground = World.CreateObject("Ground");
    Ground->SetLayer(Layer("Ground"));
    Ground->GetTransform().SetPosition({0, -0.5f, 0});
    Ground->AddComponent<engine::BoxCollider>()->Size = {2 * kHalf, 1, 2 * kHalf};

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
}

int PedestrianScene::Layer(const char* name) const {
    const int layer = Physics->NameToLayer(name);
    return layer < 0 ? 0 : layer;
}

void PedestrianScene::BuildPedestrian(Object& o) {
    o.SetLayer(Layer("Pedestrian"));
    auto* body = o.AddComponent<engine::Rigidbody>();
    body->Mass = 70;
    // The agent holds the height (the mesh lies a little above the ground it was built from).
    body->UseGravity = false;
    body->FreezePositionY = true;
    auto* capsule = o.AddComponent<engine::CapsuleCollider>();
    capsule->Center = {0, 0.9f, 0};
    capsule->Radius = 0.3f;
    capsule->Height = 1.8f;
    auto* agent = o.AddComponent<engine::NavMeshAgent>();
    // The agent carries the body and root motion adds to it: together about a walking pace.
    agent->Speed = 0.6f;
    agent->Radius = 0.35f;
    agent->Height = 1.8f;
    agent->StoppingDistance = 0.5f;
    agent->AngularSpeed = 360;
    agent->AreaMask = 1 << engine::Navigation::GetAreaFromName(World, "Ped");
    o.AddComponent<engine::Animator>()->Controller = "pedestrian";
    o.AddComponent<engine::AudioSource>();
    o.AddComponent<kit::CharacterHealth>()->MaxHealth = 50;
    o.AddComponent<engine::FigureRenderer>()->Style = "Pedestrian";
    auto* locomotion = o.AddComponent<ThirdPersonCharacter>();
    locomotion->GroundLayer = 1u << Layer("Ground");
    // The walkable mesh lies up to one cell height over the ground it was built from.
    locomotion->m_GroundCheckDistance = 0.3f;
    locomotion->HeadLayer = 1u << Layer("Building");
    Object* skeleton = World.CreateObjectUnderConstruction("Skeleton", &o.GetTransform());
    skeleton->SetLayer(Layer("Pedestrian"));
    // Out of the physics world until the body goes limp, as in content.
    skeleton->AddComponent<engine::RagdollSkeleton>()->SetEnabled(false);
    World.FinishConstruction(skeleton);
    auto* ai = o.AddComponent<AICharacterControl>();
    ai->playerRoot = &skeleton->GetTransform();
    ai->deathSoundClips = {{"scream_1"}, {"scream_2"}};
}

Object* PedestrianScene::AddPedestrian(const Vector3& at, const std::string& name) {
    Object* o = World.CreateObjectUnderConstruction(name, nullptr);
    o->GetTransform().SetPosition(at);
    BuildPedestrian(*o);
    World.FinishConstruction(o);
    return o;
}

Object* PedestrianScene::MakePedestrianTemplate() {
    Object* o = World.CreateObjectUnderConstruction("Pedestrian", nullptr);
    BuildPedestrian(*o);
    World.MakeTemplate(o);
    World.FinishConstruction(o);
    return o;
}

Object* PedestrianScene::AddCar(const Vector3& at, const Vector3& velocity, const std::string& tag) {
    Object* o = World.CreateObjectUnderConstruction("Car", nullptr);
    o->SetTag(tag);
    o->SetLayer(Layer("Vehicle"));
    o->GetTransform().SetPosition(at);
    auto* box = o->AddComponent<engine::BoxCollider>();
    box->Size = {1.9f, 1.5f, 4.4f};
    box->Center = {0, 0.75f, 0};
    auto* body = o->AddComponent<engine::Rigidbody>();
    body->IsKinematic = true;
    body->UseGravity = false;
    o->AddComponent<TestCar>()->Velocity = velocity;
    World.FinishConstruction(o);
    return o;
}

Object* PedestrianScene::AddCeiling(float x0, float x1, float z0, float z1, float height) {
    Object* o = World.CreateObject("Ceiling");
    o->SetLayer(Layer("Building"));
    o->GetTransform().SetPosition({(x0 + x1) / 2, height + 0.25f, (z0 + z1) / 2});
    o->AddComponent<engine::BoxCollider>()->Size = {x1 - x0, 0.5f, z1 - z0};
    return o;
}

void PedestrianScene::Run(float seconds) {
    const int frames = static_cast<int>(seconds / kFrame + 0.5f);
    for (int i = 0; i < frames; ++i) World.Tick(kFrame);
}

int PedestrianScene::ActiveVoices() { return Audio->System().Mixer().ActiveVoices(); }

}  // namespace game::test
