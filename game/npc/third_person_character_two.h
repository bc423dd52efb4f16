#pragma once
// A street fighter's body: the shared ground locomotion (see GroundLocomotion) with footsteps on by
// default, both crouch steps always run, and the fighting stance shown while its owner (one of the
// fighter AIs) is engaged with an enemy.
//
// The object must carry a Rigidbody, a CapsuleCollider, an Animator and an AudioSource.

#include "game/npc/ground_locomotion.h"

namespace game {

class ThirdPersonCharacterTwo : public GroundLocomotion {
    TETHER_COMPONENT(ThirdPersonCharacterTwo)
public:
    ThirdPersonCharacterTwo() : GroundLocomotion(true) {}

    static void DescribeMethods(engine::MethodTable& t);

    /// Shows the fighting stance ("Engaged" on).
    void InRangeEnemy();
    /// Leaves the fighting stance ("Engaged" off).
    void OutOfEnemyRange();
};

}  // namespace game
