/*
 * Turns the engine's raw bits into numbers in a range and evenly spread points on or in a sphere
 * or circle.
 */
#include "engine/core/random.h"

#include <cmath>

namespace engine {

int Random::Range(int minInclusive, int maxExclusive) {
    if (maxExclusive <= minInclusive) return minInclusive;
    // The distribution includes both ends, hence the minus one: Range(0, 3) yields 0, 1 or 2.
    std::uniform_int_distribution<int> d(minInclusive, maxExclusive - 1);
    return d(m_Engine);
}

float Random::Range(float min, float max) {
    if (max <= min) return min;
    return min + (max - min) * Value();
}

float Random::Value() {
    // 24 random bits give every float in [0, 1] an even chance, 1 included.
    return static_cast<float>(m_Engine() >> 40) / static_cast<float>((1u << 24) - 1);
}

Vector3 Random::OnUnitSphere() {
    float z = Range(-1.0f, 1.0f);
    float a = Range(0.0f, 2.0f * kPi);
    float r = std::sqrt(std::max(0.0f, 1.0f - z * z));
    return {r * std::cos(a), r * std::sin(a), z};
}

// Volume grows with the cube of the radius, so a Value of 0.125 maps to radius 0.5.
Vector3 Random::InsideUnitSphere() { return OnUnitSphere() * std::cbrt(Value()); }

Vector2 Random::InsideUnitCircle() {
    float a = Range(0.0f, 2.0f * kPi);
    float r = std::sqrt(Value());
    return {r * std::cos(a), r * std::sin(a)};
}

}  // namespace engine
