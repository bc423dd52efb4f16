#pragma once
// The hero's input handling: reads the input layer and drives the hero's motor. Its presence
// marks the hero's object.

#include "engine/core/object.h"

namespace kit {

class PlayerController : public engine::Component {
    TETHER_COMPONENT(PlayerController)
public:
    void Update() override;
};

}  // namespace kit
