/*
 * Registers the kit's three city components with the engine's component registry, taking the
 * presence of PopulationController as the sign that it has already been done.
 */
#include "kit/city/city_kit.h"

#include "kit/city/city_walker.h"
#include "kit/city/population_controller.h"
#include "kit/city/traffic_car.h"

namespace kit {

void RegisterCityComponents() {
    auto& registry = engine::ComponentRegistry::Instance();
    if (registry.Find(PopulationController::kTypeName)) return;
    registry.Register<PopulationController>();
    registry.Register<TrafficCar>();
    registry.Register<CityWalker>();
}

}  // namespace kit
