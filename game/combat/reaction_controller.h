#pragma once
// A street fighter's hit reactions and death: plays the reaction that fits a blow (animation,
// sound, impact effect) and, on "OnDeath", strips the fighter of melee, physics and navigation
// and counts the kill for the objectives.

#include <cstdint>
#include <string>
#include <vector>

#include "engine/animation/animator.h"
#include "engine/audio/audio_source.h"
#include "engine/core/object.h"
#include "engine/render/particle_effect.h"
#include "game/combat/melee_types.h"

namespace game {

/// One reaction (set in content).
struct Reaction {
    /// Label for content; nothing reads it.
    std::string Name;
    /// The kind of blow this reaction answers.
    HitType Type = HitType::None;
    /// Animation state played as the reaction.
    std::string State;
    /// Cross-fade into State [fraction of that state's length].
    float TransDuration = 0.1f;
    /// Kept for content; nothing reads it.
    std::string DeathState;
    /// Optional sound, played once.
    engine::AudioClipRef Clip;
    /// Optional effect shown at the hit point (only by reactions that have one).
    engine::Handle<engine::ParticleEffect> HitParticle;

    void Describe(engine::FieldVisitor& v);
};

class ReactionController : public engine::Component {
    TETHER_COMPONENT(ReactionController)
public:
    /// Normalized time of the reaction state past which the reaction is over.
    static constexpr float kReactionEndTime = 0.95f;

    /// The one on this object when left empty.
    engine::Handle<engine::Animator> ThisAnimator;
    /// The one on this object when left empty.
    engine::Handle<engine::AudioSource> ThisAudioSource;
    /// Animator layer on which the end of a reaction is watched.
    std::int32_t ReactionLayer = 2;
    /// Played when no entry of AllReactions matches, and by React().
    game::Reaction Default;
    /// Searched in order; the first entry of the blow's kind wins.
    std::vector<game::Reaction> AllReactions;
    /// A police fighter: its death is not counted for the objectives.
    bool IsPolice = false;

    /// From the start of a reaction until its state is nearly over (not an editor field).
    bool Reacting = false;

    void Describe(engine::FieldVisitor& v) override;
    static void DescribeMethods(engine::MethodTable& t);
    void Start() override;
    /// The reaction watch.
    void Update() override;

    /// The reaction for hit, with its impact effect at HitPoint [world m]; React() when none matches.
    void React(HitType hit, const engine::Vector3& HitPoint);
    /// The reaction for hit; React() when none matches.
    void React(HitType hit);
    void React(const game::Reaction& reaction);
    /// The Default reaction.
    void React();
    /// Receiver of "OnDeath": the death, once.
    void OnDeath();

    bool IsDead() const { return isdead; }
    const game::Reaction& Last() const { return LastReaction; }

private:
    void Play(const game::Reaction& r, const engine::Vector3* hitPoint);
    const game::Reaction* Find(HitType hit) const;

    bool isdead = false;
    game::Reaction LastReaction;
};

}  // namespace game
