#include "engine/audio/audio_system.h"

#include "engine/audio/sdl_audio_backend.h"
#include "engine/audio/silent_audio_backend.h"
#include "engine/log/log.h"

namespace engine {

namespace {
std::unique_ptr<AudioBackend> OpenBackend(const AudioSystemOptions& options) {
    if (options.Silent) return std::make_unique<SilentAudioBackend>(options.SampleRate);
    // A machine without a sound card usually starts the default driver but opens no device;
    // SDL's dummy driver then keeps real-time playback without output.
    for (const char* driver : {"", "dummy"}) {
        try {
            return SdlAudioBackend::Open(driver, options.SampleRate, options.BufferFrames);
        } catch (const AudioError& e) {
            Log().warn("{}", e.what());
        }
    }
    Log().warn("No audio device: sound is silent");
    return std::make_unique<SilentAudioBackend>(options.SampleRate);
}
}  // namespace

AudioSystem::AudioSystem(const AudioSystemOptions& options)
    : AudioSystem(OpenBackend(options), options.ClipDirectory) {}

AudioSystem::AudioSystem(std::unique_ptr<AudioBackend> backend, const std::string& clipDirectory)
    : m_Mixer(std::make_shared<AudioMixer>(backend ? backend->OutputRate() : 44100)),
      m_Backend(backend ? std::move(backend) : std::make_unique<SilentAudioBackend>()),
      m_Clips(clipDirectory) {
    m_Backend->Start(*m_Mixer);
    Log().info("Audio: {} at {} Hz", m_Backend->Name(), m_Mixer->OutputRate());
}

AudioSystem::~AudioSystem() = default;

void AudioSystem::Update(float unscaledDeltaTime) { m_Backend->Pump(*m_Mixer, unscaledDeltaTime); }

void AudioSystem::PlayClipAtPoint(std::shared_ptr<const AudioClip> clip, const Vector3& position, float volume) {
    m_Mixer->PlayAtPoint(std::move(clip), position, volume);
}

}  // namespace engine
