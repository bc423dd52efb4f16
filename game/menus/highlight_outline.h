#pragma once
// Shows what a button's animator says: while its "highlight" is on, an outline object appears and
// pulses with the animator's highlighted state.

#include "engine/core/object.h"

namespace game {

class HighlightOutline : public engine::Component {
    TETHER_COMPONENT(HighlightOutline)
public:
    /// The outline drawn around the button (an Image).
    engine::Handle<engine::Object> Outline;
    void Describe(engine::FieldVisitor& v) override { v.Field("Outline", Outline); }
    void LateUpdate() override;
};

}  // namespace game
