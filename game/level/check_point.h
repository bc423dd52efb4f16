#pragma once
// A trigger volume that reports the hero's arrival to the running objective.

#include "engine/core/object.h"

namespace game {

class CheckPoint : public engine::Component {
    TETHER_COMPONENT(CheckPoint)
public:
    /// Switch the checkpoint off once the hero has entered it.
    bool DisableOnApproach = false;

    void Describe(engine::FieldVisitor& v) override { v.Field("DisableOnApproach", DisableOnApproach); }
    void OnTriggerEnter(engine::Collider& other) override;
};

/// A marker for a position set in the editor; nothing reads it at run time.
class EndPoint : public engine::Component {
    TETHER_COMPONENT(EndPoint)
public:
    engine::Handle<engine::Transform> endPoint;
    void Describe(engine::FieldVisitor& v) override { v.Field("endPoint", endPoint); }
};

}  // namespace game
