/*
 * Connects the armed enemy to the engine and the kit. InstallEnemyAI registers the component
 * types, then sets the hooks through which the kit finds a character's controller and passes on
 * hits, and last adds two report sections. The section builders keep nothing between calls: they
 * walk the world's controllers and display managers and return fresh JSON. The sections are added
 * only if the world already has a ReportSystem, so that system has to exist before the call.
 */
#include "game/enemy_ai/enemy_ai_setup.h"

#include <nlohmann/json.hpp>

#include "engine/core/report.h"
#include "engine/core/world.h"
#include "engine/navigation/nav_mesh_agent.h"
#include "game/enemy_ai/ai_controller.h"
#include "game/enemy_ai/enemy_display_manager.h"
#include "kit/character/character_health.h"
#include "kit/character/character_motor.h"
#include "kit/character/gun.h"
#include "kit/character/kit_hooks.h"

namespace game {

namespace {

// A missing object becomes JSON null, so its key still appears in the entry.
engine::Json PathOr(engine::Object* o) { return o ? engine::Json(o->Path()) : engine::Json(); }

engine::Json ArmedEnemies(engine::World& world) {
    engine::Json out = engine::Json::array();
    for (AIController* ai : world.FindObjectsOfType<AIController>(true)) {
        engine::Object* o = ai->GetObject();
        engine::Json states = engine::Json::array();
        for (AIState s : ai->StateHistory()) states.push_back(AIStateName(s));
        auto* health = o->GetComponent<kit::CharacterHealth>();
        auto* motor = o->GetComponent<kit::CharacterMotor>();
        kit::Gun* gun = motor ? motor->ActiveGun() : nullptr;
        // With no active gun the loop runs to its end, so the last filled weapon slot supplies the
        // shot count: slots {empty, A, B} give B.
        if (!gun && motor)
            for (const auto& g : motor->Weapons)
                if (g) gun = g.Get();
        const engine::Vector3 p = o->GetTransform().Position();
        const engine::Vector3 target = ai->Situation().TargetPosition;
        auto* agent = o->GetComponent<engine::NavMeshAgent>();
        engine::Json agentJson;
        // agentJson stays null unless the agent is active, so path and speed are not asked of a
        // disabled one.
        if (agent && agent->IsActiveAndEnabled()) {
            const engine::Vector3 d = agent->destination();
            agentJson = {{"destination", {d.x, d.y, d.z}}, {"hasPath", agent->hasPath()},
                         {"pathPending", agent->pathPending()}, {"speed", agent->velocity().Magnitude()},
                         {"onNavMesh", agent->isOnNavMesh()}, {"remaining", agent->remainingDistance()}};
        }
        // Missing parts get fallback values: no motor reads as not alive, no health component as 0
        // health, no gun as 0 shots. A health of 0 alone therefore does not prove a death.
        out.push_back({{"path", o->Path()},
                       {"state", AIStateName(ai->State())},
                       {"states", states},
                       {"aware", ai->IsAware()},
                       {"alive", motor && motor->IsAlive()},
                       {"health", health ? health->Health() : 0.0f},
                       {"position", {p.x, p.y, p.z}},
                       {"target", {target.x, target.y, target.z}},
                       {"agent", agentJson},
                       {"cover", PathOr(motor && motor->CurrentCover() ? motor->CurrentCover()->GetObject() : nullptr)},
                       {"burstCount", ai->Situation().BurstCount},
                       {"shots", gun ? gun->ShotsFired() : 0},
                       {"killedBy", PathOr(health ? health->KilledBy() : nullptr)}});
    }
    return out;
}

engine::Json Markers(engine::World& world) {
    engine::Json bars = engine::Json::array();
    engine::Json arrows = engine::Json::array();
    for (EnemyDisplayManager* m : world.FindObjectsOfType<EnemyDisplayManager>()) {
        for (const auto& [id, mark] : m->Bars())
            if (engine::Object* c = mark.Character.Get()) bars.push_back(c->Path());
        // Each handle is read again because a character may be gone since its mark was placed;
        // such a mark is left out. The x and y written are screen pixels, as Place stored them.
        for (const auto& [id, mark] : m->Arrows())
            if (engine::Object* c = mark.Character.Get())
                arrows.push_back({{"path", c->Path()}, {"x", mark.X}, {"y", mark.Y}, {"angle", mark.Angle}});
    }
    return engine::Json{{"bars", bars}, {"arrows", arrows}};
}

}  // namespace

void InstallEnemyAI(engine::World& world) {
    auto& registry = engine::ComponentRegistry::Instance();
    registry.Register<AIController>();
    registry.Register<EnemyDisplayManager>();

    // The component registry is reached without the world, but the hooks belong to this world, so
    // another world needs its own call.
    kit::Hooks& hooks = kit::Hooks::Of(world);
    hooks.FindAI = [](engine::Object& o) -> engine::Component* { return o.GetComponent<AIController>(); };
    // Guns reporting by direct calls send no "OnHit": the kit tells us of the hit instead.
    hooks.CharacterHit = [](engine::Object& struck) {
        if (auto* ai = struck.GetComponent<AIController>()) ai->OnHit();
    };

    if (auto* report = world.GetSystem<engine::ReportSystem>()) {
        report->Add("armedEnemies", ArmedEnemies);
        report->Add("markers", Markers);
    }
}

}  // namespace game
