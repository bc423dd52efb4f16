/*
 * Turns a stick deflection into a horizontal world movement, taking direction from the remembered
 * forward and length from the deflection.
 */
#include "kit/character/mobile_input_controller.h"

#include <algorithm>

namespace kit {

using engine::Vector3;

Vector3 MobileInputController::Forward() const {
    Vector3 f = Vector3(ForwardDirection.x, 0, ForwardDirection.z).Normalized();
    if (f != Vector3::Zero()) m_LastForward = f;
    return m_LastForward;
}

Vector3 MobileInputController::WorldMovement(float h, float v) const {
    const float deflection = std::min(Vector3(h, 0, v).Magnitude(), 1.0f);
    if (deflection <= DeadZone) return Vector3::Zero();
    const Vector3 f = Forward();
    const Vector3 right{f.z, 0, -f.x};
    // Rescaled so movement grows from zero at the edge: with DeadZone 0.1, 0.55 gives 0.45 / 0.9 =
    // 0.5.
    const float magnitude = DeadZone < 1.0f ? (deflection - DeadZone) / (1.0f - DeadZone) : 1.0f;
    return (f * v + right * h).Normalized() * magnitude;
}

}  // namespace kit
