/*
 * Plugs the police code into a world: component types go to the engine-wide registry, and two
 * section builders go to the world's report system if it has one. The builders search the world
 * afresh on each call and keep nothing, so units and managers may come and go between reports.
 */
#include "game/police/police_setup.h"

#include <nlohmann/json.hpp>

#include "engine/core/report.h"
#include "engine/core/world.h"
#include "game/combat/health_manager.h"
#include "game/enemy_ai/ai_controller.h"
#include "game/npc/ai_character_control_non_ped_fighter.h"
#include "game/police/create_police_ai.h"
#include "game/police/police_death.h"
#include "game/police/stars_manager.h"
#include "game/police/wanted_star_caller.h"
#include "kit/character/character_motor.h"

namespace game {

namespace {

engine::Json Wanted(engine::World& world) {
    // Read without the getter, so a report of a scene without wanted level logs nothing.
    StarsManager* stars = world.FindObjectOfType<StarsManager>();
    // A null section stands for "no wanted level in this scene", as distinct from a level of 0.
    if (!stars) return engine::Json();
    engine::Json fills = engine::Json::array();
    // A missing icon adds a null instead of being skipped, so position i in the list remains star
    // i.
    for (const auto& icon : stars->Stars) fills.push_back(icon ? engine::Json(icon->FillAmount) : engine::Json());
    engine::Json out{{"stars", stars->StarValue}, {"fullStars", stars->FullStars()}, {"fills", fills}};
    // The key is left out altogether when the scene has no spawner.
    if (auto* spawner = world.FindObjectOfType<CreatePoliceAI>()) out["siren"] = spawner->SirenOn();
    return out;
}

engine::Json Units(engine::World& world) {
    engine::Json out = engine::Json::array();
    auto* spawner = world.FindObjectOfType<CreatePoliceAI>();
    for (PoliceDeath* unit : world.FindObjectsOfType<PoliceDeath>()) {
        engine::Object* o = unit->GetObject();
        auto* ai = o->GetComponent<AIController>();
        auto* fighter = o->GetComponent<AICharacterControl_NonPedFighter>();
        auto* motor = o->GetComponent<kit::CharacterMotor>();
        auto* melee = o->GetComponent<HealthManager>();
        // A unit is either armed, with an AIController, or a melee fighter, so awareness and life
        // are read from whichever component it carries; with neither a motor nor a HealthManager
        // it reads as not alive. A kind of -1 means no spawner, or a unit the spawner did not
        // make.
        out.push_back({{"path", o->Path()},
                       {"kind", spawner ? spawner->KindOf(*o) : -1},
                       {"armed", ai != nullptr},
                       {"aware", (ai && ai->IsAware()) || (fighter && fighter->Seen())},
                       {"alive", (motor && motor->IsAlive()) || (melee && !melee->CallDead())}});
    }
    return out;
}

}  // namespace

void InstallPolice(engine::World& world) {
    auto& registry = engine::ComponentRegistry::Instance();
    registry.Register<StarsManager>();
    registry.Register<WantedStarCaller>();
    registry.Register<CreatePoliceAI>();
    registry.Register<PoliceDeath>();
    if (auto* report = world.GetSystem<engine::ReportSystem>()) {
        report->Add("wanted", Wanted);
        report->Add("police", Units);
    }
}

}  // namespace game
