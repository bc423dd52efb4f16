/*
 * Tells the registry to rescan when a side component is enabled or disabled.
 */
#include "kit/character/character_side.h"

#include "kit/character/character_registry.h"

namespace kit {

void CharacterSide::OnEnable() { CharacterRegistry::NotifyChanged(GetWorld()); }
void CharacterSide::OnDisable() { CharacterRegistry::NotifyChanged(GetWorld()); }

}  // namespace kit
