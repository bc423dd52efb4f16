#pragma once
// One source of sound on an object: its clip and settings in the mixer, released with it.
// A default-made source is detached: every call does nothing and reads as silent.

#include <memory>

#include "engine/audio/audio_mixer.h"

namespace engine {

class SoundSource {
public:
    SoundSource() = default;
    explicit SoundSource(std::shared_ptr<AudioMixer> mixer);
    ~SoundSource();
    SoundSource(SoundSource&& other) noexcept;
    SoundSource& operator=(SoundSource&& other) noexcept;
    SoundSource(const SoundSource&) = delete;
    SoundSource& operator=(const SoundSource&) = delete;

    bool Attached() const { return m_Mixer != nullptr; }
    /// Its number in the mixer (0 when detached), for calls that handle many sources at once.
    AudioSourceId Id() const { return m_Mixer ? m_Id : 0; }

    void SetClip(std::shared_ptr<const AudioClip> clip);
    std::shared_ptr<const AudioClip> Clip() const;
    /// [0..1]
    void SetVolume(float volume);
    float Volume() const;
    /// Playback rate and pitch [x, > 0].
    void SetPitch(float pitch);
    void SetLoop(bool loop);
    /// Heard from a point (true) or straight in both ears (false, the default).
    void SetSpatial(bool spatial);
    /// Where a spatial source is [m]; the owner updates it as the object moves.
    void SetPosition(const Vector3& position);
    /// Full volume up to minDistance, silent from maxDistance on [m].
    void SetDistances(float minDistance, float maxDistance);
    AudioSourceSettings Settings() const;
    void SetSettings(const AudioSourceSettings& settings);

    /// Plays the clip from its start (restarting it if it plays); one-shots go on.
    void Play();
    /// Plays clip once at volumeScale [0..1] × Volume, overlapping what already plays.
    void PlayOneShot(std::shared_ptr<const AudioClip> clip, float volumeScale = 1.0f);
    /// Stops the clip and the one-shots.
    void Stop();
    /// True while the clip plays (one-shots do not count).
    bool IsPlaying() const;
    /// The clip and one-shots now playing.
    int VoiceCount() const;
    /// Seconds into the clip [s].
    double Time() const;

private:
    template <class F>
    void Edit(F&& change);

    std::shared_ptr<AudioMixer> m_Mixer;
    AudioSourceId m_Id = 0;
};

}  // namespace engine
