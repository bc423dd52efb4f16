#pragma once
// An advert trigger for the second network alone: each time its panel is enabled it asks that
// network's wrapper to show its interstitial, whatever the switches and readiness say.

#include "engine/core/object.h"

namespace game {

class ZantraAdsCaller : public engine::Component {
    TETHER_COMPONENT(ZantraAdsCaller)
public:
    void OnEnable() override;
};

}  // namespace game
