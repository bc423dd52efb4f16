#include "game/npc/test_support/pedestrian_scene.h"

#include "engine/animation/animator.h"
#include "engine/audio/audio_source.h"
#include "engine/navigation/nav_mesh_agent.h"
#include "engine/navigation/navigation.h"
#include "engine/physics/ragdoll_skeleton.h"
#include "engine/physics/rigidbody.h"
#include "engine/render/figure_renderer.h"
#include "game/npc/ai_character_control.h"
#include "game/npc/third_person_character.h"
#include "kit/character/character_health.h"

namespace game::test {

using engine::Object;
using engine::Vector3;

void PedestrianScene::BuildPedestrian(Object& o) {
    o.SetLayer(Layer("Pedestrian"));
    AddCharacterBody(o, 70, 0.3f);
    auto* body = o.GetComponent<engine::Rigidbody>();
    // The agent holds the height (the mesh lies a little above the ground it was built from).
    body->UseGravity = false;
    body->FreezePositionY = true;
    auto* agent = o.AddComponent<engine::NavMeshAgent>();
    // As in content: root motion alone carries the body, at half the agent's wanted velocity.
    agent->Speed = 0.9f;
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
    // As in content: the walkable mesh, which holds the body's height, lies up to one cell height
    // (0.2 m) over the ground it was built from, and the ray starts 0.1 m up, so it must reach past 0.3 m.
    locomotion->m_GroundCheckDistance = 0.4f;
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

}  // namespace game::test
