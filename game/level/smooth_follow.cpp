/*
 * Moves a camera behind its target in one shared step, which Mode lets run from either the late or
 * the fixed hook, never both. The step blends heading and height from the camera's present
 * transform, sets the position and then aims from there. Nothing else is carried between steps, so
 * an outside move of the camera becomes the next starting point.
 */
#include "game/level/smooth_follow.h"

#include <algorithm>
#include <cmath>

#include "engine/core/world.h"

namespace game {

void SmoothFollow::LateUpdate() {
    if (Mode == SmoothFollowUpdateMode::Late) Follow(GetWorld().Time().deltaTime);
}

void SmoothFollow::FixedUpdate() {
    if (Mode == SmoothFollowUpdateMode::Fixed) Follow(GetWorld().Time().fixedDeltaTime);
}

void SmoothFollow::Follow(float dt) {
    const engine::Transform* t = target.Get();
    if (!t) return;
    engine::Transform& self = GetTransform();
    const engine::Vector3 targetPos = t->Position();
    const float wantedHeading = t->EulerAngles().y + X;
    const float wantedHeight = targetPos.y + height;
    const float currentHeading = self.EulerAngles().y;
    const float currentHeight = self.Position().y;

    // The shorter way round.
    float d = wantedHeading - currentHeading;
    // 350 to 10 gives -340, which becomes 20 here; 10 to 350 stays 340 and becomes -20 below.
    d -= 360.0f * std::floor(d / 360.0f);
    if (d > 180.0f) d -= 360.0f;
    const float heading = currentHeading + d * std::clamp(rotationDamping * dt, 0.0f, 1.0f);
    const float h = std::clamp(heightDamping * dt, 0.0f, 1.0f);

    engine::Vector3 p = targetPos - engine::Quaternion::Euler(0, heading, 0) * engine::Vector3::Forward() * distance;
    p.y = currentHeight + (wantedHeight - currentHeight) * h;
    self.SetPosition(p);

    // Looking at a point on the camera or straight above or below it has no heading: keep the last one.
    const engine::Vector3 look = targetPos + offset - p;
    const float flat = look.x * look.x + look.z * look.z;
    // The second test scales with distance, so a long, nearly vertical look is also refused.
    if (flat > 1e-8f && flat > 1e-6f * look.SqrMagnitude())
        self.SetRotation(engine::Quaternion::LookRotation(look, engine::Vector3::Up()));
}

}  // namespace game
