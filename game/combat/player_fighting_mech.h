#pragma once
// The melee engine of the hero and of every street fighter: a table of hits, each playing an
// animation state and arming one fist or foot capsule. It has no frame routine of its own: its
// owner calls Fight every frame (the hero's player controller through the melee hook, the
// fighters' AIs from their Update), because Fight is also what ends the running hit.

#include <cstdint>
#include <string>
#include <vector>

#include "engine/animation/animator.h"
#include "engine/core/object.h"
#include "game/combat/melee_types.h"

namespace game {

class PlayerFightingMech : public engine::Component {
    TETHER_COMPONENT(PlayerFightingMech)
public:
    /// Normalized time of the hit state past which the hit is over.
    static constexpr float kHitEndTime = 0.74f;

    /// The fighter's animator; the one on this object when left empty.
    engine::Handle<engine::Animator> PlayerAnimator;
    /// Kept for content; nothing reads it.
    std::string FightingTrigger;
    /// Integer animator parameter set to -1 when a hit ends.
    std::string HitNumber = "HitNumber";
    /// Animator layer on which the end of a hit is watched.
    std::int32_t FightingLayer = 1;
    /// Cooldown: least scaled time from one hit's start to the next one's [s].
    float HitDelay = 0.5f;
    /// The hit table; hits are numbered by position from 0.
    std::vector<hitInfo> HitValues;
    /// Kept for content; nothing reads it.
    engine::Handle<engine::Object> EnergyBall;
    /// Optional; made active each time a hit ends.
    engine::Handle<engine::Object> ElectricShock;

    /// Number of the hit in progress; -1 when none runs.
    std::int32_t hit = -1;

    void Describe(engine::FieldVisitor& v) override;
    static void DescribeMethods(engine::MethodTable& t);
    void Start() override;

    /// Reads the "Punch" and "kick" buttons: a punch picks hit 0 or 1, a kick hit 2 (a punch wins
    /// when both went down). True when one of them went down this frame.
    bool GetInputHit();
    /// Pending hit = a uniformly random entry of the table.
    void GenerateHit();
    /// Pending hit = a uniformly random element of OverridenHits.
    void GenerateHit(const std::vector<int>& OverridenHits);
    /// One step of the hit machine; Hit asks for a new hit. Call it every frame.
    void Fight(bool Hit);
    /// Ends the cooldown (scheduled by name "AllowHit" when a hit starts).
    void AllowHit();

    /// The number the next start will use; -1 right after a start.
    std::int32_t PendingHit() const { return Hit_; }
    /// Whether the cooldown allows a new hit.
    bool HitAllowed() const { return CanHit; }
    bool FireBallReady() const { return CanFireBall; }

private:
    engine::Handle<engine::Object> EnergyBall_instance;
    bool CanFireBall = true;
    std::int32_t Hit_ = 0;
    bool CanHit = true;
};

}  // namespace game
