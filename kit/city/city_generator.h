#pragma once
// The "City" scene generator: turns a layout into static boxes with colliders and renderers,
// navigation areas ("Ped" on sidewalks, "Road" on the asphalt), covers, loose props, invisible
// edge walls ("Edge/Wall 0".."Wall 3", colliders only, on the "Boundary" layer) and named anchors
// that scene content places things at ("Spawn 3", "Rooftop 7", "Arena 0").
//
// Scene file:  "generators": [{"type": "City", "blocksX": 3, "blocksZ": 3, "blockSize": 40,
//                "roadWidth": 10, "sidewalkWidth": 3, "minHeight": 8, "maxHeight": 30,
//                "arenas": 2, "seed": 1}]

#include "engine/core/world.h"
#include "kit/city/city_layout.h"

namespace engine {
class ContentLoader;
}

namespace kit {

/// Layer numbers the generator puts its pieces on (-1 keeps the default layer).
struct CityLayers {
    int Ground = -1, Building = -1, Cover = -1, Prop = -1;
    /// The edge walls' layer: one that stops every body but is no walkable layer of the navigation
    /// mesh and no layer the hero crawls or sticks to.
    int Boundary = -1;
};

/// Builds the city's objects under construction below root.
void BuildCity(engine::World& world, const CityLayout& layout, engine::Transform* root, const CityLayers& layers);

/// Adds the "City" generator to a content loader (layers by their content names).
void RegisterCityGenerator(engine::ContentLoader& loader);

}  // namespace kit
