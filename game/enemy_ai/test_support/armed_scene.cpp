/*
 * Assembles the pieces of a test gunfight in code instead of loading them. The constructor
 * installs the enemy AI before any character exists. Each Add helper opens an object under
 * construction, gives it its layer, transform and components, finishes it, and returns the
 * component that a test drives. Settle comes after the last Add and before the first step or query
 * that relies on the new objects.
 */
#include "game/enemy_ai/test_support/armed_scene.h"

#include "engine/navigation/nav_mesh_agent.h"
#include "engine/physics/box_collider.h"
#include "game/enemy_ai/enemy_ai_setup.h"
#include "kit/character/character_health.h"
#include "kit/character/character_registry.h"

namespace game::test {

using engine::Object;
using engine::Quaternion;
using engine::Vector3;

ArmedScene::ArmedScene() { InstallEnemyAI(World); }

kit::CharacterMotor* ArmedScene::AddHero(const Vector3& at, float yaw) {
    Object* o = World.CreateObjectUnderConstruction("Hero", nullptr);
    o->SetTag("Player");
    o->SetLayer(Layer("Player"));
    o->GetTransform().SetPosition(at);
    o->GetTransform().SetRotation(Quaternion::Euler(0, yaw, 0));
    AddCharacterBody(*o, 80, 0.35f);
    auto* motor = o->AddComponent<kit::CharacterMotor>();
    // The maximum is raised first, so the current health set next lies within it.
    o->AddComponent<kit::CharacterHealth>()->MaxHealth = 500;
    o->GetComponent<kit::CharacterHealth>()->SetHealth(500);
    World.FinishConstruction(o);
    return motor;
}

AIController* ArmedScene::AddGunman(const Vector3& at, float yaw, const char* name) {
    Object* o = World.CreateObjectUnderConstruction(name, nullptr);
    o->SetLayer(Layer("Enemy"));
    o->GetTransform().SetPosition(at);
    o->GetTransform().SetRotation(Quaternion::Euler(0, yaw, 0));
    AddCharacterBody(*o, 75, 0.35f);
    auto* agent = o->AddComponent<engine::NavMeshAgent>();
    agent->Radius = 0.35f;
    agent->Height = 1.8f;
    // The rifle is the gunman's child. FinishConstruction is called on the parent alone, after the
    // motor has been given its weapon list.
    Object* rifle = World.CreateObjectUnderConstruction("Rifle", &o->GetTransform());
    rifle->GetTransform().SetLocalPosition({0.22f, 1.35f, 0.35f});
    auto* gun = rifle->AddComponent<kit::Gun>();
    auto* motor = o->AddComponent<kit::CharacterMotor>();
    // A single entry makes the rifle weapon slot 1, since slot i is Weapons[i - 1].
    motor->Weapons = {gun};
    o->AddComponent<kit::CharacterHealth>()->IsAI = true;
    auto* ai = o->AddComponent<AIController>();
    World.FinishConstruction(o);
    return ai;
}

kit::Cover* ArmedScene::AddCover(const Vector3& center, const Vector3& size, float yaw) {
    Object* o = World.CreateObjectUnderConstruction("Cover", nullptr);
    o->SetLayer(Layer("Cover"));
    // center.y is ignored. A box 1.2 high gets its centre at 0.6, which puts its underside at
    // height 0.
    o->GetTransform().SetPosition({center.x, size.y * 0.5f, center.z});
    o->GetTransform().SetRotation(Quaternion::Euler(0, yaw, 0));
    o->AddComponent<engine::BoxCollider>()->Size = size;
    auto* cover = o->AddComponent<kit::Cover>();
    World.FinishConstruction(o);
    return cover;
}

void ArmedScene::Settle() {
    kit::CharacterRegistry::FirstRefresh(World);
    Physics->SyncTransforms();
}

}  // namespace game::test
