#pragma once
// Applies the player's settings to every scene as it starts.

#include "engine/core/world.h"

namespace game {

class GameSettingsSystem final : public engine::WorldSystem {
public:
    void OnSceneStarted(engine::World& world) override;
};

}  // namespace game
