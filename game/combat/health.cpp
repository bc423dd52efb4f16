/*
 * Both kinds of hit end in Damage, which either subtracts the points or carries out the whole
 * destruction in one pass: flag, clones, "OnDeath", removal of the object.
 */
#include "game/combat/health.h"

#include "engine/core/world.h"

namespace game {

void Health::Describe(engine::FieldVisitor& v) {
    v.Field("isDestroyed", isDestroyed);
    v.Field("health", health);
    v.Field("totalHealth", totalHealth);
    v.Field("Explosion", Explosion);
    v.Field("DeadCar", DeadCar);
}

void Health::DescribeMethods(engine::MethodTable& t) {
    t.Add("OnHit", &Health::OnHit);
    t.Add("ApplyDamage", &Health::ApplyDamage);
}

void Health::OnHit() { Damage(kMessageHitDamage, false); }

void Health::ApplyDamage(float damage) { Damage(damage, true); }

void Health::Damage(float damage, bool removeWreck) {
    if (isDestroyed) return;
    // Tested before subtracting, so reaching exactly zero destroys: 100 less 99.5 leaves 0.5 and
    // returns, while 10 less 10 goes on below.
    if (health - damage > 0) {
        health -= damage;
        return;
    }
    // Set before the clones and the message, so a hit arriving during "OnDeath" or later in the
    // frame returns at the top instead of leaving a second wreck.
    isDestroyed = true;
    health = 0;

    engine::World& world = GetWorld();
    const engine::Vector3 position = GetTransform().Position();
    const engine::Quaternion rotation = GetTransform().Rotation();
    if (const engine::Object* explosion = Explosion.Get()) {
        // The flash and the bang are over long before this; the clone must not pile up.
        world.Destroy(world.Instantiate(*explosion, position, rotation), kExplosionLifetime);
    }
    if (const engine::Object* wreck = DeadCar.Get()) {
        engine::Object* clone = world.Instantiate(*wreck, position, rotation);
        if (removeWreck) world.Destroy(clone, kWreckLifetime);
    }
    GetObject()->SendMessage("OnDeath");
    world.Destroy(GetObject());
}

}  // namespace game
