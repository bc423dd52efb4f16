/*
 * Places the camera object each frame behind and above its target. LateUpdate turns the look axes
 * into yaw and pitch, eases distance and shoulder towards what the motor's state asks for, then
 * sweeps a sphere back from a focus point near the pivot to see how much of that distance is free.
 * SetView writes the same yaw and pitch from outside.
 */
#include "kit/character/follow_camera.h"

#include <algorithm>
#include <cmath>

#include "engine/core/world.h"
#include "engine/input/input_module.h"
#include "engine/physics/physics_system.h"
#include "kit/character/character_motor.h"

namespace kit {

using engine::Quaternion;
using engine::Vector3;

void FollowCamera::SetView(float yaw, float pitch) {
    m_Yaw = yaw;
    m_Pitch = std::clamp(pitch, MinPitch, MaxPitch);
    // Counts as the first placement, so LateUpdate does not replace this view with the target's
    // heading.
    m_Placed = true;
}

void FollowCamera::LateUpdate() {
    engine::Transform* target = Target.Get();
    if (!target) return;
    const float dt = GetWorld().Time().unscaledDeltaTime;
    const auto* motor = target->GetObject()->GetComponent<CharacterMotor>();

    if (!m_Placed) {
        // Start behind the character.
        m_Yaw = target->EulerAngles().y;
        m_Pitch = std::clamp(Pitch, MinPitch, MaxPitch);
        m_Distance = Distance;
        m_Shoulder = ShoulderOffset;
        m_Placed = true;
    }
    if (auto* input = GetWorld().GetSystem<engine::InputModule>();
        input && (TurnButton.empty() || input->GetButton(TurnButton))) {
        m_Yaw += input->GetAxis(YawAxis) * LookSensitivity;
        // Subtracted because positive pitch looks down: moving the pointer up must raise the view.
        m_Pitch = std::clamp(m_Pitch - input->GetAxis(PitchAxis) * LookSensitivity, MinPitch, MaxPitch);
    }

    const bool aiming = motor && motor->IsAiming();
    const bool inCover = motor && motor->CurrentCover();
    // Aiming wins over cover when both hold.
    const float wantDistance = aiming ? AimDistance : (inCover ? CoverDistance : Distance);
    const float wantShoulder = ShoulderOffset * (inCover ? static_cast<float>(motor->CoverSide()) : 1.0f);
    // At Sharpness 10 a 1/60 s frame closes a sixth of the gap; the clamp makes frames over 0.1 s
    // land on the goal instead of overshooting.
    const float k = std::clamp(dt * Sharpness, 0.0f, 1.0f);
    m_Distance += (wantDistance - m_Distance) * k;
    m_Shoulder += (wantShoulder - m_Shoulder) * k;

    const Vector3 pivot = motor ? motor->Pivot() : target->Position() + Vector3::Up() * 1.5f;
    const Quaternion rotation = Quaternion::Euler(m_Pitch, m_Yaw, 0);
    m_Focus = pivot + Vector3::Up() * Height + rotation * Vector3::Right() * m_Shoulder;
    const Vector3 back = rotation * Vector3::Back();

    // Keep a wall from coming between the camera and the character.
    float distance = m_Distance;
    for (const engine::RayHit& hit : engine::Physics::SphereCastAll(GetWorld(), m_Focus, CollisionRadius, back,
                                                                    m_Distance, engine::kAllLayers,
                                                                    engine::QueryTriggerInteraction::Ignore)) {
        // The sweep starts beside the character, whose own colliders must not pull the camera in.
        if (hit.transform && hit.transform->IsChildOf(target)) continue;
        distance = std::max(0.1f, hit.distance - 0.05f);
        break;
    }
    GetTransform().SetPositionAndRotation(m_Focus + back * distance, rotation);
}

}  // namespace kit
