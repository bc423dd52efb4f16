#pragma once
// The side a character fights on. Its presence also makes an object a character of the
// registry even without a motor.

#include "engine/core/object.h"

namespace kit {

class CharacterSide : public engine::Component {
    TETHER_COMPONENT(CharacterSide)
public:
    /// Characters with equal numbers are on the same side.
    int Side = 0;
    /// Without a side, sides are told apart by whether the characters carry an AI.
    bool HasSide = true;

    void Describe(engine::FieldVisitor& v) override {
        v.Field("Side", Side);
        v.Field("HasSide", HasSide);
    }
    void OnEnable() override;
    void OnDisable() override;
};

}  // namespace kit
