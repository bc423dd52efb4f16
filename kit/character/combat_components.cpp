/*
 * Fills the shared component registry with five kit types, after which a lookup by name yields a
 * type that an object can add without naming its C++ class.
 */
#include "kit/character/combat_components.h"

#include "kit/character/character_health.h"
#include "kit/character/character_side.h"
#include "kit/character/gun.h"
#include "kit/character/health_bar.h"
#include "kit/character/projectile.h"

namespace kit {

void RegisterCombatComponents() {
    auto& registry = engine::ComponentRegistry::Instance();
    registry.Register<CharacterHealth>();
    registry.Register<CharacterSide>();
    registry.Register<Gun>();
    registry.Register<Projectile>();
    registry.Register<HealthBar>();
}

}  // namespace kit
