/*
 * Loads the scene one build index after the active one.
 */
#include "game/menus/splash.h"

#include "engine/core/world.h"

namespace game {

void Splash::LoadMainMenu() { GetWorld().LoadScene(GetWorld().ActiveSceneBuildIndex() + 1); }

}  // namespace game
