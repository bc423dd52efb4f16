#pragma once
// The on-screen joystick's frame of reference: the hero camera tells it each frame which world
// direction "up on the stick" means, and the player controller asks it to turn a stick deflection
// into a world movement.

#include "engine/core/object.h"

namespace kit {

class MobileInputController : public engine::Component {
    TETHER_COMPONENT(MobileInputController)
public:
    /// The world direction the stick's forward moves the character along (made horizontal).
    /// A zero direction keeps the last usable one.
    engine::Vector3 ForwardDirection{0, 0, 1};
    /// Deflections shorter than this are no movement [0..1].
    float DeadZone = 0.1f;
    void Describe(engine::FieldVisitor& v) override {
        v.Field("ForwardDirection", ForwardDirection);
        v.Field("DeadZone", DeadZone);
    }

    void SetForwardDirection(const engine::Vector3& forward) { ForwardDirection = forward; }
    /// A stick deflection (h right, v forward, each -1..1) as a world movement whose length (0..1)
    /// grows from the dead zone to full deflection.
    engine::Vector3 WorldMovement(float h, float v) const;
    /// The horizontal unit forward in use.
    engine::Vector3 Forward() const;

private:
    mutable engine::Vector3 m_LastForward{0, 0, 1};
};

}  // namespace kit
