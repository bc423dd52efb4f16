#pragma once
// On a part of a destructible object (a car's body, doors, wheels): passes the damage of the
// bullets and projectiles that strike the part to the object's Health.

#include "engine/core/object.h"
#include "game/combat/health.h"

namespace game {

class Its_Hit : public engine::Component {
    TETHER_COMPONENT(Its_Hit)
public:
    /// The health that takes this part's damage (required).
    engine::Handle<game::Health> parentHealth;

    void Describe(engine::FieldVisitor& v) override { v.Field("parentHealth", parentHealth); }
    void OnValidate() override;

    /// Passes Damage [points] to parentHealth.ApplyDamage.
    void OnHit(float Damage);
};

}  // namespace game
