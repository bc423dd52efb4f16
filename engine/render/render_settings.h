#pragma once
// The look of the world: one sun, a sky/ground ambient, distance fog and the sky gradient.
// Colours are display colours (0..1); the fog fades to the sky's colour in the view direction.

#include "engine/math/vector.h"

namespace engine {

struct RenderSettings {
    Vector3 SunDirection = Vector3{-0.45f, 0.62f, -0.64f}.Normalized();  ///< Towards the sun (unit)
    Color SunColor{1.0f, 0.9f, 0.76f};          ///< Direct light at full strength
    float SunIntensity = 1.0f;
    Color SkyAmbient{0.58f, 0.63f, 0.72f};       ///< Light from above on upward faces
    Color GroundAmbient{0.44f, 0.4f, 0.36f};   ///< Light bounced from the ground on downward faces
    Color SkyZenith{0.24f, 0.45f, 0.8f};
    Color SkyHorizon{0.76f, 0.84f, 0.92f};
    Color GroundHorizon{0.58f, 0.6f, 0.62f};    ///< Below the horizon, beyond the world's edge
    float FogDensity = 0.0045f;                 ///< Per metre; 0 turns fog off
    float FogStart = 25.0f;                     ///< [m] with no fog at all
    float Exposure = 1.0f;                      ///< Final brightness scale
};

}  // namespace engine
