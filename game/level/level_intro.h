#pragma once
// A level intro or ending sequence: runs when its object is switched on and ends with its end
// event (the camera moves and dialogue of a cut-scene).

#include "engine/core/events.h"
#include "engine/core/object.h"

namespace game {

class LevelIntro : public engine::Component {
    TETHER_COMPONENT(LevelIntro)
public:
    engine::EventList OnEnd;
    void Describe(engine::FieldVisitor& v) override { v.Field("OnEnd", OnEnd); }
};

}  // namespace game
