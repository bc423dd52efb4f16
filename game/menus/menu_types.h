#pragma once
// Records shared by the menus.

#include "engine/core/object.h"
#include "engine/ui/ui_components.h"

namespace game {

/// One level button of the level selection, found from its object when the panel opens.
struct Level {
    engine::Handle<engine::Object> Lock;
    engine::Handle<engine::Object> LevelText;
    engine::Handle<engine::Button> LevelButton;
};

}  // namespace game
