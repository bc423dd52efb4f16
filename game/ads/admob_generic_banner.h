#pragma once
// A marker the first network's banner objects carry; it has no fields or behaviour.

#include "engine/core/object.h"

namespace game {

class AdmobGenericBanner : public engine::Component {
    TETHER_COMPONENT(AdmobGenericBanner)
};

}  // namespace game
