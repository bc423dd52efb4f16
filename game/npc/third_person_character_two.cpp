/*
 * Registers the two range calls by name for the method table; each sets the "Engaged" bool on the
 * body's animator and does nothing when BodyAnimator returns null.
 */
#include "game/npc/third_person_character_two.h"

#include "engine/animation/animator.h"

namespace game {

void ThirdPersonCharacterTwo::DescribeMethods(engine::MethodTable& t) {
    t.Add("InRangeEnemy", &ThirdPersonCharacterTwo::InRangeEnemy);
    t.Add("OutOfEnemyRange", &ThirdPersonCharacterTwo::OutOfEnemyRange);
}

void ThirdPersonCharacterTwo::InRangeEnemy() {
    if (engine::Animator* a = BodyAnimator()) a->SetBool("Engaged", true);
}

void ThirdPersonCharacterTwo::OutOfEnemyRange() {
    if (engine::Animator* a = BodyAnimator()) a->SetBool("Engaged", false);
}

}  // namespace game
