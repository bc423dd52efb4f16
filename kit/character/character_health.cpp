#include "kit/character/character_health.h"

#include <algorithm>

#include "kit/character/character_motor.h"
#include "kit/character/kit_hooks.h"

namespace kit {

void CharacterHealth::Describe(engine::FieldVisitor& v) {
    v.Field("Health", m_Health);
    v.Field("MaxHealth", MaxHealth);
    v.Field("IsAI", IsAI);
}

void CharacterHealth::DescribeMethods(engine::MethodTable& t) {
    t.Add("Kill", &CharacterHealth::Kill);
    t.Add("Revive", &CharacterHealth::Revive);
    // Guns and projectiles that report by message hand their hit record over this way.
    t.Add("OnHit", &CharacterHealth::Deal);
}

void CharacterHealth::OnValidate() {
    if (MaxHealth <= 0) throw engine::FieldError("MaxHealth must be above 0");
}

void CharacterHealth::Deal(const HitRecord& hit) {
    // Only the step across zero counts; a body already at zero takes nothing more.
    if (m_Dead || m_Health <= 0) return;
    m_Health -= hit.Damage;
    if (hit.Damage < 0) m_Health = std::min(m_Health, MaxHealth);
    if (m_Health > 0) return;

    // Marked first so that a receiver dealing more damage cannot start a second death.
    m_Dead = true;
    m_KilledBy = hit.Attacker;
    engine::Object* object = GetObject();
    object->SendMessage("OnDead");
    if (auto& killed = Hooks::Of(GetWorld()).AIKilled; IsAI && killed) killed(*object);
    if (auto* motor = object->GetComponent<CharacterMotor>()) motor->Die();
}

void CharacterHealth::DealByCall(const HitRecord& hit) {
    Deal(hit);
    if (auto& hit_ = Hooks::Of(GetWorld()).CharacterHit) hit_(*GetObject());
}

void CharacterHealth::Kill() {
    if (m_Dead || m_Health <= 0) return;
    HitRecord hit;
    hit.Damage = m_Health;
    Deal(hit);
}

float CharacterHealth::Fraction() const {
    if (MaxHealth <= 0) return 0;
    return std::clamp(m_Health / MaxHealth, 0.0f, 1.0f);
}

void CharacterHealth::Revive() {
    m_Dead = false;
    m_KilledBy = nullptr;
    m_Health = MaxHealth;
}

}  // namespace kit
