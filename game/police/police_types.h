#pragma once
// Records of the police spawner.

#include "engine/core/object.h"

namespace game {

/// One police kind: the unit cloned, and the cap on live police set when the kind is drawn.
struct Police {
    engine::Handle<engine::Object> PoliceAI;
    int StarValue = 0;
    void Describe(engine::FieldVisitor& v) {
        v.Field("PoliceAI", PoliceAI);
        v.Field("StarValue", StarValue);
    }
};

}  // namespace game
