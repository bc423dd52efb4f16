/*
 * Steps a fighter's hits. GetInputHit or GenerateHit stores a choice in Hit_; Fight moves it into
 * hit, starts the animation and arms the collider, and later calls of Fight end the hit when its
 * state has played far enough. The cooldown is a separate clock: CanHit falls at the start and
 * comes back through AllowHit. A new hit needs both clocks to be done, and a choice must be stored
 * before the Fight call that is to use it.
 */
#include "game/combat/player_fighting_mech.h"

#include "engine/input/input_module.h"
#include "engine/log/log.h"
#include "engine/physics/collider.h"
#include "game/combat/hit_cap.h"

namespace game {

void PlayerFightingMech::Describe(engine::FieldVisitor& v) {
    v.Field("PlayerAnimator", PlayerAnimator);
    v.Field("FightingTrigger", FightingTrigger);
    v.Field("HitNumber", HitNumber);
    v.Field("FightingLayer", FightingLayer);
    v.Field("HitDelay", HitDelay);
    v.Field("HitValues", HitValues);
    v.Field("EnergyBall", EnergyBall);
    v.Field("ElectricShock", ElectricShock);
}

void PlayerFightingMech::DescribeMethods(engine::MethodTable& t) {
    // Fight schedules AllowHit by this name, so the two strings must stay equal; otherwise the
    // cooldown would not end.
    t.Add("AllowHit", &PlayerFightingMech::AllowHit);
}

void PlayerFightingMech::Start() {
    // The pending hit is left alone: a fighter that strikes before choosing starts hit 0.
    hit = -1;
    CanHit = true;
    CanFireBall = true;
    if (!PlayerAnimator) PlayerAnimator = GetComponent<engine::Animator>();
}

bool PlayerFightingMech::GetInputHit() {
    auto* input = GetWorld().GetSystem<engine::InputModule>();
    if (!input) return false;
    const bool punch = input->GetButtonDown("Punch");
    const bool kick = input->GetButtonDown("kick");
    if (punch) {
        // The upper bound is exclusive: this gives 0 or 1.
        Hit_ = GetWorld().Random().Range(0, 2);
        return true;
    }
    if (kick) {
        Hit_ = 2;
        return true;
    }
    return false;
}

void PlayerFightingMech::GenerateHit() {
    // An empty table has nothing to choose: the next start only spends the cooldown.
    if (HitValues.empty()) {
        Hit_ = -1;
        return;
    }
    Hit_ = GetWorld().Random().Range(0, static_cast<int>(HitValues.size()));
}

void PlayerFightingMech::GenerateHit(const std::vector<int>& OverridenHits) {
    if (OverridenHits.empty()) {
        Hit_ = -1;
        return;
    }
    // The numbers are not compared with the table here; Fight does that when the hit starts.
    Hit_ = OverridenHits[static_cast<std::size_t>(GetWorld().Random().Range(0, static_cast<int>(OverridenHits.size())))];
}

void PlayerFightingMech::Fight(bool Hit) {
    if (hit >= 0) {
        if (hit >= static_cast<int>(HitValues.size())) return;
        hitInfo& running = HitValues[static_cast<std::size_t>(hit)];
        engine::Animator* animator = PlayerAnimator.Get();
        if (!animator) return;
        const engine::AnimatorStateInfo state = animator->GetCurrentAnimatorStateInfo(FightingLayer);
        // During a cross-fade the old state is still the current one, so the name test keeps the
        // hit running until HitState takes over. The comparison is strict: exactly 0.74 goes on.
        if (!state.IsName(running.HitState) || !(state.NormalizedTime > kHitEndTime)) return;
        if (engine::Collider* c = running.AssociatedCollider.Get()) c->SetEnabled(false);
        animator->SetInteger(HitNumber, -1);
        hit = -1;
        CanFireBall = true;
        if (engine::Object* shock = ElectricShock.Get()) shock->SetActive(true);
        return;
    }

    // A refused request is not queued, but the choice in Hit_ stays for a later start.
    if (!CanHit || !Hit) return;

    // The cooldown runs from the start request, whether or not a hit was chosen.
    hit = Hit_;
    Hit_ = -1;
    CanHit = false;
    Invoke("AllowHit", HitDelay);

    if (hit < 0) return;
    if (hit >= static_cast<int>(HitValues.size())) {
        // A number outside the table would leave the fighter stuck in a hit that never ends.
        engine::Log().warn("PlayerFightingMech on '{}': hit {} is not in its table of {}", GetObject()->Name(), hit,
                           HitValues.size());
        hit = -1;
        return;
    }

    hitInfo& entry = HitValues[static_cast<std::size_t>(hit)];
    if (engine::Animator* animator = PlayerAnimator.Get()) animator->CrossFade(entry.HitState, entry.TransDuration);
    engine::Collider* collider = entry.AssociatedCollider.Get();
    if (collider) collider->SetEnabled(true);
    if (!entry.AssociatedHitCap) {
        HitCap* cap = collider ? collider->GetComponent<HitCap>() : nullptr;
        // Without a HitCap the collider stays armed; just the kind of the blow is not passed on.
        if (!cap) return;
        entry.AssociatedHitCap = cap;
    }
    entry.AssociatedHitCap->Reaction = entry.Hit;
}

void PlayerFightingMech::AllowHit() { CanHit = true; }

}  // namespace game
