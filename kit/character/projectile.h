#pragma once
// A fired projectile (a rocket, a slow bullet): flies from where it was made and deals a hit of
// its Damage to the first thing it meets, then removes itself.
//
// It moves itself by ray steps each frame, unless its object has a dynamic Rigidbody: then physics
// moves it from its launch velocity and the first collision is the hit. Hits are reported like a
// gun's: ReportByMessage sends "OnHit" with the HitRecord to the struck object; otherwise the kit
// health there takes the HitRecord, or else Hooks::ProjectileHitFighter with the damage truncated
// towards zero, or else Hooks::BulletHitPart with the damage.

#include <cstdint>

#include "engine/core/object.h"
#include "engine/math/vector.h"
#include "kit/character/character_health.h"

namespace kit {

class Projectile : public engine::Component {
    TETHER_COMPONENT(Projectile)
public:
    /// Launch speed [m/s].
    float Speed = 40;
    /// Damage dealt on contact [health points].
    float Damage = 10;
    /// Removed after this long without a hit [s].
    float Lifetime = 5;
    /// Downward pull while ray-stepped [m/s²]; 0 flies straight.
    float Gravity = 0;
    /// Hits reported by the message "OnHit" instead of direct calls.
    bool ReportByMessage = false;
    /// Layers it can hit (bit i = layer i).
    std::uint32_t HitMask = 0xffffffffu;
    /// Template cloned at the point of impact (optional).
    engine::Handle<engine::Object> HitEffect;
    /// Who fired it (carried in the hit record).
    engine::Handle<engine::Object> Attacker;

    void Describe(engine::FieldVisitor& v) override;
    void Start() override;
    void Update() override;
    void OnCollisionEnter(const engine::Collision& collision) override;

    /// Sends it off along direction; colliders of ignore's hierarchy are never hit (the shooter).
    void Launch(const engine::Vector3& direction, engine::Object* attacker, engine::Object* ignore = nullptr);
    /// Current velocity [m/s].
    engine::Vector3 Velocity() const { return m_Velocity; }

    /// Reports a projectile hit on struck (see the top of this file).
    static void ReportHit(engine::Object& struck, const HitRecord& hit, bool byMessage);

private:
    void Strike(engine::Object& struck, const engine::Vector3& point, const engine::Vector3& normal);
    bool Ignored(const engine::Object* object) const;

    engine::Vector3 m_Velocity;
    engine::Handle<engine::Object> m_Ignore;
    float m_Age = 0;
    bool m_Launched = false;
    bool m_Hit = false;
};

}  // namespace kit
