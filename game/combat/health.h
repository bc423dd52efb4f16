#pragma once
// The health of a destructible object such as a car. At zero it leaves an explosion and a wreck
// where it stood, tells its object "OnDeath" and removes the object; later hits are ignored.
// Its_Hit on the object's parts forwards bullet damage here.

#include "engine/core/object.h"

namespace game {

class Health : public engine::Component {
    TETHER_COMPONENT(Health)
public:
    /// Points a hit reported by the "OnHit" message takes.
    static constexpr float kMessageHitDamage = 10.0f;
    /// A wreck left by ApplyDamage is removed this long after [scaled s].
    static constexpr float kWreckLifetime = 5.0f;
    /// An explosion clone is removed this long after, once its flash and sound are over [scaled s].
    static constexpr float kExplosionLifetime = 5.0f;

    /// True once health reached zero; every later hit is ignored.
    bool isDestroyed = false;
    /// Current health [points].
    float health = 100;
    /// Kept for content; nothing reads it [points].
    float totalHealth = 100;
    /// Optional; cloned where the object was when it is destroyed.
    engine::Handle<engine::Object> Explosion;
    /// Optional wreck, cloned in the same place.
    engine::Handle<engine::Object> DeadCar;

    void Describe(engine::FieldVisitor& v) override;
    static void DescribeMethods(engine::MethodTable& t);

    /// Receiver of "OnHit" from guns and projectiles reporting by message: kMessageHitDamage points;
    /// a wreck left by it stays.
    void OnHit();
    /// damage points; a wreck left by it goes after kWreckLifetime.
    void ApplyDamage(float damage);

private:
    void Damage(float damage, bool removeWreck);
};

}  // namespace game
