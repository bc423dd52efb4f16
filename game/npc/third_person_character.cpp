/*
 * Adds the two crouch switches to the field description, after those the base locomotion
 * describes.
 */
#include "game/npc/third_person_character.h"

namespace game {

void ThirdPersonCharacter::Describe(engine::FieldVisitor& v) {
    GroundLocomotion::Describe(v);
    v.Field("UseScaleCapsuleForCrouch", UseScaleCapsuleForCrouch);
    v.Field("UsePreventStandingInLowHead", UsePreventStandingInLowHead);
}

}  // namespace game
