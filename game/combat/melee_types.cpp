/*
 * Hands the fields of a hit table entry to the engine's field visitor, each under its member's own
 * name.
 */
#include "game/combat/melee_types.h"

#include "engine/physics/collider.h"
#include "game/combat/hit_cap.h"

namespace game {

void hitInfo::Describe(engine::FieldVisitor& v) {
    v.Field("Hit", Hit);
    v.Field("HitState", HitState);
    v.Field("TransDuration", TransDuration);
    v.Field("AssociatedCollider", AssociatedCollider);
    v.Field("AssociatedHitCap", AssociatedHitCap);
}

}  // namespace game
