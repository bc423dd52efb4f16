#pragma once
// The game's sound: one mixer fed to a device, or to the silent backend when running headless
// or when no device opens; clips from the content folder by name; the listener; sources.

#include <memory>
#include <string>

#include "engine/audio/audio_backend.h"
#include "engine/audio/audio_clip_library.h"
#include "engine/audio/audio_mixer.h"
#include "engine/audio/sound_source.h"

namespace engine {

struct AudioSystemOptions {
    /// No device at all: the silent backend (headless runs, tests).
    bool Silent = false;
    /// Asked of the device [Hz]; the device may choose another.
    int SampleRate = 44100;
    /// Frames per device callback: latency against callback rate.
    int BufferFrames = 1024;
    /// Folder of the .wav clips (content/sounds).
    std::string ClipDirectory = "content/sounds";
};

/// True when the machine has a sound card (/dev/snd), a sound server (PulseAudio, PipeWire), or a
/// driver chosen in SDL_AUDIODRIVER; without one the audio system stays silent at once.
bool HasSoundDevice();

class AudioSystem {
public:
    /// Opens SDL's default audio driver; if no device opens there, SDL's "dummy" driver; if
    /// that fails too (or Silent is asked), the silent backend. Never throws for a missing device.
    explicit AudioSystem(const AudioSystemOptions& options = {});
    /// With a backend made by the caller (tests, tools).
    AudioSystem(std::unique_ptr<AudioBackend> backend, const std::string& clipDirectory);
    ~AudioSystem();
    AudioSystem(const AudioSystem&) = delete;
    AudioSystem& operator=(const AudioSystem&) = delete;

    /// Once per frame with the unscaled frame time [s]: sound is not slowed by the time scale.
    void Update(float unscaledDeltaTime);

    std::string BackendName() const { return m_Backend->Name(); }
    bool Silent() const { return m_Backend->Silent(); }
    AudioMixer& Mixer() { return *m_Mixer; }
    AudioClipLibrary& Clips() { return m_Clips; }

    /// A clip by name from the clip folder; throws AudioError when it is missing (content loading).
    std::shared_ptr<const AudioClip> Clip(const std::string& name) { return m_Clips.Get(name); }
    /// A new source on this system's mixer.
    SoundSource CreateSource() { return SoundSource(m_Mixer); }
    /// Plays clip once, heard from position [volume 0..1]; a null clip is skipped.
    void PlayClipAtPoint(std::shared_ptr<const AudioClip> clip, const Vector3& position, float volume = 1.0f);
    /// Where the ears are: usually the main camera.
    void SetListener(const Vector3& position, const Quaternion& rotation) { m_Mixer->SetListener(position, rotation); }
    Vector3 ListenerPosition() const { return m_Mixer->ListenerPosition(); }
    /// [0..1]
    void SetMasterVolume(float volume) { m_Mixer->SetMasterVolume(volume); }

private:
    std::shared_ptr<AudioMixer> m_Mixer;
    std::unique_ptr<AudioBackend> m_Backend;  // after the mixer: a device closes before it goes
    AudioClipLibrary m_Clips;
};

}  // namespace engine
