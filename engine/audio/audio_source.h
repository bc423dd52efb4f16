#pragma once
// Sound on objects: a clip named in content, the audio source component, and the world system
// that owns the mixer and keeps spatial sources where their objects are.

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/audio/audio_system.h"
#include "engine/core/world.h"

namespace engine {

/// A clip set in content by name (content/sounds/NAME.wav); empty when no clip is set.
struct AudioClipRef {
    std::string Name;
    explicit operator bool() const { return !Name.empty(); }
    bool operator==(const AudioClipRef&) const = default;
};

template <>
const FieldOps& FieldOpsFor<AudioClipRef>();

class AudioSource final : public Component {
    TETHER_COMPONENT(AudioSource)
public:
    AudioClipRef Clip;
    /// [0..1]
    float Volume = 1.0f;
    /// [x, > 0]
    float Pitch = 1.0f;
    bool Loop = false;
    bool PlayOnAwake = false;
    /// Heard from the object's place (true) or in both ears alike.
    bool Spatial = false;
    /// Full volume up to MinDistance, silent from MaxDistance [m].
    float MinDistance = 2.0f;
    float MaxDistance = 60.0f;
    void Describe(FieldVisitor& v) override {
        v.Field("Clip", Clip);
        v.Field("Volume", Volume);
        v.Field("Pitch", Pitch);
        v.Field("Loop", Loop);
        v.Field("PlayOnAwake", PlayOnAwake);
        v.Field("Spatial", Spatial);
        v.Field("MinDistance", MinDistance);
        v.Field("MaxDistance", MaxDistance);
    }

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    /// Play and Stop can be wired to editor events (a button's click sound).
    static void DescribeMethods(MethodTable& t) {
        t.Add("Play", &AudioSource::Play);
        t.Add("Stop", &AudioSource::Stop);
    }

    void Play();
    void Stop();
    bool IsPlaying() const { return m_Source.IsPlaying(); }
    /// What the mixer holds for this source (defaults when there is no sound in this world).
    AudioSourceSettings MixerSettings() const { return m_Source.Settings(); }
    /// Plays clip once at volumeScale × Volume, over whatever already plays; an empty clip is skipped.
    void PlayOneShot(const AudioClipRef& clip, float volumeScale = 1.0f);
    /// Plays clip once at a point of the world (no source needed).
    static void PlayClipAtPoint(World& world, const AudioClipRef& clip, const Vector3& position, float volume = 1.0f);

private:
    friend class AudioModule;
    void Apply();
    SoundSource m_Source;
    int m_ModuleIndex = -1;
    Vector3 m_SentPosition;  // where the mixer last heard it is
    bool m_PositionSent = false;
};

class AudioModule final : public WorldSystem {
public:
    explicit AudioModule(const AudioSystemOptions& options) : m_System(options) {}
    AudioSystem& System() { return m_System; }
    /// The clip of a reference; null (with one warning per name) when it is missing.
    std::shared_ptr<const AudioClip> Resolve(const AudioClipRef& ref);
    /// Where the ears are (the main camera sets it each frame).
    void SetListener(const Vector3& position, const Quaternion& rotation) { m_System.SetListener(position, rotation); }
    SystemOrder Order() const override { return {FramePhase::Audio, {}}; }
    /// Spatial sources follow their objects; the mixer advances on unscaled time.
    void Run(World& world, float dt) override;

private:
    friend class AudioSource;
    AudioSystem m_System;
    std::vector<AudioSource*> m_Spatial;
    std::vector<std::pair<AudioSourceId, Vector3>> m_Moved;  // this frame's, kept for its capacity
};

}  // namespace engine
