#pragma once
// A kit character's own sounds: footsteps paced by the distance walked, a thud on landing, a grunt
// when hit (told by "OnHit" or seen as a drop of its kit health) and a cry on death. Played through the object's AudioSource when it has one,
// otherwise placed at the character.

#include <vector>

#include "engine/audio/audio_source.h"
#include "engine/core/object.h"

namespace kit {

class CharacterSounds : public engine::Component {
    TETHER_COMPONENT(CharacterSounds)
public:
    /// One is picked at random per step.
    std::vector<engine::AudioClipRef> FootstepClips{{"footstep_1"}, {"footstep_2"}, {"footstep_3"}, {"footstep_4"}};
    /// Distance between two footsteps [m].
    float StepDistance = 1.4f;
    /// [0..1]
    float FootstepVolume = 0.5f;
    engine::AudioClipRef LandClip{"footstep_2"};
    /// Falls shorter than this land silently [s].
    float MinAirTime = 0.3f;
    std::vector<engine::AudioClipRef> HurtClips{{"grunt_1"}, {"grunt_2"}};
    /// At most one grunt per this long [s].
    float HurtInterval = 0.5f;
    std::vector<engine::AudioClipRef> DeathClips{{"scream_1"}, {"scream_2"}};
    /// [0..1]
    float VoiceVolume = 0.8f;
    void Describe(engine::FieldVisitor& v) override {
        v.Field("FootstepClips", FootstepClips);
        v.Field("StepDistance", StepDistance);
        v.Field("FootstepVolume", FootstepVolume);
        v.Field("LandClip", LandClip);
        v.Field("MinAirTime", MinAirTime);
        v.Field("HurtClips", HurtClips);
        v.Field("HurtInterval", HurtInterval);
        v.Field("DeathClips", DeathClips);
        v.Field("VoiceVolume", VoiceVolume);
    }
    static void DescribeMethods(engine::MethodTable& t) {
        t.Add("OnHit", &CharacterSounds::OnHit);
        t.Add("OnDead", &CharacterSounds::OnDead);
    }

    void Update() override;
    /// Receiver of "OnHit": a grunt (the hit record is not needed).
    void OnHit();
    /// Receiver of "OnDead": a cry, once.
    void OnDead();

    /// Footsteps played so far (for tests and the object browser).
    int Footsteps() const { return m_Footsteps; }

private:
    void Play(const std::vector<engine::AudioClipRef>& clips, float volume);
    void Play(const engine::AudioClipRef& clip, float volume);

    float m_LastHealth = -1;
    float m_Walked = 0;
    float m_AirTime = 0;
    double m_LastHurt = -1e9;
    bool m_Cried = false;
    int m_Footsteps = 0;
};

}  // namespace kit
