#pragma once
// Where mixed sound goes: a device that pulls frames on its own thread, or nowhere.

#include <string>

namespace engine {

class AudioMixer;

class AudioBackend {
public:
    virtual ~AudioBackend() = default;
    /// Short description for logs and reports ("silent", "sdl:pulseaudio"...).
    virtual std::string Name() const = 0;
    /// Output rate the mixer must produce [Hz].
    virtual int OutputRate() const = 0;
    /// True when nothing is heard and voices advance only by Pump.
    virtual bool Silent() const = 0;
    /// Starts feeding the mixer; a device begins calling its Mix from then on.
    virtual void Start(AudioMixer& mixer) = 0;
    /// Once per frame with the unscaled frame time [s]: advances voices where no device clock does.
    virtual void Pump(AudioMixer& mixer, float deltaTime) = 0;
};

}  // namespace engine
