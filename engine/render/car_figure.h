#pragma once
// Procedural cars: body, cabin with glass, wheels, lights; police cars carry a light bar.

#include <cstdint>
#include <functional>
#include <string_view>

#include "engine/math/quaternion.h"
#include "engine/math/vector.h"

namespace engine {

class DrawList;

struct CarStyle;
using CarStyleMaker = std::function<CarStyle(std::uint32_t variation)>;

/// How a car looks; the looks themselves are data the game registers by name.
struct CarStyle {
    Color Body{0.7f, 0.12f, 0.1f};
    Color Glass{0.16f, 0.2f, 0.26f};
    float Length = 4.3f;  ///< [m]
    float Width = 1.8f;   ///< [m]
    float Height = 1.45f; ///< Ground to roof [m]
    bool Boxy = false;     ///< Van body: one tall box with a raked windscreen, larger wheels
    bool RoofSign = false; ///< Lit sign on the roof
    bool LightBar = false; ///< Black doors and a light bar that flashes with the siren

    /// Makes a look known by name (letter case, spaces and underscores ignored; a second
    /// registration replaces the first). The game registers its cars at start-up.
    static void Register(std::string_view name, CarStyleMaker make);
    /// The look registered as name for this variation. False, leaving out alone, for an unknown name.
    static bool ForName(std::string_view name, std::uint32_t variation, CarStyle& out);
    /// Raised by every Register, so what was looked up by name can be kept until then.
    static std::uint32_t Registrations();
};

/// What moves on a car from frame to frame.
struct CarState {
    float WheelSpin = 0.0f;   ///< Wheel roll angle [deg]
    float Steer = 0.0f;       ///< Front wheel angle, + to the right [deg]
    bool Braking = false;     ///< Tail lights bright
    bool SirenOn = false;     ///< Police light bar flashing
    float Time = 0.0f;        ///< [s], drives the light bar's flashing
    bool Wrecked = false;     ///< Burnt out: charred paint, dark glass, lights dead, sitting on flat tyres
};

/// Draws a car standing on the ground point position, facing rotation's forward (+z).
void DrawCar(DrawList& list, const CarStyle& style, const Vector3& position, const Quaternion& rotation,
             const CarState& state = {});

}  // namespace engine
