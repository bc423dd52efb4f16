#pragma once
// The cut-scene camera's own follow step: it swings round behind a marker, eases to a height
// above it and looks at it. The play camera and the hero camera follow the hero their own way.

#include <cstdint>

#include "engine/core/object.h"
#include "engine/core/transform.h"

namespace game {

enum class SmoothFollowUpdateMode : std::int32_t { Late = 0, Fixed = 1 };

class SmoothFollow : public engine::Component {
    TETHER_COMPONENT(SmoothFollow)
public:
    /// The point followed (a level intro sets its markers here).
    engine::Handle<engine::Transform> target;
    /// Added to the target's position for the point looked at [m].
    engine::Vector3 offset;
    /// Horizontal distance behind the target [m].
    float distance = 10.0f;
    /// Height above the target the camera eases to [m].
    float height = 5.0f;
    /// Blend rates [1/s].
    float heightDamping = 2.0f;
    float rotationDamping = 3.0f;
    /// Added to the target's heading [deg].
    float X = 0.0f;
    /// Not read.
    float Y = 0.0f;
    SmoothFollowUpdateMode Mode = SmoothFollowUpdateMode::Late;

    void Describe(engine::FieldVisitor& v) override {
        v.Field("target", target);
        v.Field("offset", offset);
        v.Field("distance", distance);
        v.Field("height", height);
        v.Field("heightDamping", heightDamping);
        v.Field("rotationDamping", rotationDamping);
        v.Field("X", X);
        v.Field("Y", Y);
        v.Field("Mode", Mode);
    }

    void LateUpdate() override;
    void FixedUpdate() override;
    /// One follow step of dt seconds; nothing without a target.
    void Follow(float dt);
    /// Kept for the editor's wiring; it does nothing.
    void CameraSwitch(engine::Transform* /*newTarget*/, float /*a*/, float /*b*/) {}
};

}  // namespace game
