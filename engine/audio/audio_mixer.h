#pragma once
// The mixer: sources with their settings, the voices that play (a source's own clip and its
// overlapping one-shots, and free sounds placed at a point), and the listener. It renders
// stereo float frames for a device, or only advances the voices when nothing is heard.
//
// The device thread calls Mix while the game thread changes sources, so every operation
// takes the one mutex; Mix holds it only for the length of one device buffer.

#include <cstdint>
#include <memory>
#include <span>
#include <mutex>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/audio/audio_clip.h"
#include "engine/math/quaternion.h"
#include "engine/math/vector.h"

namespace engine {

using AudioSourceId = uint32_t;

/// How a source plays; changes apply to its sounds already playing.
struct AudioSourceSettings {
    /// [0..1]
    float Volume = 1.0f;
    /// Playback rate [x, > 0]; also raises the pitch.
    float Pitch = 1.0f;
    /// Repeats the source's own clip (one-shots never repeat).
    bool Loop = false;
    /// Heard from Position relative to the listener instead of straight in both ears.
    bool Spatial = false;
    Vector3 Position;
    /// Full volume up to this distance [m].
    float MinDistance = 1.0f;
    /// Silent from this distance on [m].
    float MaxDistance = 50.0f;
};

/// Left and right gains of a sound at sourcePosition for a listener at listenerPosition
/// turned by listenerRotation: inverse-distance attenuation between minDistance and
/// maxDistance [m] and a linear pan by the side the sound is on.
std::pair<float, float> SpatialGains(const Vector3& listenerPosition, const Quaternion& listenerRotation,
                                     const Vector3& sourcePosition, float minDistance, float maxDistance);

class AudioMixer {
public:
    /// Voices beyond this many replace the oldest one-shot or point sound.
    static constexpr int kMaxVoices = 64;

    /// outputRate: frames per second the device consumes [Hz].
    explicit AudioMixer(int outputRate = 44100);

    /// Output rate [Hz]; a device sets it when it opens.
    void SetOutputRate(int rate);
    int OutputRate() const;

    AudioSourceId CreateSource();
    /// Stops the source's sounds and forgets it; unknown ids are ignored.
    void DestroySource(AudioSourceId id);
    void SetSettings(AudioSourceId id, const AudioSourceSettings& settings);
    AudioSourceSettings Settings(AudioSourceId id) const;
    /// Where each of these sources now is [m], under one hold of the lock (every moving source,
    /// every frame); unknown ids are ignored.
    void SetPositions(std::span<const std::pair<AudioSourceId, Vector3>> positions);
    void SetClip(AudioSourceId id, std::shared_ptr<const AudioClip> clip);
    std::shared_ptr<const AudioClip> Clip(AudioSourceId id) const;

    /// Plays the source's clip from its start, replacing its own clip if it was playing
    /// (one-shots go on). Nothing happens without a clip.
    void Play(AudioSourceId id);
    /// Plays clip once on the source at volumeScale [0..1] × the source's volume, overlapping
    /// whatever the source already plays.
    void PlayOneShot(AudioSourceId id, std::shared_ptr<const AudioClip> clip, float volumeScale = 1.0f);
    /// Stops the source's own clip and its one-shots.
    void Stop(AudioSourceId id);
    /// True while the source's own clip plays (one-shots do not count).
    bool IsPlaying(AudioSourceId id) const;
    /// Sounds the source is playing: its own clip and its one-shots.
    int VoiceCount(AudioSourceId id) const;
    /// Seconds into the source's own clip [s]; 0 when it is not playing.
    double PlaybackTime(AudioSourceId id) const;

    /// A free sound heard from a fixed point, with the default distances [volume 0..1].
    void PlayAtPoint(std::shared_ptr<const AudioClip> clip, const Vector3& position, float volume = 1.0f);

    void SetListener(const Vector3& position, const Quaternion& rotation);
    /// Where the ears are now [world m].
    Vector3 ListenerPosition() const;
    /// [0..1]
    void SetMasterVolume(float volume);
    float MasterVolume() const;
    /// All sounds playing.
    int ActiveVoices() const;

    /// Renders frames stereo frames (interleaved left, right) into out and advances every voice.
    void Mix(float* out, int frames);
    /// Advances every voice by seconds [s] without rendering (nothing is listening).
    void Advance(double seconds);

private:
    struct Source {
        AudioSourceSettings Settings;
        std::shared_ptr<const AudioClip> Clip;
    };
    struct Voice {
        std::shared_ptr<const AudioClip> Clip;
        AudioSourceId Owner = 0;  // 0: a point sound
        bool Main = false;        // the owner's own clip, which may loop
        double Cursor = 0.0;      // [clip frames]
        float VolumeScale = 1.0f;
        Vector3 Position;         // point sounds only
        uint64_t Serial = 0;
    };

    void AddVoice(Voice voice);
    /// Moves a voice on by frames of output at the owner's pitch; false when it has ended.
    bool Step(Voice& voice, double outputFrames) const;
    std::pair<float, float> Gains(const Voice& voice) const;

    mutable std::mutex m_Mutex;
    int m_OutputRate;
    float m_MasterVolume = 1.0f;
    Vector3 m_ListenerPosition;
    Quaternion m_ListenerRotation;
    AudioSourceId m_NextSource = 1;
    uint64_t m_NextSerial = 1;
    std::unordered_map<AudioSourceId, Source> m_Sources;
    std::vector<Voice> m_Voices;
};

}  // namespace engine
