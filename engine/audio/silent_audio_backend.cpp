/*
 * Takes sounds through their course without a device, by advancing the mixer with each Pump.
 */
#include "engine/audio/silent_audio_backend.h"

#include "engine/audio/audio_mixer.h"

namespace engine {

void SilentAudioBackend::Start(AudioMixer& mixer) { mixer.SetOutputRate(m_OutputRate); }

void SilentAudioBackend::Pump(AudioMixer& mixer, float deltaTime) { mixer.Advance(deltaTime); }

}  // namespace engine
