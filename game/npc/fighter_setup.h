#pragma once
// The street fighters' start-up: registers their components so content can name them.

namespace game {

void InstallFighters();

}  // namespace game
