#pragma once
// An SDL2 output device: SDL's audio thread calls back for each buffer and the mixer renders
// into it. SDL types stay in the .cpp.

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "engine/audio/audio_backend.h"

namespace engine {

class SdlAudioBackend final : public AudioBackend {
public:
    /// Opens an output device of SDL's audio driver (driver empty: SDL's choice, which honours
    /// SDL_AUDIODRIVER) asking for stereo float at rate [Hz] with bufferFrames per callback.
    /// Throws AudioError naming the driver when SDL's audio cannot start or no device opens.
    static std::unique_ptr<SdlAudioBackend> Open(const std::string& driver = "", int rate = 44100,
                                                 int bufferFrames = 1024);
    ~SdlAudioBackend() override;
    SdlAudioBackend(const SdlAudioBackend&) = delete;
    SdlAudioBackend& operator=(const SdlAudioBackend&) = delete;

    std::string Name() const override { return "sdl:" + m_Driver; }
    int OutputRate() const override { return m_Rate; }
    bool Silent() const override { return false; }
    void Start(AudioMixer& mixer) override;
    void Pump(AudioMixer&, float) override {}

    /// Buffers the device has asked for so far.
    uint64_t CallbackCount() const { return m_Callbacks.load(); }
    /// Frames per callback the device settled on.
    int BufferFrames() const { return m_BufferFrames; }

private:
    SdlAudioBackend() = default;
    static void Callback(void* user, uint8_t* stream, int length);

    uint32_t m_Device = 0;
    std::string m_Driver;
    int m_Rate = 0;
    int m_BufferFrames = 0;
    std::atomic<AudioMixer*> m_Mixer{nullptr};
    std::atomic<uint64_t> m_Callbacks{0};
};

}  // namespace engine
