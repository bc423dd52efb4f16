#pragma once
// Stands in the first scene where the advert manager will go: with adverts off it lets the
// loading screen move on to the main menu at once.

#include "engine/core/object.h"

namespace game {

class AdvertsStandIn : public engine::Component {
    TETHER_COMPONENT(AdvertsStandIn)
public:
    void Start() override;
};

}  // namespace game
