#pragma once
// Small building blocks for making sound effects from nothing: oscillators with pitch sweeps,
// seeded noise, one-pole filters and envelopes, all on mono float buffers.

#include <cstdint>
#include <functional>
#include <vector>

namespace tools {

using Buffer = std::vector<float>;

inline constexpr int kRate = 22050;

/// Deterministic noise so every run writes the same files.
class Noise {
public:
    explicit Noise(uint32_t seed) : m_State(seed ? seed : 1u) {}
    /// Uniform in -1..1.
    float Next();

private:
    uint32_t m_State;
};

enum class Wave { Sine, Square, Saw, Triangle };

/// Samples for seconds [s].
int Samples(float seconds);
/// An oscillator whose frequency [Hz] follows hz(t) over seconds [s], phase-continuous.
Buffer Tone(Wave wave, float seconds, const std::function<float(float)>& hz);
/// White noise for seconds [s].
Buffer WhiteNoise(float seconds, uint32_t seed);
/// One-pole low-pass whose cutoff [Hz] follows cutoff(t).
void LowPass(Buffer& b, const std::function<float(float)>& cutoff);
/// One-pole high-pass at cutoff [Hz].
void HighPass(Buffer& b, float cutoff);
/// Multiplies by an attack-then-exponential-decay envelope: rises over attack [s], then falls
/// by a factor e every decay [s].
void Envelope(Buffer& b, float attack, float decay);
/// Multiplies by gain(t).
void Shape(Buffer& b, const std::function<float(float)>& gain);
/// Adds b × gain into a, starting at offset [s]; a grows as needed.
void Mix(Buffer& a, const Buffer& b, float gain = 1.0f, float offset = 0.0f);
/// Soft saturation for grit: tanh(drive × x) / tanh(drive).
void Drive(Buffer& b, float drive);
/// Short fades at both ends so no clip starts or stops with a click.
void Fade(Buffer& b, float in = 0.002f, float out = 0.01f);
/// Scales to the given peak.
void Normalize(Buffer& b, float peak = 0.9f);

}  // namespace tools
