#pragma once
// Where the kit calls into the game. The game installs these at start-up (game::Install);
// the kit never includes game code. Unset hooks are skipped.

#include <functional>

namespace engine {
class Component;
class Object;
}  // namespace engine

namespace kit {

struct Hooks {
    /// First thing the player controller does every frame (the hero's melee step).
    static inline std::function<void(engine::Object& hero)> MeleeStep;
    /// The character carrying the player controller died.
    static inline std::function<void(engine::Object& hero)> HeroDied;
    /// A damage step took an AI-flagged character from above zero to zero or below
    /// (after "OnDead" was sent to it).
    static inline std::function<void(engine::Object& character)> AIKilled;
};

}  // namespace kit
