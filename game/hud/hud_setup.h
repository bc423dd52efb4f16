#pragma once

namespace game {

/// Registers the level HUD's components.
void InstallHud();

}  // namespace game
