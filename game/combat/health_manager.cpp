/*
 * The two OnHit overloads bring blows to TakeDamage, and FireBallHit and ApplyDamage get there
 * through a HitPacket. KillIt goes round it, setting health and sending the message itself. Death
 * is only announced here: the object stays, and health can go on falling below zero.
 */
#include "game/combat/health_manager.h"

#include "engine/core/world.h"
#include "game/combat/character_health_bar_ui.h"
#include "game/npc/ai_character_control_ped_fighter.h"

namespace game {

void HealthManager::Describe(engine::FieldVisitor& v) {
    v.Field("HealthBarTemplate", HealthBarTemplate);
    v.Field("HealthBar", HealthBar);
    v.Field("Health", Health);
    v.Field("health", health);
}

void HealthManager::DescribeMethods(engine::MethodTable& t) {
    t.Add("FireBallHit", &HealthManager::FireBallHit);
    t.Add("ApplyDamage", &HealthManager::ApplyDamage);
    t.Add("KillIt", &HealthManager::KillIt);
}

void HealthManager::Start() {
    if (const engine::Object* tmpl = HealthBarTemplate.Get()) {
        engine::Object* bar = GetWorld().Instantiate(*tmpl, &GetTransform());
        bar->GetTransform().SetLocalPosition({0, kBarHeight, 0});
        if (auto* ui = bar->GetComponent<CharacterHealthBarUI>()) HealthBar = ui->Bar.Get();
    }
    // Points taken before Start are undone here. A later change of Health alters only the ratio
    // shown on the bar.
    health = Health;
}

void HealthManager::OnHit() { TakeDamage(kBulletDamage, false); }

void HealthManager::OnHit(const HitPacket& hitpack) { TakeDamage(hitpack.Damage, true); }

void HealthManager::FireBallHit(int dmg) {
    GetObject()->SendMessage("StartFollow");
    OnHit(HitPacket(dmg));
}

void HealthManager::ApplyDamage(float damage) { OnHit(HitPacket(static_cast<std::int32_t>(damage))); }

bool HealthManager::CallDead() const { return health <= 0; }

void HealthManager::KillIt() {
    health = 0;
    GetObject()->SendMessage("OnDeath");
}

void HealthManager::TakeDamage(int damage, bool showOnBar) {
    // A pedestrian turns on the hero before the blow counts, even a killing one.
    if (auto* ped = GetComponent<AICharacterControl_PedFighter>(); ped && ped->PedState != PedStates::Fighter)
        ped->GotHit();
    health -= static_cast<float>(damage);
    // The ratio is not clamped: with Health 25, a third blow of 10 gives -5 / 25 = -0.2. A Health
    // of zero empties the bar instead of dividing by it.
    if (showOnBar)
        if (engine::Image* bar = HealthBar.Get()) bar->SetFillAmount(Health != 0 ? health / Health : 0.0f);
    // Every hit that leaves the fighter at or below zero says so; the receivers ignore repeats.
    if (health <= 0) GetObject()->SendMessage("OnDeath");
}

}  // namespace game
