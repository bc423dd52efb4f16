/*
 * Builds figure looks from a kind and a variation number and registers them by name with the
 * engine. The variation and kind are hashed into a seed, and each random choice advances that
 * seed, so the same pair gives the same figure again. Make draws skin and hair first and then
 * fills in the rest for the kind, partly fixed and partly drawn. Because the draws form one chain,
 * adding, removing or reordering one changes the results of those after it.
 */
#include "kit/character/figure_styles.h"

#include <cstdint>
#include <iterator>

namespace kit {

using engine::Color;
using engine::FigureProp;
using engine::FigureStyle;
using engine::HeadWear;
using engine::Sleeves;

namespace {

// Small integer hash so neighbouring ids get unrelated looks.
std::uint32_t Mix(std::uint32_t v) {
    // Both multipliers are odd and the shifts can be undone, so different inputs never collide.
    // Zero maps to zero, which is why the constant added in Pick and Range matters: it moves a
    // zero seed on.
    v ^= v >> 16;
    v *= 0x7feb352dU;
    v ^= v >> 15;
    v *= 0x846ca68bU;
    v ^= v >> 16;
    return v;
}

template <typename T, std::size_t N>
const T& Pick(const T (&items)[N], std::uint32_t& seed) {
    // Advances the caller's seed, so two picks in a row are unrelated even from the same table.
    seed = Mix(seed + 0x9e3779b9U);
    return items[seed % N];
}

float Range(float lo, float hi, std::uint32_t& seed) {
    seed = Mix(seed + 0x9e3779b9U);
    // The remainder runs from 0 to 999, so both ends can be reached: Range(1.6, 1.86) gives 1.6 at
    // 0 and 1.86 at 999.
    return lo + (hi - lo) * static_cast<float>(seed % 1000U) / 999.0f;
}

// Pick takes the remainder by the table's length, so adding or removing a colour here or in the
// tables below changes the looks that existing variations get, not just those using that colour.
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

// The salts keep each look's colours apart from the others' for the same variation.
enum class Look : std::uint32_t { Hero, Pedestrian, StreetFighter, ArmedEnemy, Police };

FigureStyle Make(Look kind, std::uint32_t variation) {
    // Unsigned arithmetic wraps, so any variation is allowed. The kind counts by its place in the
    // enum, adding 0 for Hero, 97 for Pedestrian and so on; reordering Look would change existing
    // figures.
    std::uint32_t seed = Mix(variation * 2654435761U + static_cast<std::uint32_t>(kind) * 97U);
    FigureStyle s;
    // Drawn before the switch, so skin and hair vary even for looks whose clothes are fixed.
    s.Skin = Pick(kSkins, seed);
    s.Hair = Pick(kHair, seed);
    switch (kind) {
        case Look::Hero:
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
        case Look::Pedestrian:
            s.Height = Range(1.6f, 1.86f, seed);
            s.Bulk = Range(0.9f, 1.15f, seed);
            // Follows the bulk drawn just above, so it must come after it: a bulk of 1.0 gives
            // shoulders of 0.45 and hips of 0.33.
            s.Shoulders = 0.4f + 0.05f * s.Bulk;
            s.Hips = 0.3f + 0.03f * s.Bulk;
            s.Top = Pick(kShirts, seed);
            s.Legs = Pick(kTrousers, seed);
            s.Shoes = Pick(kShoes, seed);
            // Remainders 0 to 399 fall below 0.4, so about two in five pedestrians wear long
            // sleeves.
            s.SleeveLength = Range(0, 1, seed) < 0.4f ? Sleeves::Long : Sleeves::Short;
            break;
        case Look::StreetFighter:
            // Height and bulk are drawn from ranges, but shoulders and hips are fixed here, so the
            // frame stays equally broad for each fighter.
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
        case Look::ArmedEnemy:
            // Height is the only draw in this case; the clothing is the same for each variation.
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
        case Look::Police:
            // As with the armed enemy, only the height is drawn here, so the uniform's colours
            // stay constant.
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
            s.Badge = true;
            s.Prop = FigureProp::Pistol;
            break;
    }
    return s;
}

}  // namespace

// Makes the looks available under their names, so it has to run before a style is requested by
// name. Each function depends only on the variation passed to it.
void RegisterFigureStyles() {
    FigureStyle::Register("Hero", [](std::uint32_t v) { return Make(Look::Hero, v); });
    FigureStyle::Register("Pedestrian", [](std::uint32_t v) { return Make(Look::Pedestrian, v); });
    FigureStyle::Register("StreetFighter", [](std::uint32_t v) { return Make(Look::StreetFighter, v); });
    // A pedestrian who fights back: a pedestrian's clothes on a sturdier build, sleeves off.
    FigureStyle::Register("PedestrianFighter", [](std::uint32_t v) {
        // Uses the Pedestrian kind, so a given variation has the same skin, hair, clothes colours
        // and height as the plain pedestrian with that number.
        FigureStyle s = Make(Look::Pedestrian, v);
        // Make has already worked out the shoulders from the old bulk, so they are widened
        // separately. A bulk of 1.0 becomes 1.15, and shoulders of 0.45 become 0.49; the hips stay
        // as they were.
        s.Bulk *= 1.15f;
        s.Shoulders += 0.04f;
        s.SleeveLength = Sleeves::Short;
        return s;
    });
    FigureStyle::Register("ArmedEnemy", [](std::uint32_t v) { return Make(Look::ArmedEnemy, v); });
    FigureStyle::Register("Police", [](std::uint32_t v) { return Make(Look::Police, v); });
}

}  // namespace kit
