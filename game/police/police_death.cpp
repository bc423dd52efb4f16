/*
 * Leads both death messages of a police unit to one count-off on the population controller. In a
 * world without a controller a death changes nothing here.
 */
#include "game/police/police_death.h"

#include "engine/core/world.h"
#include "kit/city/population_controller.h"

namespace game {

void PoliceDeath::DescribeMethods(engine::MethodTable& t) {
    t.Add("OnDead", &PoliceDeath::OnDead);
    t.Add("OnDeath", &PoliceDeath::OnDeath);
}

void PoliceDeath::OnDead() { OnDeath(); }

void PoliceDeath::OnDeath() {
    if (kit::PopulationController* population = kit::PopulationController::Instance(GetWorld()))
        population->CountOff(*GetObject());
}

}  // namespace game
