#pragma once
// An advert trigger on a panel: each time the panel is enabled it asks the advert manager for an
// interstitial.

#include "engine/core/object.h"

namespace game {

class AdsCaller : public engine::Component {
    TETHER_COMPONENT(AdsCaller)
public:
    void OnEnable() override;
};

}  // namespace game
