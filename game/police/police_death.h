#pragma once
// On every police unit: its death takes it off the live-police count, so another may come. The
// count goes down once per unit whichever notices arrive ("OnDead" from the kit's health,
// "OnDeath" from a melee health, both, repeated); a unit that goes without a notice is counted
// off as it is destroyed.

#include "engine/core/object.h"

namespace game {

class PoliceDeath : public engine::Component {
    TETHER_COMPONENT(PoliceDeath)
public:
    static void DescribeMethods(engine::MethodTable& t);
    void OnDead();
    void OnDeath();
};

}  // namespace game
