#pragma once
// What a landed melee blow looks and feels like beyond its damage: both fighters' animations hold
// for a few frames (a hit-stop, never through the time scale, so every scaled timing and the
// pauses stay as they are), the spark grows with the blow, and a heavy blow shakes the camera.

#include "engine/core/object.h"
#include "game/combat/melee_types.h"

namespace engine {
class ParticleEffect;
}

namespace game {

struct HitFeel {
    /// Frames both fighters' animations hold.
    int HoldFrames = 0;
    /// The spark's size against its preset [x].
    float SparkScale = 1;
    /// The camera's shake [m], 0 for none, and how long it lasts [s].
    float Shake = 0;
    float ShakeSeconds = 0;
};

/// How a blow of damage points and kind feels: kicks are the heavy blows.
HitFeel FeelOf(int damage, HitType kind);

/// Plays the feel of a blow from attacker's capsule on victim: holds the attacker's animator (and
/// the victim's when holdVictim), scales the spark (may be null) and shakes the main camera.
void PlayHitFeedback(engine::Object& attacker, engine::Object& victim, const HitFeel& feel,
                     engine::ParticleEffect* spark, bool holdVictim = true);

}  // namespace game
