#pragma once
// How a procedural character looks: proportions and colours. The looks themselves are data the game
// registers by name; each takes a variation so a crowd is not made of twins.

#include <cstdint>
#include <functional>
#include <string_view>

#include "engine/math/vector.h"

namespace engine {

enum class HeadWear : std::uint8_t {
    Hair,     ///< Hair colour over the top and back of the head
    Mask,     ///< Whole head in the accent colour with large white eyes
    Cap,      ///< Peaked cap in the accent colour with a badge
    Bandana,  ///< Band round the head in the accent colour
    Beanie,   ///< Knitted cap pulled low, accent colour
};

enum class Sleeves : std::uint8_t { None, Short, Long };

/// What the figure holds in its right hand.
enum class FigureProp : std::uint8_t { None, Pistol, Rifle };

struct FigureStyle;
using FigureStyleMaker = std::function<FigureStyle(std::uint32_t variation)>;

struct FigureStyle {
    float Height = 1.76f;     ///< Standing, soles to the top of the head [m]
    float Shoulders = 0.44f;  ///< Width across the shoulders [m]
    float Hips = 0.32f;       ///< Width across the hips [m]
    float Bulk = 1.0f;        ///< Thickness of torso and limbs (1 = average build)
    Color Skin{0.87f, 0.68f, 0.55f};
    Color Hair{0.2f, 0.14f, 0.1f};
    Color Top{0.3f, 0.5f, 0.7f};     ///< Shirt or suit top
    Color Legs{0.2f, 0.22f, 0.3f};   ///< Trousers
    Color Shoes{0.12f, 0.1f, 0.1f};
    Color Accent{0.7f, 0.1f, 0.1f};  ///< Mask, cap, bandana, vest
    Color Detail{1, 1, 1};           ///< Mask eyes, badges
    HeadWear Head = HeadWear::Hair;
    Sleeves SleeveLength = Sleeves::Short;
    bool Gloves = false;             ///< Hands in the accent colour
    bool Vest = false;               ///< Armoured vest over the chest in the accent colour
    bool WebPattern = false;         ///< Web lines over the suit
    bool Badge = false;              ///< Badge on the left of the chest in the detail colour
    bool Harness = false;            ///< Shoulder guards, a chest strap and a reel on the back (accent)
    FigureProp Prop = FigureProp::None;

    /// Makes a look known by name (letter case, spaces and underscores ignored; a second registration
    /// of a name replaces the first). The game registers its looks at start-up.
    static void Register(std::string_view name, FigureStyleMaker make);
    /// The look registered as name for this variation (any number, e.g. an object id). False, leaving
    /// out alone, for an unknown name.
    static bool ForName(std::string_view name, std::uint32_t variation, FigureStyle& out);
};

/// Segment sizes derived from a style [m].
struct FigureDimensions {
    float HipHeight;         ///< Hip joints above the soles, standing
    float PelvisHalfHeight;  ///< Pelvis centre to waist
    float ChestLength;       ///< Waist to the base of the neck
    float NeckLength;
    float HeadRadius;
    float ShoulderHalf;      ///< Body centre to a shoulder joint, sideways
    float HipHalf;           ///< Body centre to a hip joint, sideways
    float UpperArm, LowerArm, HandRadius;
    float UpperLeg, LowerLeg, FootHeight, FootLength;
    float ArmRadius, LegRadius, TorsoDepth;

    static FigureDimensions Of(const FigureStyle& style);
};

}  // namespace engine
