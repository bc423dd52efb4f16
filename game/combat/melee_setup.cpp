#include "game/combat/melee_setup.h"

#include "engine/core/object.h"
#include "engine/core/world.h"
#include "game/combat/health_manager.h"
#include "game/combat/hit_cap.h"
#include "game/combat/player_fighting_mech.h"
#include "game/combat/reaction_controller.h"
#include "kit/character/character_health.h"
#include "kit/character/character_motor.h"
#include "kit/character/kit_hooks.h"

namespace game {

namespace {
// Fists only land in front of the hero: a strike turns him to the nearest living foe within reach,
// as a player would expect of a brawler, so he is never punching the air beside a fighter.
constexpr float kFaceReach = 2.5f;
}  // namespace

void FaceNearestFoe(engine::Object& hero) {
    engine::Transform& self = hero.GetTransform();
    const engine::Vector3 at = self.Position();
    float best = kFaceReach * kFaceReach;
    const engine::Transform* target = nullptr;
    auto consider = [&](const engine::Object* o) {
        if (!o || o == &hero || !o->ActiveInHierarchy()) return;
        engine::Vector3 d = o->GetTransform().Position() - at;
        d.y = 0;
        const float d2 = d.SqrMagnitude();
        if (d2 < best && d2 > 1e-6f) {
            best = d2;
            target = &o->GetTransform();
        }
    };
    engine::World& world = hero.GetWorld();
    for (HealthManager* h : world.FindObjectsOfType<HealthManager>())
        if (!h->CallDead()) consider(h->GetObject());
    for (kit::CharacterHealth* h : world.FindObjectsOfType<kit::CharacterHealth>())
        if (h->IsAI && !h->IsDead()) consider(h->GetObject());
    if (!target) return;
    engine::Vector3 d = target->Position() - at;
    d.y = 0;
    self.SetRotation(engine::Quaternion::LookRotation(d.Normalized()));
}

void InstallMelee(engine::World& world) {
    auto& registry = engine::ComponentRegistry::Instance();
    registry.Register<PlayerFightingMech>();
    registry.Register<HitCap>();
    registry.Register<ReactionController>();

    kit::Hooks::Of(world).MeleeStep = [](engine::Object& hero) {
        PlayerFightingMech* melee = hero.GetComponent<PlayerFightingMech>();
        // A web action that switched the hero's melee off (a swing, a crawl) owns him meanwhile.
        if (!melee || !melee->Enabled()) return;
        // With a gun in hand the melee buttons are hidden, and the keys do nothing either.
        auto* motor = hero.GetComponent<kit::CharacterMotor>();
        const bool strike = melee->GetInputHit() && !(motor && motor->CurrentWeapon() != 0);
        // Only a hero on his own feet (motor on) turns to a foe.
        if (strike && motor && motor->IsActiveAndEnabled()) FaceNearestFoe(hero);
        // A blow from a cover stands him up out of it: crouched behind it he would only punch the cover.
        if (strike && motor && motor->CurrentCover()) motor->InputLeaveCover();
        melee->Fight(strike);
    };
}

}  // namespace game
