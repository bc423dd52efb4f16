#pragma once
// A hit capsule: the trigger collider on a fighter's fist or foot. Armed by the fighter's hit
// machine while a hit runs; its first contact disarms it, shows the impact, damages whatever
// health the touched object has and makes the victim react with the kind of the running hit.

#include "engine/audio/audio_source.h"
#include "engine/core/object.h"
#include "engine/render/particle_effect.h"
#include "game/combat/melee_types.h"
#include "kit/character/character_health.h"

namespace game {

class HitCap : public engine::Component {
    TETHER_COMPONENT(HitCap)
public:
    /// Damage of this capsule. Kit characters take the value it had when the capsule started.
    game::HitPacket HitPacket;
    /// Kind of the running hit; written by the fighter's hit machine at each start.
    HitType Reaction = HitType::None;
    /// Optional impact effect, reused at every contact.
    engine::Handle<engine::ParticleEffect> HitEffect;
    /// Optional impact sound.
    engine::AudioClipRef HitSound;
    /// The capsule's own audio source; replaced at start by the one on this object.
    engine::Handle<engine::AudioSource> source;

    void Describe(engine::FieldVisitor& v) override;
    void Start() override;
    void OnTriggerEnter(engine::Collider& col) override;

    engine::Collider* Cap() const { return ThisCap.Get(); }
    /// The damage in the kit's form, as kit characters receive it.
    const kit::HitRecord& CoverHit() const { return CoverHitPacket; }

private:
    engine::Handle<engine::Collider> ThisCap;
    kit::HitRecord CoverHitPacket;
};

}  // namespace game
