#pragma once
// A camera that slowly circles a point: the target's position when the camera was made (read once).

#include "engine/core/object.h"

namespace game {

class MovementCamera : public engine::Component {
    TETHER_COMPONENT(MovementCamera)
public:
    engine::Handle<engine::Object> target;
    /// 1 circles at 20 degrees a second.
    float speedMove = 1;
    void Describe(engine::FieldVisitor& v) override {
        v.Field("target", target);
        v.Field("speedMove", speedMove);
    }

    void Awake() override;
    void Update() override;

    engine::Vector3 Point() const { return point; }

private:
    engine::Vector3 point;
    bool m_HasPoint = false;
};

}  // namespace game
