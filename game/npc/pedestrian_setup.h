#pragma once
// Registers the ordinary pedestrian's components so content can name them.

namespace game {

void InstallPedestrians();

}  // namespace game
