/*
 * Reads the stored settings afresh at each scene start and applies them.
 */
#include "game/menus/game_settings_system.h"

#include "game/menus/game_settings.h"

namespace game {

void GameSettingsSystem::OnSceneStarted(engine::World& world) { GameSettings::Load(world).Apply(world); }

}  // namespace game
