#pragma once
// A sound held in memory as float samples in -1..1 at its own rate; the mixer resamples it
// to the output rate as it plays, so clips of any common rate mix together.

#include <cstdint>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

namespace engine {

/// An audio file or device that cannot be used; the message names the file or the driver.
class AudioError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class AudioClip {
public:
    /// Reads a RIFF/WAVE file: PCM 8 or 16 bit, or 32-bit float; mono or stereo; any rate.
    static std::shared_ptr<const AudioClip> LoadWav(const std::string& path);
    /// Decodes WAVE bytes; sourceName stands for the file in error messages and names the clip.
    static std::shared_ptr<const AudioClip> FromWavBytes(std::span<const uint8_t> bytes, const std::string& sourceName);
    /// A clip from interleaved samples in -1..1 [channels 1 or 2, sampleRate Hz > 0].
    static std::shared_ptr<const AudioClip> FromSamples(std::string name, int sampleRate, int channels,
                                                        std::vector<float> samples);

    const std::string& Name() const { return m_Name; }
    /// [Hz]
    int SampleRate() const { return m_SampleRate; }
    /// 1 (mono) or 2 (stereo).
    int Channels() const { return m_Channels; }
    /// Sample frames (one value per channel each).
    int64_t Frames() const { return static_cast<int64_t>(m_Samples.size()) / m_Channels; }
    /// Duration at pitch 1 [s].
    double Length() const { return static_cast<double>(Frames()) / m_SampleRate; }
    /// Interleaved samples in -1..1.
    const std::vector<float>& Samples() const { return m_Samples; }

private:
    AudioClip(std::string name, int sampleRate, int channels, std::vector<float> samples);

    std::string m_Name;
    int m_SampleRate;
    int m_Channels;
    std::vector<float> m_Samples;
};

/// Encodes interleaved samples (clamped to -1..1) as a 16-bit PCM WAVE file image.
std::vector<uint8_t> EncodeWav16(int sampleRate, int channels, std::span<const float> samples);
/// Writes EncodeWav16's image to path; throws AudioError when the file cannot be written.
void WriteWav16(const std::string& path, int sampleRate, int channels, std::span<const float> samples);

}  // namespace engine
