/*
 * Describes an objective's fields here, where LevelIntro is a full type and not only declared.
 */
#include "game/level/level_types.h"

#include "game/level/level_intro.h"

namespace game {

void Objective::Describe(engine::FieldVisitor& v) {
    v.Field("ObjectiveType", ObjectiveType);
    v.Field("Intro", Intro);
    v.Field("Ending", Ending);
    v.Field("AssociatedObjects", AssociatedObjects);
}

}  // namespace game
