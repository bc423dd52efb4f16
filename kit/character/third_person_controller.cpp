/*
 * Translates one frame of player intent into motor inputs and works out the point the hero aims
 * at. Drive is the entry: it passes on movement and buttons, and asks FindAimTarget for a point
 * only while Aim or Fire is held. CameraTransform supplies the camera both to that search and to
 * CameraRelative, which turns a stick deflection into the world movement an intent carries. The
 * remembered foe, m_Aimed, links one frame's choice to the next.
 */
#include "kit/character/third_person_controller.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/core/world.h"
#include "engine/physics/physics_system.h"
#include "kit/character/character_motor.h"
#include "kit/character/character_registry.h"
#include "kit/character/follow_camera.h"
#include "kit/character/ground_plane.h"

namespace kit {

using engine::Vector3;

namespace {

// Rays start at the camera or inside the hero, so his own colliders have to be skipped. Parts hung
// below him, such as a gun, count as his own too.
bool IsOwn(const engine::RayHit& hit, const engine::Transform& self) {
    return hit.transform && hit.transform->IsChildOf(&self);
}

// Aim a little below the top of a character: the chest.
constexpr float kChest = 0.7f;

}  // namespace

// Only the aimed foe is forgotten; m_Crouch survives, so a crouch resumes with the next Drive.
void ThirdPersonController::OnDisable() { m_Aimed.Reset(); }

engine::Transform* ThirdPersonController::CameraTransform() const {
    if (engine::Transform* t = Camera.Get()) return t;
    if (engine::Transform* t = m_FoundCamera.Get()) return t;
    // Searching the scene is not free: at most twice a second while none is found.
    const std::int64_t frame = GetWorld().Time().frameCount;
    // The start value of -1000 lets the very first call search, even at frame 0. Between searches
    // callers get null and fall back: world axes for movement, foe picking for aim.
    if (frame - m_LastCameraSearch < 30) return nullptr;
    m_LastCameraSearch = frame;
    for (FollowCamera* f : GetWorld().FindObjectsOfType<FollowCamera>())
        if (f->Target.Get() == &GetTransform()) {
            m_FoundCamera = &f->GetTransform();
            return m_FoundCamera.Get();
        }
    return nullptr;
}

Vector3 ThirdPersonController::CameraRelative(float h, float v) const {
    Vector3 forward = Vector3::Forward();
    if (const engine::Transform* cam = CameraTransform()) {
        forward = Flat(cam->Forward()).Normalized();
        // A camera looking straight down has its heading in its up direction.
        if (forward == Vector3::Zero()) forward = Flat(cam->Up()).Normalized();
        if (forward == Vector3::Zero()) forward = Vector3::Forward();
    }
    // Forward turned a quarter clockwise seen from above: (0, 0, 1) gives (1, 0, 0).
    const Vector3 right{forward.z, 0, -forward.x};
    // Clamping keeps diagonals from being faster: h = v = 1 would have length 1.41. Shorter
    // deflections keep their length.
    return Vector3::ClampMagnitude(forward * v + right * h, 1.0f);
}

void ThirdPersonController::Drive(const PlayerIntent& intent) {
    auto* motor = GetComponent<CharacterMotor>();
    // A dead or disabled motor drops the whole intent, so a toggle pressed meanwhile changes
    // nothing.
    if (!motor || !motor->IsActiveAndEnabled() || !motor->IsAlive()) return;

    const Vector3 move = Flat(intent.Move);
    const float magnitude = std::min(move.Magnitude(), 1.0f);
    motor->InputMovement(move.Normalized(), magnitude);

    if (intent.ToggleCrouch) m_Crouch = !m_Crouch;
    // The toggle lives here, while the motor is told to crouch anew every frame. A jump clears the
    // toggle after this line, so it shows from the next frame on.
    if (m_Crouch) motor->InputCrouch();
    if (intent.ToggleCover) {
        if (motor->CurrentCover())
            motor->InputLeaveCover();
        else
            motor->InputTakeCover();
    }
    if (intent.Jump) {
        m_Crouch = false;
        motor->InputJump();
    }
    if (intent.Reload) motor->InputReload();

    // Fire alone also aims, so the motor gets a target before the trigger is pulled.
    if (intent.Aim || intent.Fire) {
        m_AimTarget = FindAimTarget(*motor);
        motor->InputLookTarget(m_AimTarget);
        motor->InputFireTarget(m_AimTarget);
        motor->InputAim();
        if (intent.Fire) motor->InputFire();
    } else {
        m_Aimed.Reset();
    }
}

Vector3 ThirdPersonController::FindAimTarget(const CharacterMotor& motor) {
    engine::World& world = GetWorld();
    const engine::Transform& self = GetTransform();
    const Vector3 pos = self.Position();

    // Over the shoulder: whatever lies in the middle of the view.
    if (const engine::Transform* cam = CameraTransform()) {
        const Vector3 view = cam->Forward();
        // The clamp keeps rounding from pushing asin out of its domain, which would give NaN.
        const float pitchDown = std::asin(std::clamp(-view.y, -1.0f, 1.0f)) * engine::kRad2Deg;
        if (pitchDown < HighCameraPitch) {
            m_Aimed.Reset();
            const Vector3 origin = cam->Position();
            // Taking the first foreign hit as the answer relies on the hits coming nearest first.
            for (const engine::RayHit& hit :
                 engine::Physics::RaycastAll(world, origin, view, AimDistance, engine::kAllLayers,
                                             engine::QueryTriggerInteraction::Ignore))
                if (!IsOwn(hit, self)) return hit.point;
            return origin + view * AimDistance;
        }
    }

    // A high camera: the nearest foe ahead, kept while he stays roughly ahead.
    const Vector3 facing = Flat(self.Forward()).Normalized();
    const CharacterRecord* own = CharacterRegistry::Get(GetObject());
    // Lower is better and a negative score rules the character out. Distance grows with the angle,
    // up to double at the limit: 8 m away at 22.5 of 45 degrees scores 12. Without a record of his
    // own, the hero treats whoever has an AI as a foe.
    auto foeScore = [&](const CharacterRecord& r, float angleLimit) {
        if (r.Object == GetObject() || !r.Motor || !r.Motor->IsAlive()) return -1.0f;
        if (own ? CharacterRegistry::SameSide(*own, r) : r.AI == nullptr) return -1.0f;
        const Vector3 to = Flat(r.Object->GetTransform().Position() - pos);
        const float d = to.Magnitude();
        if (d > AimDistance) return -1.0f;
        // Closer than a centimetre there is no usable direction, so the foe counts as straight
        // ahead.
        const float angle = d > 0.01f ? Vector3::Angle(facing, to) : 0.0f;
        if (angle > angleLimit) return -1.0f;
        return d * (1.0f + angle / std::max(angleLimit, 1.0f));
    };
    auto chestOf = [](const CharacterRecord& r) {
        return r.Object->GetTransform().Position() + Vector3::Up() * (r.Motor->CurrentHeight() * kChest);
    };
    // The first thing hit other than the hero decides: the foe's own body means seen, a wall means
    // hidden. The ray ends at the chest, so nothing behind him matters.
    auto inSight = [&](const CharacterRecord& r) {
        const Vector3 from = motor.Pivot();
        const Vector3 to = chestOf(r);
        const Vector3 d = to - from;
        for (const engine::RayHit& hit :
             engine::Physics::RaycastAll(world, from, d, d.Magnitude(), engine::kAllLayers,
                                         engine::QueryTriggerInteraction::Ignore)) {
            if (IsOwn(hit, self)) continue;
            return hit.transform && hit.transform->IsChildOf(&r.Object->GetTransform());
        }
        return true;
    };

    const CharacterRecord* best = nullptr;
    float bestScore = std::numeric_limits<float>::max();
    for (const CharacterRecord& r : CharacterRegistry::All(world)) {
        const bool current = r.Object == m_Aimed.Get();
        const float score = foeScore(r, current ? AutoAimAngle * 1.5f : AutoAimAngle);
        if (score < 0) continue;
        const float ranked = current ? score * 0.5f : score;  // no flicker between two foes
        // The sight test comes last because it casts a ray; only a foe who would take the lead
        // pays for it.
        if (ranked < bestScore && inSight(r)) {
            bestScore = ranked;
            best = &r;
        }
    }
    if (best) {
        m_Aimed = best->Object;
        return chestOf(*best);
    }
    m_Aimed.Reset();
    // With nobody to aim at, the point lies 20 m ahead at the hero's own chest height.
    return pos + Vector3::Up() * (motor.CurrentHeight() * kChest) + facing * 20.0f;
}

}  // namespace kit
