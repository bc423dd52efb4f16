/*
 * Turns the damage and kind of a blow into hold frames, spark size and camera shake, then applies
 * them to the scene. FeelOf only calculates, and clamps what it derives from damage.
 * PlayHitFeedback takes that result and skips an animator, spark or main camera that is not there.
 */
#include "game/combat/hit_feedback.h"

#include <algorithm>

#include "engine/animation/animator.h"
#include "engine/core/world.h"
#include "engine/render/camera.h"
#include "engine/render/particle_effect.h"

namespace game {

HitFeel FeelOf(int damage, HitType kind) {
    HitFeel f;
    const bool heavy = kind == HitType::RightKick || kind == HitType::LeftKick;
    const float d = static_cast<float>(std::max(damage, 0));
    // Damage 25 gives 3 + 1 = 4 frames; from 60 on it stays at 6.
    f.HoldFrames = std::clamp(3 + static_cast<int>(d / 20.0f), 3, 6);
    f.SparkScale = std::clamp(d / 20.0f, 1.0f, 2.5f);
    if (heavy) {
        // A kick of 40 gives 0.04 + 0.06 = 0.10; the upper limit is reached at about 53.
        f.Shake = std::clamp(0.04f + d * 0.0015f, 0.04f, 0.12f);
        f.ShakeSeconds = 0.18f;
    }
    return f;
}

void PlayHitFeedback(engine::Object& attacker, engine::Object& victim, const HitFeel& feel,
                     engine::ParticleEffect* spark, bool holdVictim) {
    // A capsule sits on a limb, so the attacker's animator may be on a parent.
    auto animatorOf = [](engine::Object& o) -> engine::Animator* {
        if (auto* a = o.GetComponent<engine::Animator>()) return a;
        return o.GetComponentInParent<engine::Animator>();
    };
    if (engine::Animator* a = animatorOf(attacker)) a->Hold(feel.HoldFrames);
    if (engine::Animator* a = holdVictim ? animatorOf(victim) : nullptr) a->Hold(feel.HoldFrames);
    if (spark) spark->Scale = feel.SparkScale;
    if (feel.Shake > 0)
        if (engine::Camera* cam = engine::Camera::Main(attacker.GetWorld())) cam->Shake(feel.Shake, feel.ShakeSeconds);
}

}  // namespace game
