#pragma once
// The gun shop's start-up: registers the shop and the coin display.

namespace game {

void InstallShop();

}  // namespace game
