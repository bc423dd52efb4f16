#include "game/menus/adverts_stand_in.h"

#include "engine/core/world.h"
#include "game/menus/loader.h"

namespace game {

// What the advert manager says with adverts off: a tenth of a second more, then the main menu.
void AdvertsStandIn::Start() {
    if (Loader* loader = Loader::Instance(GetWorld())) loader->LoadIn(0.1f, 1);
}

}  // namespace game
