/*
 * Makes the shop and coin display types known to the engine's shared component registry.
 */
#include "game/menus/shop_setup.h"

#include "engine/core/world.h"
#include "game/menus/shop.h"
#include "game/menus/update_total_coins.h"

namespace game {

void InstallShop() {
    auto& registry = engine::ComponentRegistry::Instance();
    registry.Register<Shop>();
    registry.Register<UpdateTotalCoins>();
}

}  // namespace game
