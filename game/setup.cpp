#include "game/setup.h"

#include "engine/content/content_loader.h"
#include "engine/core/world.h"

namespace game {

void Install(engine::World& /*world*/, engine::ContentLoader& /*content*/) {}

}  // namespace game
