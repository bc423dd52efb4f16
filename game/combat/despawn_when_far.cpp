#include "game/combat/despawn_when_far.h"

#include "engine/core/world.h"
#include "kit/city/population_controller.h"

namespace game {

void DespawnWhenFar::Describe(engine::FieldVisitor& v) {
    v.Field("clearDistance", clearDistance);
    v.Field("myRoot", myRoot);
    v.Field("myBodyLods", myBodyLods);
    v.Field("human", human);
    v.Field("vehicle", vehicle);
}

void DespawnWhenFar::DescribeMethods(engine::MethodTable& t) { t.Add("OnDeath", &DespawnWhenFar::OnDeath); }

engine::Object* DespawnWhenFar::Root() const {
    engine::Object* root = myRoot.Get();
    return root ? root : GetObject();
}

void DespawnWhenFar::Update() {
    // Held from the last frame: looking the controller up is a search of the world's state.
    kit::PopulationController* population = m_Population.Get();
    if (!population) {
        population = kit::PopulationController::Instance(GetWorld());
        if (!population) return;
        m_Population = population;
    }
    engine::Transform* player = population->Player();
    if (!player) return;

    if (!isVisible) {
        for (const auto& lod : myBodyLods) {
            const engine::Renderable* r = lod.Get();
            if (r && r->IsVisible()) {
                isVisible = true;
                break;
            }
        }
    }

    // Nothing has been judged visible or not before the first frame's drawing pass.
    if (!m_Judged) {
        m_Judged = true;
        return;
    }

    if (isVisible || DeathCalled) return;
    const float distanceSq = (GetTransform().Position() - player->Position()).SqrMagnitude();
    if (clearDistance < 0 || distanceSq > clearDistance * clearDistance) {
        DeathCalled = true;
        CountOff(*population);
        GetWorld().Destroy(Root());
    }
}

void DespawnWhenFar::OnDeath() {
    DeathCalled = true;
    if (kit::PopulationController* population = kit::PopulationController::Instance(GetWorld())) CountOff(*population);
}

void DespawnWhenFar::CountOff(kit::PopulationController& population) {
    // The controller takes each spawned object off its own count once, whatever kind it spawned it
    // as; objects it never spawned are not on any count. So human and vehicle cannot make the
    // counts drift from the live objects, and a repeat does nothing.
    population.CountOff(*Root());
}

}  // namespace game
