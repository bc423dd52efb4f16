/*
 * Carries a projectile from launch to its single hit. Launch fixes the velocity; after that either
 * Update casts a ray over each frame's step or, with a dynamic body, OnCollisionEnter waits for a
 * contact. Both routes end in Strike, which reports the hit and destroys the object. Once m_Hit is
 * set, by a strike or by expiry, neither route acts again.
 */
#include "kit/character/projectile.h"

#include "engine/physics/collider.h"
#include "engine/physics/physics_system.h"
#include "engine/physics/rigidbody.h"
#include "kit/character/kit_hooks.h"

namespace kit {
namespace {

constexpr float kSkin = 0.02f;  // [m]

engine::Rigidbody* DynamicBody(const engine::Object& object) {
    auto* body = object.GetComponent<engine::Rigidbody>();
    return body && !body->IsKinematic ? body : nullptr;
}

}  // namespace

void Projectile::Describe(engine::FieldVisitor& v) {
    v.Field("Speed", Speed);
    v.Field("Damage", Damage);
    v.Field("Lifetime", Lifetime);
    v.Field("Gravity", Gravity);
    v.Field("ReportByMessage", ReportByMessage);
    v.Field("HitMask", HitMask);
    v.Field("HitEffect", HitEffect);
    v.Field("Attacker", Attacker);
}

void Projectile::Start() {
    // One placed in a scene (not fired by a gun) flies the way it faces.
    if (!m_Launched) Launch(GetTransform().Forward(), Attacker.Get());
}

void Projectile::Launch(const engine::Vector3& direction, engine::Object* attacker, engine::Object* ignore) {
    m_Launched = true;
    Attacker = attacker;
    // Without an explicit ignore the attacker's hierarchy is passed through; with neither, only
    // the projectile's own is.
    m_Ignore = ignore ? ignore : attacker;
    m_Velocity = direction.Normalized() * Speed;
    if (engine::Rigidbody* body = DynamicBody(*GetObject())) body->SetVelocity(m_Velocity);
}

bool Projectile::Ignored(const engine::Object* object) const {
    const engine::Object* root = m_Ignore.Get();
    // Climbs through the parents, so a collider on a child of the shooter counts as the shooter.
    // An empty m_Ignore matches nothing, since o is never null inside the loop.
    for (const engine::Object* o = object; o; o = o->Parent())
        if (o == root || o == GetObject()) return true;
    return false;
}

void Projectile::Update() {
    if (m_Hit) return;
    const float dt = GetWorld().DeltaTime();
    m_Age += dt;
    if (m_Age >= Lifetime) {
        m_Hit = true;
        GetWorld().Destroy(GetObject());
        return;
    }
    // A body moved by physics still ages and expires above, but Gravity below does not apply to
    // it.
    if (DynamicBody(*GetObject()) || dt <= 0) return;

    engine::Transform& transform = GetTransform();
    const engine::Vector3 from = transform.Position();
    const engine::Vector3 step = m_Velocity * dt;
    const float length = step.Magnitude();
    if (length > 0) {
        // Each step's ray starts a little behind and ends a little beyond, so a surface lying right
        // on a step boundary (where a ray starting inside it would not see it) is still met.
        const engine::Vector3 back = step / length * kSkin;
        // At 30 m/s and 1/60 s the step is 0.5 m and the ray 0.54 m. The first hit not ignored is
        // taken, so this relies on the hits coming nearest first.
        for (const engine::RayHit& h : engine::Physics::RaycastAll(GetWorld(), from - back, step, length + 2 * kSkin,
                                                                   HitMask, engine::QueryTriggerInteraction::Ignore)) {
            if (!h.collider || Ignored(h.collider->GetObject())) continue;
            transform.SetPosition(h.point);
            Strike(*h.collider->GetObject(), h.point, h.normal);
            return;
        }
    }
    transform.SetPosition(from + step);
    // Added after the move, so the projectile travels exactly the step the ray tested and gravity
    // bends only the next one.
    m_Velocity += engine::Vector3::Down() * (Gravity * dt);
    if (m_Velocity.SqrMagnitude() > 0) transform.SetRotation(engine::Quaternion::LookRotation(m_Velocity));
}

void Projectile::OnCollisionEnter(const engine::Collision& collision) {
    if (m_Hit || !collision.gameObject || Ignored(collision.gameObject)) return;
    Strike(*collision.gameObject, collision.point, collision.normal);
}

void Projectile::Strike(engine::Object& struck, const engine::Vector3& point, const engine::Vector3& normal) {
    m_Hit = true;
    HitRecord record;
    record.Damage = Damage;
    record.Point = point;
    record.Normal = normal;
    record.Attacker = Attacker;
    if (engine::Object* effect = HitEffect.Get())
        GetWorld().Instantiate(*effect, point, engine::Quaternion::LookRotation(normal));
    ReportHit(struck, record, ReportByMessage);
    GetWorld().Destroy(GetObject());
}

void Projectile::ReportHit(engine::Object& struck, const HitRecord& hit, bool byMessage) {
    if (byMessage) {
        struck.SendMessage("OnHit", hit);
        return;
    }
    if (auto* health = struck.GetComponent<CharacterHealth>()) {
        health->DealByCall(hit);
        return;
    }
    // Fighter healths count whole points.
    Hooks& hooks = Hooks::Of(struck.GetWorld());
    // 12.9 arrives here as 12. A hook that returns false declines the hit, and the part hook below
    // then gets the full 12.9.
    if (hooks.ProjectileHitFighter && hooks.ProjectileHitFighter(struck, static_cast<int>(hit.Damage))) return;
    if (hooks.BulletHitPart) hooks.BulletHitPart(struck, hit.Damage);
}

}  // namespace kit
