/*
 * Makes both gun components known to the engine's shared registry and sets one world's shot hook,
 * which passes a shot to the GunEffects on the firing object and ignores guns that have none.
 */
#include "game/guns/guns_setup.h"

#include "engine/core/world.h"
#include "game/guns/gun_effects.h"
#include "game/guns/ui_weapon_switch.h"
#include "kit/character/kit_hooks.h"

namespace game {

void InstallGuns(engine::World& world) {
    auto& registry = engine::ComponentRegistry::Instance();
    registry.Register<GunEffects>();
    registry.Register<UIWeaponSwitch>();

    kit::Hooks::Of(world).ShotFired = [](engine::Object& gun, float delay) {
        if (auto* effects = gun.GetComponent<GunEffects>()) effects->OnFire(delay);
    };
}

}  // namespace game
