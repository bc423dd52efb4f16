#pragma once
// The pedestrians' body: the shared ground locomotion (see GroundLocomotion) with footsteps off by
// default. Crouch-capsule shaping and the low-headroom test are off unless switched on, so an
// ordinary pedestrian never crouches under an awning.
//
// The object must carry a Rigidbody, a CapsuleCollider, an Animator and an AudioSource.

#include "game/npc/ground_locomotion.h"

namespace game {

class ThirdPersonCharacter : public GroundLocomotion {
    TETHER_COMPONENT(ThirdPersonCharacter)
public:
    ThirdPersonCharacter() : GroundLocomotion(false) {}

    /// Run the crouch-capsule step in Move
    bool UseScaleCapsuleForCrouch = false;
    /// Run the headroom step in Move
    bool UsePreventStandingInLowHead = false;

    void Describe(engine::FieldVisitor& v) override;

protected:
    bool RunsCapsuleStep() const override { return UseScaleCapsuleForCrouch; }
    bool RunsHeadroomStep() const override { return UsePreventStandingInLowHead; }
};

}  // namespace game
