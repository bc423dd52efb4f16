#pragma once
// Where the kit calls into the game. Each world has its own set (world state), which the game
// fills in when it builds the world (game::Install); the kit never includes game code. Unset
// hooks are skipped.

#include <functional>

#include "engine/core/world.h"

namespace engine {
class Component;
class Object;
}  // namespace engine

namespace kit {

struct Hooks {
    /// This world's hooks; an empty set on first use.
    static Hooks& Of(engine::World& world) { return world.State<Hooks>(); }

    /// First thing the player controller does every frame (the hero's melee step).
    std::function<void(engine::Object& hero)> MeleeStep;
    /// The character carrying the player controller died.
    std::function<void(engine::Object& hero)> HeroDied;
    /// A damage step took an AI-flagged character from above zero to zero or below
    /// (after "OnDead" was sent to it).
    std::function<void(engine::Object& character)> AIKilled;

    /// A gun fired one shot; delay [s] is 0 for the frame's first shot and one shot interval
    /// (1 / FireRate) more for each further shot of the same frame. For guns that do not report
    /// by message.
    std::function<void(engine::Object& gun, float delay)> ShotFired;
    /// A bullet (reporting by direct calls) struck an object without a kit health: the game
    /// damages its fighter health there (10 points a bullet). Returns whether it did.
    std::function<bool(engine::Object& struck)> BulletHitFighter;
    /// A bullet or projectile struck an object that neither a kit health nor BulletHitFighter /
    /// ProjectileHitFighter took: the game passes the damage to a destructible part there.
    /// Returns whether it did.
    std::function<bool(engine::Object& struck, float damage)> BulletHitPart;
    /// A projectile (reporting by direct calls) struck an object without a kit health: the game
    /// damages its fighter health there by damage (the projectile's, truncated towards zero).
    /// Returns whether it did.
    std::function<bool(engine::Object& struck, int damage)> ProjectileHitFighter;
    /// A kit health took a hit reported by a direct call (no "OnHit" went out): once per hit,
    /// after the damage.
    std::function<void(engine::Object& struck)> CharacterHit;

    /// The game's AI component of a character object (the kit does not know its type); unset:
    /// no character has an AI.
    std::function<engine::Component*(engine::Object&)> FindAI;
};

}  // namespace kit
