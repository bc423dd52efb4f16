/*
 * Chooses an audio backend, ties it to one mixer and passes frame time and one-shot sounds on to
 * them. The options constructor picks the backend through OpenBackend and delegates to the
 * constructor that takes a finished one, so both share the same start-up. Update then has to run
 * once per frame, since the silent backend moves sounds along by that time alone.
 */
#include "engine/audio/audio_system.h"

#include <cstdlib>
#include <filesystem>

#include "engine/audio/sdl_audio_backend.h"
#include "engine/audio/silent_audio_backend.h"
#include "engine/log/log.h"

namespace engine {

// Checks run from the cheapest explicit choice to socket files under XDG_RUNTIME_DIR; an
// environment variable that is set but empty counts as unset.
bool HasSoundDevice() {
    // A driver chosen by hand is tried as it is.
    if (const char* chosen = std::getenv("SDL_AUDIODRIVER"); chosen && *chosen) return true;
    // With an error_code, exists() reports an unreadable path as false instead of throwing.
    std::error_code ignored;
    if (std::filesystem::exists("/dev/snd", ignored)) return true;
    if (const char* pulse = std::getenv("PULSE_SERVER"); pulse && *pulse) return true;
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && *runtime) {
        const std::filesystem::path dir(runtime);
        if (std::filesystem::exists(dir / "pulse" / "native", ignored) || std::filesystem::exists(dir / "pipewire-0", ignored))
            return true;
    }
    return false;
}

namespace {
std::unique_ptr<AudioBackend> OpenBackend(const AudioSystemOptions& options) {
    if (options.Silent) return std::make_unique<SilentAudioBackend>(options.SampleRate);
    // Without a sound card or sound server the default driver only fills stderr with its own
    // complaints before failing: say it once and stay silent.
    if (!HasSoundDevice()) {
        Log().warn("Sound is off: no sound device");
        return std::make_unique<SilentAudioBackend>(options.SampleRate);
    }
    // Only AudioError means falling back to silence; other exceptions pass through to the caller.
    try {
        return SdlAudioBackend::Open("", options.SampleRate, options.BufferFrames);
    } catch (const AudioError& e) {
        Log().warn("Sound is off: {}", e.what());
    }
    return std::make_unique<SilentAudioBackend>(options.SampleRate);
}
}  // namespace

AudioSystem::AudioSystem(const AudioSystemOptions& options)
    : AudioSystem(OpenBackend(options), options.ClipDirectory) {}

AudioSystem::AudioSystem(std::unique_ptr<AudioBackend> backend, const std::string& clipDirectory)
    : m_Mixer(std::make_shared<AudioMixer>(backend ? backend->OutputRate() : 44100)),
      m_Backend(backend ? std::move(backend) : std::make_unique<SilentAudioBackend>()),
      m_Clips(clipDirectory) {
    // Start sets the mixer's rate to the one the backend runs at, so the log line below has to
    // follow it.
    m_Backend->Start(*m_Mixer);
    Log().info("Audio: {} at {} Hz", m_Backend->Name(), m_Mixer->OutputRate());
}

AudioSystem::~AudioSystem() = default;

void AudioSystem::Update(float unscaledDeltaTime) { m_Backend->Pump(*m_Mixer, unscaledDeltaTime); }

void AudioSystem::PlayClipAtPoint(std::shared_ptr<const AudioClip> clip, const Vector3& position, float volume) {
    m_Mixer->PlayAtPoint(std::move(clip), position, volume);
}

}  // namespace engine
