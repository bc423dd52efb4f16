#pragma once
// Turns the player's intent (a movement in the world and a few buttons) into motor inputs: aiming
// and firing at what the camera looks at, or, under a high camera that looks down on the hero, at
// the nearest foe ahead of him; crouch and cover toggles. The player controller feeds it every
// frame; disabling it takes the player's hands off the character.

#include <cstdint>

#include "engine/core/object.h"

namespace kit {

class CharacterMotor;

/// One frame of what the player asks for.
struct PlayerIntent {
    /// Where to move in the world; its length (0..1) is the movement magnitude.
    engine::Vector3 Move;
    /// Held: raise the gun; pull the trigger.
    bool Aim = false, Fire = false;
    /// Pressed this frame.
    bool Reload = false, ToggleCrouch = false, ToggleCover = false, Jump = false;
};

class ThirdPersonController : public engine::Component {
    TETHER_COMPONENT(ThirdPersonController)
public:
    /// The camera movement is relative to and aims along; empty: the follow camera following
    /// this object.
    engine::Handle<engine::Transform> Camera;
    /// Farthest aim along the camera and farthest foe picked ahead [m].
    float AimDistance = 60.0f;
    /// A foe within this angle of the hero's facing is aimed at under a high camera [deg].
    float AutoAimAngle = 45.0f;
    /// A camera looking down more steeply than this aims by picking a foe instead of along its view [deg].
    float HighCameraPitch = 50.0f;
    void Describe(engine::FieldVisitor& v) override {
        v.Field("Camera", Camera);
        v.Field("AimDistance", AimDistance);
        v.Field("AutoAimAngle", AutoAimAngle);
        v.Field("HighCameraPitch", HighCameraPitch);
    }

    void OnDisable() override;

    /// Gives the motor this frame's inputs for intent.
    void Drive(const PlayerIntent& intent);
    /// A stick or key deflection (h right, v forward, each -1..1) as a world movement relative to
    /// the camera's heading (world axes without a camera); length 0..1.
    engine::Vector3 CameraRelative(float h, float v) const;
    /// Where the last aimed frame aimed [world m].
    engine::Vector3 AimTarget() const { return m_AimTarget; }
    /// The character being aimed at under a high camera; null when none.
    engine::Object* AimedCharacter() const { return m_Aimed.Get(); }
    /// The camera in use (the field, or the follow camera found for this object).
    engine::Transform* CameraTransform() const;

private:
    engine::Vector3 FindAimTarget(const CharacterMotor& motor);

    bool m_Crouch = false;
    engine::Vector3 m_AimTarget;
    engine::Handle<engine::Object> m_Aimed;
    mutable engine::Handle<engine::Transform> m_FoundCamera;
    mutable std::int64_t m_LastCameraSearch = -1000;
};

}  // namespace kit
