// The state machine: whether the current plan still holds, the next state, and entering it.
#include "engine/math/vector.h"
#include "game/enemy_ai/ai_controller.h"

namespace game {

using engine::Vector3;

// A false answer only says that the plan needs rethinking. calcState picks the successor and may
// well return the same state.
bool AIController::isStateStillValid(AIState state, float time, const AISituation& previous,
                                     const AISituation& next) const {
    // Strictly more than 4: a move of exactly 4 leaves the plan standing.
    const bool changed = Vector3::Distance(previous.EnemyPosition, next.EnemyPosition) > 4.0f ||
                         previous.IsEnemyInCover != next.IsEnemyInCover;
    const bool usesCovers =
        next.IsRetreating ? Behaviour.IsRetreatingUsingCovers : Behaviour.IsApproachingUsingCovers;
    // A retreating character may keep a spot from which the enemy cannot be seen.
    const bool useful = next.CanSeeFromTargetPosition || next.IsRetreating;
    const AICoverBurstSettings& b = Bursts();

    switch (state) {
        case AIState::takeCover:
            // The trip has no time limit; it ends on arrival, when both covers are the same.
            return !changed && usesCovers && next.IsTargetCoverGood && useful &&
                   next.CurrentCover.Get() != next.TargetCover.Get();
        case AIState::fireInCover:
            return !changed && usesCovers && time <= b.TotalPeekDuration() && next.IsTargetCoverGood && useful;
        case AIState::hideInCover:
            return !changed && usesCovers && time <= b.Wait && next.IsTargetCoverGood && useful;
        case AIState::reloadInCover: return !next.IsGunReady;
        case AIState::approach:
            return !next.IsRetreating && next.CanSeeFromTargetPosition &&
                   (!Behaviour.IsFightingUsingCovers || !Behaviour.IsApproachingUsingCovers);
        case AIState::retreat: return next.IsRetreating && Behaviour.IsRetreatingUsingCovers;
        case AIState::none: return false;
    }
    return false;
}

// Decides in order of priority: retreat or approach in the open, then reaching a proper cover,
// then reloading, then the hide and peek cycle.
AIState AIController::calcState(const AISituation& s, AIState current, float time) const {
    const float maxApproach = CharacterDistances.MaxApproach;
    // Applies only when not fighting from covers; a cover already held for a while counts as near
    // at any distance.
    const bool near = !Behaviour.IsFightingUsingCovers &&
                      ((s.CurrentCover && !s.IsNewCover) ||
                       Vector3::Distance(s.TargetPosition, s.EnemyPosition) < maxApproach ||
                       Vector3::Distance(s.CurrentPosition, s.EnemyPosition) < maxApproach);
    if (s.IsRetreating) {
        if (!Behaviour.IsRetreatingUsingCovers) return AIState::retreat;
    } else if (near || !Behaviour.IsApproachingUsingCovers) {
        return AIState::approach;
    }

    const AICoverBurstSettings& b = Bursts();
    if (!s.CurrentCover || s.CurrentCover.Get() != s.TargetCover.Get()) return AIState::takeCover;
    // When retreating, a poor or blind cover is still kept once reached.
    if (!s.IsRetreating && !(s.IsTargetCoverGood && s.CanSeeFromTargetPosition)) return AIState::takeCover;
    // Checked before the timers, so a low clip interrupts even an unfinished peek.
    if (!s.IsGunReady) return AIState::reloadInCover;
    if (current == AIState::fireInCover) {
        if (time <= b.TotalPeekDuration()) return AIState::fireInCover;
        // BurstCount already includes the peek now ending. With Count at 4, the fourth peek gives
        // 4 < 4, which is false, and a new cover is sought.
        return s.BurstCount < b.Count ? AIState::hideInCover : AIState::takeCover;
    }
    if (current == AIState::hideInCover && time > b.Wait)
        return s.BurstCount < b.Count ? AIState::fireInCover : AIState::takeCover;
    // Also the entry to the cycle: a character who has just arrived hides before the first peek.
    return AIState::hideInCover;
}

// The situation is stored first because the burst count is then adjusted on the stored copy.
// Hiding and reloading leave the count alone, so peeks add up over the cycle.
void AIController::setState(AIState value, const AISituation& situation) {
    _situation = situation;
    if (value != AIState::reloadInCover) {
        // Time spent reloading counts towards the state entered after it.
        if (_state != AIState::reloadInCover) _stateTime = 0;
        // Only a real change into peeking counts; re-entering it restarts the clock but not the
        // count.
        if (value == AIState::fireInCover && _state != AIState::fireInCover)
            _situation.BurstCount += 1;
        else if (value == AIState::takeCover || value == AIState::approach || value == AIState::retreat)
            _situation.BurstCount = 0;
    }
    // Assigned after the checks above, which need the state being left.
    _state = value;
    _walkingBurstWait = 0;
}

}  // namespace game
