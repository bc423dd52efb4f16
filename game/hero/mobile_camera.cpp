/*
 * Eases a world-space offset from the hero and a look point near him, both in LateUpdate, then
 * places and turns the camera from them. The look vector is set first because perfectTargetOffset
 * reads it. The danger scale is updated after the offset has moved, so a change in it shows from
 * the next frame. Watch runs last, on the final position.
 */
#include "game/hero/mobile_camera.h"

#include <algorithm>

#include "engine/render/camera.h"
#include "engine/render/renderable.h"
#include "kit/character/character_motor.h"
#include "kit/character/character_registry.h"
#include "kit/character/mobile_input_controller.h"

namespace game {

using engine::Vector3;

namespace {
float Clamp01(float v) { return std::clamp(v, 0.0f, 1.0f); }
}  // namespace

Vector3 MobileCamera::Forward() const {
    const Vector3 flat{-_offset.x, 0, -_offset.z};
    const float length = flat.Magnitude();
    return length > 0.00001f ? flat / length : Vector3::Zero();
}

Vector3 MobileCamera::Right() const {
    // A quarter turn of Forward in the ground plane: (0, 0, 1) gives (1, 0, 0).
    const Vector3 f = Forward();
    return {f.z, 0, -f.x};
}

Vector3 MobileCamera::perfectOffset() const { return CalmOffset + (DangerOffset - CalmOffset) * Clamp01(_offsetScale); }

Vector3 MobileCamera::perfectTargetOffset() const {
    // Each opposite pair shares one dot product, and clamping drops the negative side. With a
    // diagonal forward and the hero facing +x, f and r are both about 0.71, so Up and Right each
    // add 0.71 of their offset.
    const float f = Vector3::Dot(Forward(), _lookVector);
    const float r = Vector3::Dot(Right(), _lookVector);
    return TargetOffsets.Up * Clamp01(f) + TargetOffsets.Down * Clamp01(-f) + TargetOffsets.Right * Clamp01(r) +
           TargetOffsets.Left * Clamp01(-r);
}

void MobileCamera::LateUpdate() {
    kit::CharacterMotor* motor = Target.Get();
    if (!motor) return;
    const float dt = GetWorld().DeltaTime();
    engine::Object* target = motor->GetObject();
    auto* stick = target->GetComponent<kit::MobileInputController>();

    const bool inCover = motor->IsInCover();
    kit::Cover* cover = motor->CurrentCover();
    _lookVector = inCover && !motor->IsAiming() && cover ? cover->GetTransform().Forward() : target->GetTransform().Forward();

    // Clamped so a long frame lands on the goal instead of passing it: at OffsetSpeed 2, that is a
    // frame of 0.5 s or more.
    const float blend = Clamp01(dt * OffsetSpeed);
    _offset = _offset + (perfectOffset() - _offset) * blend;
    // Must follow the _offset update, since Forward() is derived from _offset.
    _targetOffset = _targetOffset + (perfectTargetOffset() - _targetOffset) * blend;
    if (stick) stick->SetForwardDirection(Forward());

    bool near = false;
    const Vector3 at = target->GetTransform().Position();
    for (const kit::CharacterRecord& record : kit::CharacterRegistry::All(GetWorld())) {
        if (!record.Object || record.Object == target) continue;
        const float d = Vector3::Distance(record.Object->GetTransform().Position(), at);
        if (d > EnemyDistances.Min && d < EnemyDistances.Max) {
            near = true;
            break;
        }
    }
    bool danger;
    if (near) {
        _zoom = 1;
        danger = true;
    } else {
        // Runs from 1 to 0 in ZoomDelay seconds; a delay of zero skips the division.
        _zoom = ZoomDelay > 0 ? Clamp01(_zoom - dt / ZoomDelay) : 0.0f;
        danger = _zoom > 0;
    }
    _offsetScale = Clamp01(_offsetScale + (danger ? dt : -dt) * OffsetSpeed);

    const Vector3 pivot = motor->Pivot();
    _motorPivotSpeed = _motorPivotSpeed + (1.0f - _motorPivotSpeed) * Clamp01(dt * 5);
    // Entering or leaving cover can move the pivot suddenly, so the follow restarts slowly. At 60
    // frames a second k falls to about 0.08, then climbs back towards 1, where the camera is
    // locked to the pivot.
    if (inCover != _wasInCover) _motorPivotSpeed = 0;
    const float a = dt * 5;
    const float k = Clamp01(a + (1 - a) * Clamp01(_motorPivotSpeed));
    _motorPosition = _motorPosition + (pivot - _motorPosition) * k;

    engine::Transform& self = GetTransform();
    self.SetPosition(_motorPosition + _offset);
    const Vector3 look = _motorPosition + _targetOffset - self.Position();
    // No look direction, or straight down: keep the last turn rather than an arbitrary one.
    if (look.SqrMagnitude() > 1e-10f && Vector3::Cross(look.Normalized(), Vector3::Up()).SqrMagnitude() > 1e-10f)
        self.SetRotation(engine::Quaternion::LookRotation(look, Vector3::Up()));
    if (auto* camera = GetComponent<engine::Camera>())
        camera->SetFieldOfView(camera->GetFieldOfView() + (FOV - camera->GetFieldOfView()) * Clamp01(dt * 6));
    _wasInCover = inCover;
    Watch(pivot);
}

void MobileCamera::Watch(const Vector3& pivot) {
    const Vector3 position = GetTransform().Position();
    if (m_Watched) {
        // Camera move minus pivot move: 0.5 against 0.4 the same way leaves 0.1.
        const float step = ((position - m_LastPosition) - (pivot - m_LastPivot)).Magnitude();
        m_LargestStep = std::max(m_LargestStep, step);
    }
    m_Watched = true;
    m_LastPosition = position;
    m_LastPivot = pivot;
    ++m_Frames;
    auto* camera = GetComponent<engine::Camera>();
    auto* figure = Target.Get() ? Target.Get()->GetComponent<engine::Renderable>() : nullptr;
    if (camera && figure && !camera->IsVisible(figure->WorldBounds())) ++m_FramesWithoutHero;
}

}  // namespace game
