#pragma once
// The generated city's plan, kept on the generator's root object so that whoever needs the lanes,
// roofs or arenas at run time (traffic, spawners, tools) reads them instead of searching the scene.

#include "engine/core/object.h"
#include "kit/city/city_layout.h"

namespace engine {
class World;
}

namespace kit {

class CityMap : public engine::Component {
    TETHER_COMPONENT(CityMap)
public:
    CityLayout Layout;
    /// The first city map of the loaded scenes, or null.
    static CityMap* Find(engine::World& world);
};

}  // namespace kit
