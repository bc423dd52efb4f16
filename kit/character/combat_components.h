#pragma once
// The character kit's health, side, gun, projectile and health-bar components, made known to
// content by name.

namespace kit {

/// Registers CharacterHealth, CharacterSide, Gun, Projectile and HealthBar (once at start-up;
/// repeating is harmless).
void RegisterCombatComponents();

}  // namespace kit
