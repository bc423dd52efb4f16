/*
 * Provides the building blocks for synthesised clips: sources that create a buffer of samples, and
 * filters, gain curves and mixing that change one in place. Functions of time get seconds from the
 * buffer's start. Levels may pass 1 along the way, until Normalize sets the final peak.
 */
#include "synth.h"

#include <algorithm>
#include <cmath>

namespace tools {

namespace {
constexpr float kTau = 6.28318530718f;
float T(size_t i) { return static_cast<float>(i) / kRate; }
}  // namespace

// A xorshift generator scaled to -1..1. A state of zero would stay zero and give -1 each time, so
// seeds must not be zero.
float Noise::Next() {
    m_State ^= m_State << 13;
    m_State ^= m_State >> 17;
    m_State ^= m_State << 5;
    return static_cast<float>(m_State) / 2147483648.0f - 1.0f;
}

int Samples(float seconds) { return static_cast<int>(std::lround(seconds * kRate)); }

Buffer Tone(Wave wave, float seconds, const std::function<float(float)>& hz) {
    Buffer b(static_cast<size_t>(Samples(seconds)));
    float phase = 0.0f;
    for (size_t i = 0; i < b.size(); ++i) {
        float p = phase - std::floor(phase);
        switch (wave) {
        case Wave::Sine: b[i] = std::sin(kTau * p); break;
        case Wave::Square: b[i] = p < 0.5f ? 1.0f : -1.0f; break;
        case Wave::Saw: b[i] = 2.0f * p - 1.0f; break;
        case Wave::Triangle: b[i] = 1.0f - 4.0f * std::abs(p - 0.5f); break;
        }
        // Adding up the phase, in cycles, lets the pitch change without a jump in the wave.
        phase += hz(T(i)) / kRate;
    }
    return b;
}

Buffer WhiteNoise(float seconds, uint32_t seed) {
    Noise noise(seed);
    Buffer b(static_cast<size_t>(Samples(seconds)));
    for (float& s : b) s = noise.Next();
    return b;
}

void LowPass(Buffer& b, const std::function<float(float)>& cutoff) {
    float y = 0.0f;
    for (size_t i = 0; i < b.size(); ++i) {
        // Worked out per sample because the cutoff may move; 400 Hz gives about 0.11.
        float a = 1.0f - std::exp(-kTau * cutoff(T(i)) / kRate);
        y += a * (b[i] - y);
        b[i] = y;
    }
}

void HighPass(Buffer& b, float cutoff) {
    float rc = 1.0f / (kTau * cutoff);
    float dt = 1.0f / kRate;
    float a = rc / (rc + dt);
    float prevIn = 0.0f, prevOut = 0.0f;
    for (float& s : b) {
        float out = a * (prevOut + s - prevIn);
        prevIn = s;
        prevOut = out;
        s = out;
    }
}

void Envelope(Buffer& b, float attack, float decay) {
    for (size_t i = 0; i < b.size(); ++i) {
        float t = T(i);
        // After the attack the gain falls to 37 % in every decay seconds and does not quite reach
        // zero.
        float g = t < attack ? t / attack : std::exp(-(t - attack) / decay);
        b[i] *= g;
    }
}

void Shape(Buffer& b, const std::function<float(float)>& gain) {
    for (size_t i = 0; i < b.size(); ++i) b[i] *= gain(T(i));
}

void Mix(Buffer& a, const Buffer& b, float gain, float offset) {
    auto start = static_cast<size_t>(Samples(offset));
    // Grows the target with silence when needed, so mixing into an empty buffer works. The offset
    // must not be negative.
    if (a.size() < start + b.size()) a.resize(start + b.size(), 0.0f);
    for (size_t i = 0; i < b.size(); ++i) a[start + i] += b[i] * gain;
}

void Drive(Buffer& b, float drive) {
    // Dividing by this keeps full scale at 1, while quieter samples rise: 0.5 at drive 2 becomes
    // about 0.79. Drive must not be zero.
    float norm = std::tanh(drive);
    for (float& s : b) s = std::tanh(drive * s) / norm;
}

void Fade(Buffer& b, float in, float out) {
    auto nIn = std::min(b.size(), static_cast<size_t>(Samples(in)));
    auto nOut = std::min(b.size(), static_cast<size_t>(Samples(out)));
    for (size_t i = 0; i < nIn; ++i) b[i] *= static_cast<float>(i) / static_cast<float>(nIn);
    for (size_t i = 0; i < nOut; ++i) b[b.size() - 1 - i] *= static_cast<float>(i) / static_cast<float>(nOut);
}

void Normalize(Buffer& b, float peak) {
    float m = 0.0f;
    for (float s : b) m = std::max(m, std::abs(s));
    // Silence has no peak to scale by.
    if (m <= 0.0f) return;
    for (float& s : b) s *= peak / m;
}

}  // namespace tools
