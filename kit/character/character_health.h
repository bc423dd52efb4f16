#pragma once
// A character's health: takes hits, and on the lethal one tells the object, the game (for AI
// characters) and the motor, exactly once.

#include "engine/core/object.h"
#include "engine/math/vector.h"

namespace kit {

/// One hit dealt to a character or a part: how much, where, and who dealt it.
struct HitRecord {
    /// Health points taken.
    float Damage = 0;
    /// Where the hit landed [world m].
    engine::Vector3 Point;
    /// Surface normal at the hit, facing the attacker.
    engine::Vector3 Normal;
    /// Who dealt it (the shooter; may be empty).
    engine::Handle<engine::Object> Attacker;
};

class CharacterHealth : public engine::Component {
    TETHER_COMPONENT(CharacterHealth)
public:
    /// Health points when full (> 0).
    float MaxHealth = 100;
    /// An AI character: its death is reported to the game's kill hook.
    bool IsAI = false;

    void Describe(engine::FieldVisitor& v) override;
    static void DescribeMethods(engine::MethodTable& t);
    void OnValidate() override;

    /// Takes hit.Damage; the step from above zero to zero or below sends "OnDead" to the object,
    /// then (IsAI) calls Hooks::AIKilled, then the motor dies. Later hits change nothing.
    void Deal(const HitRecord& hit);
    /// A hit reported by a direct call (guns and projectiles not reporting by message): Deal, then
    /// Hooks::CharacterHit, since no "OnHit" reaches the object's other components.
    void DealByCall(const HitRecord& hit);
    /// The attacker of the lethal hit; null while alive or when it had none.
    engine::Object* KilledBy() const { return m_KilledBy.Get(); }
    /// A lethal hit of the remaining health (no attacker).
    void Kill();
    /// Current health [points] (editor field "Health", 100 by default).
    float Health() const { return m_Health; }
    /// Sets the health without any death handling (set-up, healing) [points].
    void SetHealth(float health) { m_Health = health; }
    /// Health over MaxHealth [0..1].
    float Fraction() const;
    bool IsDead() const { return m_Dead; }
    /// Full health and alive again (a respawned character).
    void Revive();

private:
    float m_Health = 100;
    bool m_Dead = false;
    engine::Handle<engine::Object> m_KilledBy;
};

}  // namespace kit
