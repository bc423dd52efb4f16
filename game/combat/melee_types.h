#pragma once
// Records shared by the melee code: the kind of a blow, one entry of a fighter's hit table and
// the damage one contact deals.

#include <cstdint>
#include <string>

#include "engine/core/object.h"
#include "engine/physics/collider.h"

namespace game {

class HitCap;

/// Kind of a blow; the victim's reaction controller picks its reaction by it.
enum class HitType : std::int32_t {
    None = 0,
    RightJab = 1,
    LeftJab = 2,
    RightKick = 3,
    LeftKick = 4,
    FireBall = 5,
    ElectricShock = 6,
};

/// One entry of a fighter's hit table (set in content).
struct hitInfo {
    /// Handed to the capsule when this hit starts.
    HitType Hit = HitType::None;
    /// Animation state of the hit; it must sit on the fighter's FightingLayer.
    std::string HitState;
    /// Cross-fade into HitState [fraction of that state's length].
    float TransDuration = 0.1f;
    /// The fist's or foot's trigger collider; enabled only while this hit runs.
    engine::Handle<engine::Collider> AssociatedCollider;
    /// The capsule on that collider's object; found and kept at the first start when left empty.
    engine::Handle<HitCap> AssociatedHitCap;

    void Describe(engine::FieldVisitor& v);
};

/// The damage one melee contact deals.
struct HitPacket {
    /// Health points taken from the victim.
    std::int32_t Damage = 0;

    HitPacket() = default;
    explicit HitPacket(std::int32_t damage) : Damage(damage) {}

    void Describe(engine::FieldVisitor& v) { v.Field("Damage", Damage); }
};

}  // namespace game
