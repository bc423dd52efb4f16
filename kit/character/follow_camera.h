#pragma once
// The kit's third-person camera: goes on the camera object and keeps it behind and above one
// shoulder of its target, turned by the look axes, closer while aiming, further back in a cover
// (over the shoulder on the side the character looks along), and pulled in where a wall would
// come between it and the character.

#include <string>

#include "engine/core/object.h"

namespace kit {

class FollowCamera : public engine::Component {
    TETHER_COMPONENT(FollowCamera)
public:
    /// The character followed (its motor's pivot when it has one).
    engine::Handle<engine::Transform> Target;
    /// Distance behind the pivot: normal, aiming and in a cover [m].
    float Distance = 3.5f;
    float AimDistance = 2.0f;
    float CoverDistance = 4.0f;
    /// Height above the pivot and sideways offset over the shoulder [m].
    float Height = 0.3f;
    float ShoulderOffset = 0.5f;
    /// Pitch when the camera starts, and its limits [deg, positive looks down].
    float Pitch = 12.0f;
    float MinPitch = -35.0f;
    float MaxPitch = 65.0f;
    /// Degrees turned per unit of the look axes.
    float LookSensitivity = 2.5f;
    std::string YawAxis = "Mouse X";
    std::string PitchAxis = "Mouse Y";
    /// The look axes turn the camera only while this button is held (the middle mouse button in the
    /// bindings), so moving the pointer to a button never tips the view; empty turns it always.
    std::string TurnButton = "CameraTurn";
    /// How quickly distance and shoulder changes are followed [1/s].
    float Sharpness = 10.0f;
    /// Radius of the sphere that keeps the camera out of walls [m].
    float CollisionRadius = 0.2f;
    void Describe(engine::FieldVisitor& v) override {
        v.Field("Target", Target);
        v.Field("Distance", Distance);
        v.Field("AimDistance", AimDistance);
        v.Field("CoverDistance", CoverDistance);
        v.Field("Height", Height);
        v.Field("ShoulderOffset", ShoulderOffset);
        v.Field("Pitch", Pitch);
        v.Field("MinPitch", MinPitch);
        v.Field("MaxPitch", MaxPitch);
        v.Field("LookSensitivity", LookSensitivity);
        v.Field("YawAxis", YawAxis);
        v.Field("PitchAxis", PitchAxis);
        v.Field("TurnButton", TurnButton);
        v.Field("Sharpness", Sharpness);
        v.Field("CollisionRadius", CollisionRadius);
    }

    void LateUpdate() override;

    /// Heading of the camera [deg].
    float Yaw() const { return m_Yaw; }
    /// Turns the camera to a heading and pitch [deg] (scripts, cut-scene ends).
    void SetView(float yaw, float pitch);

private:
    bool m_Placed = false;
    float m_Yaw = 0;
    float m_Pitch = 0;
    float m_Distance = 0;
    float m_Shoulder = 0;
    engine::Vector3 m_Focus;
};

}  // namespace kit
