/*
 * Turns a look's name and a variation number into a complete style, and a style into body
 * measurements. ForName reduces the name to a key, finds its kind and hands over to ForKind, which
 * hashes kind and variation into a seed. Pick and Range advance that seed with each draw, so the
 * same input gives the same figure, and the order of the draws is part of the result.
 * FigureDimensions::Of then works from the finished style alone.
 */
#include "engine/render/figure_style.h"

#include <cctype>
#include <iterator>
#include <string>

namespace engine {

namespace {

// Small integer hash so neighbouring ids get unrelated looks.
std::uint32_t Mix(std::uint32_t v) {
    // Each step can be undone, so different inputs never collide. Zero maps to zero, which is why
    // Pick and Range add a constant before mixing.
    v ^= v >> 16;
    v *= 0x7feb352dU;
    v ^= v >> 15;
    v *= 0x846ca68bU;
    v ^= v >> 16;
    return v;
}

// Advances the caller's seed and takes the remainder by the array's length. Adding a colour to a
// palette therefore changes which entry existing variations get.
template <typename T, std::size_t N>
const T& Pick(const T (&items)[N], std::uint32_t& seed) {
    seed = Mix(seed + 0x9e3779b9U);
    return items[seed % N];
}

// Takes one of 1000 even steps with both ends reachable: remainder 0 gives lo, 999 gives hi. For
// 1.6 to 1.86 a remainder of 500 gives about 1.73.
float Range(float lo, float hi, std::uint32_t& seed) {
    seed = Mix(seed + 0x9e3779b9U);
    return lo + (hi - lo) * static_cast<float>(seed % 1000U) / 999.0f;
}

const Color kSkins[] = {{0.96f, 0.8f, 0.69f}, {0.89f, 0.69f, 0.55f}, {0.78f, 0.57f, 0.42f},
                        {0.6f, 0.42f, 0.3f},  {0.45f, 0.3f, 0.22f},  {0.33f, 0.22f, 0.16f}};
const Color kHair[] = {{0.1f, 0.08f, 0.07f}, {0.25f, 0.16f, 0.1f}, {0.45f, 0.3f, 0.16f},
                       {0.75f, 0.6f, 0.35f}, {0.55f, 0.55f, 0.55f}, {0.5f, 0.18f, 0.1f}};
const Color kShirts[] = {{0.85f, 0.85f, 0.82f}, {0.22f, 0.42f, 0.72f}, {0.75f, 0.25f, 0.2f}, {0.3f, 0.55f, 0.35f},
                         {0.9f, 0.7f, 0.25f},   {0.55f, 0.35f, 0.6f},  {0.2f, 0.2f, 0.22f}, {0.9f, 0.5f, 0.6f},
                         {0.35f, 0.7f, 0.75f},  {0.95f, 0.55f, 0.2f}};
const Color kTrousers[] = {{0.18f, 0.22f, 0.35f}, {0.15f, 0.15f, 0.16f}, {0.42f, 0.36f, 0.27f},
                           {0.3f, 0.38f, 0.5f},   {0.5f, 0.45f, 0.4f},   {0.25f, 0.2f, 0.18f}};
const Color kShoes[] = {{0.1f, 0.08f, 0.07f}, {0.85f, 0.85f, 0.85f}, {0.35f, 0.22f, 0.12f}, {0.2f, 0.2f, 0.25f}};
const Color kTanks[] = {{0.92f, 0.92f, 0.9f}, {0.12f, 0.12f, 0.12f}, {0.7f, 0.15f, 0.12f}, {0.3f, 0.3f, 0.35f}};
const Color kBandanas[] = {{0.8f, 0.12f, 0.1f}, {0.15f, 0.25f, 0.6f}, {0.1f, 0.1f, 0.1f}, {0.9f, 0.9f, 0.9f}};

}  // namespace

FigureStyle FigureStyle::ForKind(FigureKind kind, std::uint32_t variation) {
    // The product wraps, which is well defined for unsigned numbers. Adding the kind gives two
    // kinds different seeds for the same variation; it also means that renumbering FigureKind
    // changes the looks.
    std::uint32_t seed = Mix(variation * 2654435761U + static_cast<std::uint32_t>(kind) * 97U);
    FigureStyle s;
    s.Kind = kind;
    // Drawn before the switch, so skin and hair vary for every kind, even those with a fixed
    // outfit. A new draw placed ahead of these would change all figures.
    s.Skin = Pick(kSkins, seed);
    s.Hair = Pick(kHair, seed);
    switch (kind) {
        case FigureKind::Hero:
            s.Height = 1.8f;
            s.Shoulders = 0.45f;
            s.Hips = 0.29f;
            s.Bulk = 0.9f;
            // Tether's own look: a deep teal suit over graphite legs, an amber mask, gloves and
            // boots, cyan eyes, and the harness that carries his line (shoulder guards, a chest
            // strap and the reel on his back) making a broad-shouldered silhouette.
            s.Shoulders = 0.47f;
            s.Top = {0.06f, 0.36f, 0.4f};
            s.Legs = {0.12f, 0.13f, 0.16f};
            s.Shoes = {0.96f, 0.55f, 0.1f};
            s.Accent = {0.98f, 0.58f, 0.12f};
            s.Detail = {0.55f, 0.95f, 1.0f};
            s.Head = HeadWear::Mask;
            s.SleeveLength = Sleeves::Long;
            s.Gloves = true;
            s.Harness = true;
            break;
        case FigureKind::Pedestrian:
            s.Height = Range(1.6f, 1.86f, seed);
            s.Bulk = Range(0.9f, 1.15f, seed);
            // Width follows the build just drawn: a bulk of 0.9 gives shoulders of 0.445 and 1.15
            // gives 0.4575.
            s.Shoulders = 0.4f + 0.05f * s.Bulk;
            s.Hips = 0.3f + 0.03f * s.Bulk;
            s.Top = Pick(kShirts, seed);
            s.Legs = Pick(kTrousers, seed);
            s.Shoes = Pick(kShoes, seed);
            // Remainders 0 to 399 of 1000 fall below 0.4, so about 40 % wear long sleeves.
            s.SleeveLength = Range(0, 1, seed) < 0.4f ? Sleeves::Long : Sleeves::Short;
            break;
        case FigureKind::StreetFighter:
            s.Height = Range(1.76f, 1.9f, seed);
            s.Bulk = Range(1.2f, 1.35f, seed);
            s.Shoulders = 0.54f;
            s.Hips = 0.34f;
            s.Top = Pick(kTanks, seed);
            s.Legs = Pick(kTrousers, seed);
            s.Shoes = Pick(kShoes, seed);
            s.Accent = Pick(kBandanas, seed);
            s.Head = HeadWear::Bandana;
            s.SleeveLength = Sleeves::None;
            break;
        case FigureKind::ArmedEnemy:
            // The clothes are a uniform; beyond skin and hair, height is the one thing that
            // varies.
            s.Height = Range(1.75f, 1.86f, seed);
            s.Bulk = 1.1f;
            s.Shoulders = 0.48f;
            s.Hips = 0.33f;
            s.Top = {0.2f, 0.21f, 0.2f};
            s.Legs = {0.16f, 0.16f, 0.15f};
            s.Shoes = {0.08f, 0.08f, 0.08f};
            s.Accent = {0.3f, 0.33f, 0.2f};
            s.Head = HeadWear::Beanie;
            s.SleeveLength = Sleeves::Long;
            s.Gloves = true;
            s.Vest = true;
            s.Prop = FigureProp::Rifle;
            break;
        case FigureKind::Police:
            s.Height = Range(1.72f, 1.86f, seed);
            s.Bulk = 1.05f;
            s.Shoulders = 0.47f;
            s.Hips = 0.32f;
            s.Top = {0.3f, 0.45f, 0.72f};
            s.Legs = {0.08f, 0.1f, 0.2f};
            s.Shoes = {0.05f, 0.05f, 0.05f};
            s.Accent = {0.07f, 0.1f, 0.22f};
            s.Detail = {0.95f, 0.78f, 0.25f};
            s.Head = HeadWear::Cap;
            s.SleeveLength = Sleeves::Short;
            s.Prop = FigureProp::Pistol;
            break;
    }
    return s;
}

// Letter case and everything but letters and digits are dropped, so "Street Fighter" and
// "street_fighter" both become "streetfighter". When nothing matches, out is left untouched and
// the result is false.
bool FigureStyle::ForName(std::string_view name, std::uint32_t variation, FigureStyle& out) {
    std::string key;
    // The cast matters: a negative char passed to isalnum or tolower is undefined behaviour.
    for (char ch : name)
        if (std::isalnum(static_cast<unsigned char>(ch))) key += static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    struct Preset {
        const char* Name;
        FigureKind Kind;
        bool Fighter;  // a pedestrian's clothes on a sturdier build, sleeves off
    };
    // Names are compared with the reduced key, so an entry has to be lower case without spaces or
    // underscores to be found.
    static const Preset presets[] = {
        {"hero", FigureKind::Hero, false},
        {"pedestrian", FigureKind::Pedestrian, false},
        {"streetfighter", FigureKind::StreetFighter, false},
        {"pedestrianfighter", FigureKind::Pedestrian, true},
        {"armedenemy", FigureKind::ArmedEnemy, false},
        {"police", FigureKind::Police, false},
    };
    for (const Preset& p : presets) {
        if (key != p.Name) continue;
        out = ForKind(p.Kind, variation);
        // Applied after ForKind, so the shoulders were derived from the lighter bulk and get their
        // own increase. Bulk ends up between about 1.04 and 1.32, and the short sleeves override
        // the pedestrian's draw.
        if (p.Fighter) {
            out.Bulk *= 1.15f;
            out.Shoulders += 0.04f;
            out.SleeveLength = Sleeves::Short;
        }
        return true;
    }
    return false;
}

FigureDimensions FigureDimensions::Of(const FigureStyle& style) {
    // Lengths of an average 1.76 m adult, scaled to the style's height.
    const float k = style.Height / 1.76f;
    const float b = style.Bulk;
    FigureDimensions d{};
    d.FootHeight = 0.07f * k;
    d.LowerLeg = 0.43f * k;
    d.UpperLeg = 0.43f * k;
    // The sum of the leg parts, so soles meet the ground with straight legs: 0.93 * k, about 0.95
    // m at a height of 1.8 m.
    d.HipHeight = d.FootHeight + d.LowerLeg + d.UpperLeg;
    d.PelvisHalfHeight = 0.09f * k;
    d.ChestLength = 0.44f * k;
    d.NeckLength = 0.07f * k;
    d.HeadRadius = 0.115f * k;
    d.UpperArm = 0.29f * k;
    d.LowerArm = 0.26f * k;
    d.HandRadius = 0.045f * k;
    d.FootLength = 0.25f * k;
    // Girths grow with bulk as well as height, while the lengths above follow height alone.
    d.ArmRadius = 0.047f * k * b;
    d.LegRadius = 0.068f * k * b;
    d.TorsoDepth = 0.21f * k * b;
    // Shoulders is the full width over the arms, so the joint sits one arm radius further in;
    // ArmRadius has to be set first. The hero gets 0.235 - 0.043, about 0.19 m. The width itself
    // is not scaled by k, so a changed Height leaves it as it is.
    d.ShoulderHalf = style.Shoulders * 0.5f - d.ArmRadius;
    d.HipHalf = style.Hips * 0.5f - d.LegRadius * 0.9f;
    return d;
}

}  // namespace engine
