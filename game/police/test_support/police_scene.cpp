/*
 * Builds the worlds that the police and wanted-level tests run in. AddStarsManager makes a wanted
 * level alone, while PoliceScene puts a hero, a population controller, a wanted level, a spawner
 * and a template unit together. The spawner has no kinds and the level is 0 at first, so nobody
 * comes until a test calls SetKinds and SetStars.
 */
#include "game/police/test_support/police_scene.h"

#include <string>

#include "engine/navigation/nav_mesh_agent.h"
#include "game/police/police_death.h"
#include "game/police/police_setup.h"
#include "game/police/wanted_star_caller.h"
#include "kit/character/character_health.h"

namespace game::test {

using engine::Object;
using engine::Vector3;

StarsManager* AddStarsManager(engine::World& world, int icons, std::vector<engine::Image*>* out) {
    Object* o = world.CreateObjectUnderConstruction("Wanted", nullptr);
    auto* stars = o->AddComponent<StarsManager>();
    for (int i = 0; i < icons; ++i) {
        Object* icon = world.CreateObjectUnderConstruction("Star " + std::to_string(i + 1), &o->GetTransform());
        auto* image = icon->AddComponent<engine::Image>();
        image->Fill = engine::FillMethod::Horizontal;
        stars->Stars.push_back(image);
        if (out) out->push_back(image);
    }
    // Finished only after the icons are in, because the manager takes the level's cap from the
    // size of Stars when it awakes.
    world.FinishConstruction(o);
    return stars;
}

PoliceScene::PoliceScene() {
    InstallPolice(World);
    Hero = AddHero({10, 0, 0});
    Object* city = World.CreateObjectUnderConstruction("Population", nullptr);
    Population = city->AddComponent<kit::PopulationController>();
    Population->SetPlayer(&Hero->GetTransform());
    World.FinishConstruction(city);
    Stars = AddStarsManager(World, 5, &Icons);
    // Round the middle of the sidewalk, near enough to reach it from anywhere in range.
    Object* spawner = World.CreateObjectUnderConstruction("Police Spawner", nullptr);
    spawner->GetTransform().SetPosition({-10, 0, 0});
    Spawner = spawner->AddComponent<CreatePoliceAI>();
    Spawner->HumanInstantiateRange = 8;
    // The spawner stands 20 m from the hero, so the default clearance of 25 m would refuse the
    // ground right around it.
    Spawner->HeroClearance = 0;
    World.FinishConstruction(spawner);
    Template = AddPoliceTemplate();
    Settle();
    Frame();  // everything started
}

Object* PoliceScene::AddPoliceTemplate(const char* name) {
    Object* o = World.CreateObjectUnderConstruction(name, nullptr);
    o->SetLayer(Layer("Police"));
    AddCharacterBody(*o, 75, 0.35f);
    auto* agent = o->AddComponent<engine::NavMeshAgent>();
    agent->Radius = 0.35f;
    agent->Height = 1.8f;
    Object* pistol = World.CreateObjectUnderConstruction("Pistol", &o->GetTransform());
    pistol->GetTransform().SetLocalPosition({0.22f, 1.35f, 0.35f});
    auto* gun = pistol->AddComponent<kit::Gun>();
    o->AddComponent<kit::CharacterMotor>()->Weapons = {gun};
    o->AddComponent<kit::CharacterHealth>()->IsAI = false;
    o->AddComponent<AIController>();
    o->AddComponent<PoliceDeath>();
    // The spawner tests expect one such unit's death to raise the level by one whole star, from 1
    // to 2.
    o->AddComponent<WantedStarCaller>()->StarValue = 100;
    // As a template the unit is left out of FindObjectsOfType, so searches for PoliceDeath meet
    // clones only.
    World.MakeTemplate(o);
    World.FinishConstruction(o);
    return o;
}

// Replaces the whole row. The kinds share one template and differ only in their cap, so a kind's
// number is its position in caps.
void PoliceScene::SetKinds(const std::vector<int>& caps) {
    Spawner->polices.clear();
    for (int cap : caps) Spawner->polices.push_back({Template, cap});
}

void PoliceScene::SetStars(float stars) {
    // The level is written directly, then CallWanted(0) clamps it to the row and loads the pause.
    // The pause has to be lengthened before that call, which copies it into the running countdown;
    // at a million seconds no star falls during a test.
    Stars->StarValue = stars;
    Stars->DelayStarsGoAway = 1e6f;
    Stars->CallWanted(0);
}

}  // namespace game::test
