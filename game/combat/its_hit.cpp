#include "game/combat/its_hit.h"

#include "engine/log/log.h"

namespace game {

void Its_Hit::OnValidate() {
    if (!parentHealth) throw engine::FieldError("\"parentHealth\" must name the Health that takes this part's damage");
}

void Its_Hit::OnHit(float Damage) {
    if (game::Health* health = parentHealth.Get()) {
        health->ApplyDamage(Damage);
        return;
    }
    // A part of an object already destroyed this frame has nothing left to damage.
    if (parentHealth.IsDestroyed()) return;
    engine::Log().warn("Its_Hit on '{}' has no parentHealth; the damage is lost", GetObject()->Name());
}

}  // namespace game
