#pragma once
// The melee code's start-up: registers its components with the component registry and installs
// the kit's melee hook (the hero's hit step, first in his player controller's frame).

namespace game {

void InstallMelee();

}  // namespace game
