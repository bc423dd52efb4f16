/*
 * Opens an SDL output device and lets SDL's audio thread pull stereo float frames from the mixer.
 * Open negotiates rate and buffer size and leaves the device paused; Start hands over the mixer
 * and unpauses it. From then on Callback runs on SDL's thread, and the destructor closes the
 * device before giving back the subsystem count. The mixer must therefore outlive the backend.
 */
#include "engine/audio/sdl_audio_backend.h"

#include <cstring>

#include <SDL.h>

#include "engine/audio/audio_mixer.h"

namespace engine {

std::unique_ptr<SdlAudioBackend> SdlAudioBackend::Open(const std::string& driver, int rate, int bufferFrames) {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0)
        throw AudioError(std::string("SDL audio: cannot start: ") + SDL_GetError());
    // The subsystem is counted per Open; every failure below gives its count back.
    if (!driver.empty()) {
        const char* current = SDL_GetCurrentAudioDriver();
        if (!current || driver != current) {
            SDL_AudioQuit();
            if (SDL_AudioInit(driver.c_str()) != 0) {
                // The text is copied before the subsystem is shut down, because later SDL calls
                // may replace it.
                std::string error = SDL_GetError();
                SDL_QuitSubSystem(SDL_INIT_AUDIO);
                throw AudioError("SDL audio driver \"" + driver + "\": cannot start: " + error);
            }
        }
    }
    const char* current = SDL_GetCurrentAudioDriver();
    std::string driverName = current ? current : "none";

    // The constructor is private, so make_unique cannot reach it. The heap address stays the same
    // when the pointer is returned, which lets it serve as userdata. Until m_Device is set, the
    // destructor gives nothing back, so a failed open does not return its count twice.
    std::unique_ptr<SdlAudioBackend> backend(new SdlAudioBackend());
    SDL_AudioSpec want;
    SDL_zero(want);
    want.freq = rate;
    want.format = AUDIO_F32SYS;
    want.channels = 2;
    want.samples = static_cast<Uint16>(bufferFrames);
    want.callback = &SdlAudioBackend::Callback;
    want.userdata = backend.get();
    SDL_AudioSpec have;
    // Only rate and buffer size may differ from the request. SDL converts format and channels
    // itself, so Callback can rely on two floats per frame.
    SDL_AudioDeviceID device = SDL_OpenAudioDevice(nullptr, 0, &want, &have,
                                                   SDL_AUDIO_ALLOW_FREQUENCY_CHANGE | SDL_AUDIO_ALLOW_SAMPLES_CHANGE);
    if (device == 0) {
        std::string error = SDL_GetError();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        throw AudioError("SDL audio driver \"" + driverName + "\": no output device opens: " + error);
    }
    backend->m_Device = device;
    backend->m_Driver = driverName;
    backend->m_Rate = have.freq;
    backend->m_BufferFrames = have.samples;
    return backend;
}

SdlAudioBackend::~SdlAudioBackend() {
    if (m_Device != 0) {
        // Closing waits for a callback in progress, so the mixer is not touched afterwards.
        SDL_CloseAudioDevice(m_Device);
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
}

// The rate and the mixer are set before unpausing, so the first buffers are rendered with both in
// place.
void SdlAudioBackend::Start(AudioMixer& mixer) {
    mixer.SetOutputRate(m_Rate);
    m_Mixer.store(&mixer);
    SDL_PauseAudioDevice(m_Device, 0);
}

void SdlAudioBackend::Callback(void* user, uint8_t* stream, int length) {
    auto* self = static_cast<SdlAudioBackend*>(user);
    self->m_Callbacks.fetch_add(1);
    AudioMixer* mixer = self->m_Mixer.load();
    if (!mixer) {
        std::memset(stream, 0, static_cast<size_t>(length));
        return;
    }
    // A frame is 2 × 4 bytes, so a buffer of 4096 bytes asks for 512 frames.
    mixer->Mix(reinterpret_cast<float*>(stream), length / static_cast<int>(2 * sizeof(float)));
}

}  // namespace engine
