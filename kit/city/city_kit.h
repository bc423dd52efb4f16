#pragma once
// The city kit's components, made known to content by name.

namespace kit {

/// Registers PopulationController, TrafficCar and CityWalker (once at start-up; repeating is harmless).
void RegisterCityComponents();

}  // namespace kit
