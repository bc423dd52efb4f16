/*
 * Circles the camera round a point that Awake reads once; without a target, Update leaves it
 * alone.
 */
#include "game/hero/movement_camera.h"

#include "engine/core/world.h"
#include "engine/log/log.h"

namespace game {

void MovementCamera::Awake() {
    engine::Object* t = target.Get();
    if (!t) {
        engine::Log().warn("MovementCamera on {}: no target; the camera stays where it is", GetObject()->Name());
        return;
    }
    point = t->GetTransform().Position();
    m_HasPoint = true;
}

void MovementCamera::Update() {
    if (!m_HasPoint) return;
    engine::Transform& self = GetTransform();
    const engine::Quaternion turn =
        engine::Quaternion::AngleAxis(GetWorld().DeltaTime() * 20.0f * speedMove, engine::Vector3::Up());
    // The same turn is applied to position and rotation, so the distance and the framing of the
    // point stay constant.
    self.SetPositionAndRotation(point + turn * (self.Position() - point), turn * self.Rotation());
}

}  // namespace game
