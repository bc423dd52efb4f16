#pragma once
// A street fighter's health. Melee capsules, bullets and projectiles take points from it; the
// first blow to a pedestrian fighter still walking about turns it into a fighter; at zero (and at
// every later hit that leaves it there) it tells its own object "OnDeath", whose receivers carry
// the death out. An optional floating bar shows what is left of it.

#include "engine/core/object.h"
#include "engine/ui/ui_components.h"
#include "game/combat/melee_types.h"

namespace game {

class HealthManager : public engine::Component {
    TETHER_COMPONENT(HealthManager)
public:
    /// Points a bullet takes (guns reporting by direct calls).
    static constexpr int kBulletDamage = 10;
    /// Where the floating bar sits above the fighter's origin [local m].
    static constexpr float kBarHeight = 2.0f;

    /// Optional floating bar; its clone must carry a CharacterHealthBarUI.
    engine::Handle<engine::Object> HealthBarTemplate;
    /// The bar's fill image; taken from the bar's clone at start.
    engine::Handle<engine::Image> HealthBar;
    /// Full health [points].
    float Health = 100;
    /// Current health [points]; set to Health at start.
    float health = 100;

    void Describe(engine::FieldVisitor& v) override;
    static void DescribeMethods(engine::MethodTable& t);
    void Start() override;

    /// A bullet: kBulletDamage points; the bar is left as it was.
    void OnHit();
    /// A melee contact or a projectile: hitpack.Damage points, and the bar shows the rest.
    void OnHit(const HitPacket& hitpack);
    /// Sends "StartFollow" to the own object, then takes dmg points as OnHit(HitPacket) does.
    void FireBallHit(int dmg);
    /// Takes damage truncated towards zero, as OnHit(HitPacket) does.
    void ApplyDamage(float damage);
    /// Whether health is at or below zero.
    bool CallDead() const;
    /// Health to 0 and "OnDeath" to the own object; the bar is not updated.
    void KillIt();

private:
    void TakeDamage(int damage, bool showOnBar);
};

}  // namespace game
