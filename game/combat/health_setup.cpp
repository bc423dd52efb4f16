/*
 * Each hook looks up its component on the struck object, passes the hit on and returns true, or
 * returns false with nothing changed. The hooks capture nothing and search anew at each hit, so
 * they hold no pointer to an object that may be gone. They belong to the world passed in, so
 * InstallHealth is needed for each world whose hits should count.
 */
#include "game/combat/health_setup.h"

#include "engine/core/component.h"
#include "game/combat/character_health_bar_ui.h"
#include "game/combat/despawn_when_far.h"
#include "game/combat/health.h"
#include "game/combat/health_manager.h"
#include "game/combat/its_hit.h"
#include "kit/character/character_health.h"
#include "kit/character/kit_hooks.h"

namespace game {

namespace {

// Fighter health counts only where the kit's own health is absent; the kit checks that first, but
// an object may carry both.
HealthManager* FighterHealth(engine::Object& struck) {
    if (struck.GetComponent<kit::CharacterHealth>()) return nullptr;
    return struck.GetComponent<HealthManager>();
}

}  // namespace

void InstallHealth(engine::World& world) {
    auto& r = engine::ComponentRegistry::Instance();
    r.Register<HealthManager>();
    r.Register<CharacterHealthBarUI>();
    r.Register<Health>();
    r.Register<Its_Hit>();
    r.Register<DespawnWhenFar>();

    kit::Hooks& hooks = kit::Hooks::Of(world);
    // The bullet's damage is not handed over; OnHit() takes its fixed 10 points.
    hooks.BulletHitFighter = [](engine::Object& struck) {
        HealthManager* health = FighterHealth(struck);
        if (!health) return false;
        health->OnHit();
        return true;
    };
    hooks.ProjectileHitFighter = [](engine::Object& struck, int damage) {
        HealthManager* health = FighterHealth(struck);
        if (!health) return false;
        health->OnHit(HitPacket(damage));
        return true;
    };
    // A float, unlike the projectile hook's int, so 45.5 points reach the part with their
    // fraction.
    hooks.BulletHitPart = [](engine::Object& struck, float damage) {
        auto* part = struck.GetComponent<Its_Hit>();
        if (!part) return false;
        part->OnHit(damage);
        return true;
    };
}

}  // namespace game
