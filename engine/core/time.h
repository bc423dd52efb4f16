#pragma once
// The world's clocks. Scaled time stops while the time scale is 0; unscaled time always runs.

#include <cstdint>

namespace engine {

struct GameTime {
    /// Multiplier of real time for the game clock; 0 freezes scaled time, physics and animation.
    float timeScale = 1.0f;
    /// Scaled duration of the current frame [s] (the fixed step inside FixedUpdate).
    float deltaTime = 0.0f;
    /// Real duration of the current frame, capped [s].
    float unscaledDeltaTime = 0.0f;
    /// Physics step [s].
    float fixedDeltaTime = 0.02f;
    /// Longest real frame time accounted for [s]; longer frames are treated as this long.
    float maximumDeltaTime = 1.0f / 3.0f;
    /// Scaled seconds since the world started [s].
    double time = 0.0;
    /// Unscaled seconds since the world started [s].
    double unscaledTime = 0.0;
    /// Scaled time up to which fixed steps have run [s].
    double fixedTime = 0.0;
    /// Scaled seconds since the active scene was loaded [s].
    double timeSinceLevelLoad = 0.0;
    std::int64_t frameCount = 0;
    bool inFixedStep = false;

    float DeltaTime() const { return inFixedStep ? fixedDeltaTime : deltaTime; }
};

}  // namespace engine
