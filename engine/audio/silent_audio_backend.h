#pragma once
// No device: sounds are not heard but still run their course on the caller's clock, so
// "is playing" ends when the clip would have ended. Used headless and when no device opens.

#include "engine/audio/audio_backend.h"

namespace engine {

class SilentAudioBackend final : public AudioBackend {
public:
    explicit SilentAudioBackend(int outputRate = 44100) : m_OutputRate(outputRate) {}
    std::string Name() const override { return "silent"; }
    int OutputRate() const override { return m_OutputRate; }
    bool Silent() const override { return true; }
    void Start(AudioMixer& mixer) override;
    void Pump(AudioMixer& mixer, float deltaTime) override;

private:
    int m_OutputRate;
};

}  // namespace engine
