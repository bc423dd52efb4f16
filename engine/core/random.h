#pragma once
// The one seedable generator every random choice goes through, so runs can repeat.

#include <cstdint>
#include <random>

#include "engine/math/vector.h"

namespace engine {

class Random {
public:
    explicit Random(std::uint64_t seed = 0x7e7e7e7eu) { SetSeed(seed); }
    void SetSeed(std::uint64_t seed) {
        m_Seed = seed;
        m_Engine.seed(seed);
    }
    std::uint64_t Seed() const { return m_Seed; }
    /// Integer in [minInclusive, maxExclusive); minInclusive when the range is empty.
    int Range(int minInclusive, int maxExclusive);
    /// Float in [min, max].
    float Range(float min, float max);
    /// Float in [0, 1].
    float Value();
    Vector3 InsideUnitSphere();
    Vector3 OnUnitSphere();
    Vector2 InsideUnitCircle();

private:
    std::uint64_t m_Seed = 0;
    std::mt19937_64 m_Engine;
};

}  // namespace engine
