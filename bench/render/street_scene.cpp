/*
 * Builds street scenes as plain data and replays them into a DrawList. The three builders, Demo,
 * Lineup and City, fill a StreetScene by value from fixed or given seeds: roads first, then
 * buildings, figures and cars, and last the camera. Roads are kept as centre, width and length,
 * and ground, kerbs and junctions are worked out from them at draw time. Drawing splits into a
 * still half, which can also be merged into a StaticGeometry, and a moving half that derives poses
 * from the time passed in. The draw methods are const and store nothing, so frames can be drawn at
 * any time and in any order.
 */
#include "street_scene.h"

#include <algorithm>
#include <cmath>
#include <random>

#include "kit/character/figure_styles.h"
#include "kit/city/car_styles.h"

namespace engine::bench {

namespace {

// Picked with unit * 7.99 cut to an integer, which gives 0 to 7 even if the draw comes out as
// exactly 1. That factor has to follow the number of entries.
const Color kFacades[] = {{0.62f, 0.36f, 0.28f}, {0.72f, 0.68f, 0.6f}, {0.5f, 0.52f, 0.56f}, {0.8f, 0.74f, 0.6f},
                          {0.42f, 0.46f, 0.52f}, {0.66f, 0.5f, 0.4f},  {0.85f, 0.83f, 0.78f}, {0.36f, 0.4f, 0.44f}};

constexpr float kRoadWidth = 10.0f;
constexpr float kCurb = 0.3f;
const Color kAsphalt{0.2f, 0.21f, 0.23f};
const Color kPaving{0.64f, 0.62f, 0.58f};
const Color kCurbColor{0.55f, 0.55f, 0.54f};

Quaternion Yaw(float degrees) { return Quaternion::Euler(0, degrees, 0); }

// The game's looks, by the names the kit registers them under.
enum class Look { Hero, Pedestrian, StreetFighter, ArmedEnemy, Police };
// Indexed by the value of Look, so the order here must match the enum.
const char* const kLookNames[] = {"Hero", "Pedestrian", "StreetFighter", "ArmedEnemy", "Police"};

// Registers the styles on every lookup, so a scene can be built without any setup by the caller.
FigureStyle LookOf(Look look, std::uint32_t variation) {
    kit::RegisterFigureStyles();
    FigureStyle s;
    FigureStyle::ForName(kLookNames[static_cast<int>(look)], variation, s);
    return s;
}

const char* const kCarNames[] = {"Sedan", "Taxi", "Police", "Van"};

// The car starts with an empty style that ForName then fills for the name and variation. The name
// is also kept as the scene car's Look.
SceneCar MakeCar(const char* name, std::uint32_t variation, Vector3 at, float heading, CarState state) {
    kit::RegisterCarStyles();
    SceneCar car{{}, at, heading, state, name};
    CarStyle::ForName(name, variation, car.Style);
    return car;
}

// Lines up buildings along one side of a road, between z0 and z1, skipping the crossings.
void Row(std::vector<SceneBuilding>& out, std::mt19937& rng, float x, float side, float z0, float z1,
         const std::vector<float>& gaps) {
    // Width runs along the road (z) and depth away from it (x).
    std::uniform_real_distribution<float> width(10, 22), height(10, 58), depth(14, 22), unit(0, 1);
    float z = z0;
    while (z < z1) {
        float w = width(rng);
        bool blocked = false;
        // A crossing keeps 8 m clear to either side of its centre: half the road width plus 3 m.
        // For a crossing at 64, a 10 m building starting at 50 would reach 60, past 56, so z jumps
        // to 72. From there the same crossing no longer blocks, so the outer loop cannot get stuck
        // on it.
        for (float g : gaps)
            if (z + w > g - kRoadWidth * 0.5f - 3 && z < g + kRoadWidth * 0.5f + 3) {
                z = g + kRoadWidth * 0.5f + 3;
                blocked = true;
            }
        // Tries again from the new z with a fresh width. Only the start of a building is held
        // below z1, so the last one may reach past it.
        if (blocked) continue;
        float d = depth(rng), h = height(rng) * (unit(rng) < 0.15f ? 1.6f : 1.0f);
        // The front face stands at x and the depth grows outwards in the direction of side. The
        // box is 0.6 m shorter than its plot, which leaves a narrow gap between neighbours.
        out.push_back({{x + side * d * 0.5f, h * 0.5f, z + w * 0.5f}, {d, h, w - 0.6f},
                       kFacades[static_cast<std::size_t>(unit(rng) * 7.99f)]});
        z += w;
    }
}

}  // namespace

// The order of the figures matters here, because DrawEffects finds the hero, the fighters and the
// gunmen by index. New figures belong at the end.
StreetScene StreetScene::Demo() {
    StreetScene s;
    s.Effects = true;
    s.Extent = 320;
    s.m_RoadsX = {{0, kRoadWidth, 640}};
    // The centres 64 and 170 are repeated as gaps in the Row calls below. Moving a cross street
    // means changing both, or buildings end up on the road.
    s.m_RoadsZ = {{64, kRoadWidth, 640}, {170, kRoadWidth, 640}};
    std::mt19937 rng(11);
    for (float side : {-1.0f, 1.0f}) {
        // The front row stands at x = -9.5 and 9.5, which leaves 4.5 m of sidewalk beside the 10 m
        // avenue.
        Row(s.Buildings, rng, side * (kRoadWidth * 0.5f + 4.5f), side, -30, 300, {64, 170});
        // Across the cross street, a second rank gives the skyline some depth.
        Row(s.Buildings, rng, side * 42.0f, side, 10, 300, {64, 170});
    }
    // Opposite the camera, where the avenue meets the skyline.
    s.Buildings.push_back({{-14, 55, 330}, {22, 110, 22}, kFacades[4]});
    s.Buildings.push_back({{12, 38, 345}, {26, 76, 24}, kFacades[1]});
    s.Buildings.push_back({{2, 70, 380}, {18, 140, 18}, kFacades[2]});

    auto add = [&](Look kind, std::uint32_t variation, Vector3 at, float heading, PoseCategory category,
                   float time, PoseParams params = {}) {
        // Look comes after Params in SceneFigure and is left out of the braces, so it is set on
        // the element just added.
        s.Figures.push_back({CharacterFigure(LookOf(kind, variation)), at, heading, category, time, params});
        s.Figures.back().Look = kLookNames[static_cast<int>(kind)];
    };
    // The hero swings across the avenue on a web line.
    add(Look::Hero, 0, {0.2f, 3.6f, 9.5f}, 62, PoseCategory::Swing, 0.2f);
    // A street fight on the left sidewalk.
    add(Look::StreetFighter, 1, {-7.2f, 0, 13.0f}, 90, PoseCategory::PunchRight, 0.45f);
    add(Look::StreetFighter, 2, {-6.1f, 0, 13.1f}, -90, PoseCategory::HitReaction, 0.18f);
    add(Look::StreetFighter, 3, {-8.0f, 0, 19.0f}, 160, PoseCategory::KickLeft, 0.45f);
    // A shoot-out over a police car.
    add(Look::Police, 4, {4.2f, 0, 22.0f}, -62, PoseCategory::Aim, 0.0f, {0, 2, 0});
    add(Look::Police, 5, {6.8f, 0, 26.0f}, -100, PoseCategory::Locomotion, 0.3f, {5.0f, 0, 0});
    add(Look::ArmedEnemy, 6, {-3.0f, 0, 30.5f}, 130, PoseCategory::Aim, 0.0f, {0, -4, 0, true});
    add(Look::ArmedEnemy, 7, {-1.4f, 0, 33.0f}, 160, PoseCategory::Crouch, 0.3f);
    add(Look::ArmedEnemy, 8, {-4.8f, 0, 26.5f}, 30, PoseCategory::Death, 1.0f);
    // Pedestrians going about their day.
    add(Look::Pedestrian, 9, {7.4f, 0, 9.0f}, 180, PoseCategory::Locomotion, 0.1f, {1.3f, 0, 0});
    add(Look::Pedestrian, 10, {6.4f, 0, 12.5f}, 0, PoseCategory::Locomotion, 0.6f, {1.5f, 0, 0});
    add(Look::Pedestrian, 11, {8.2f, 0, 38.0f}, -90, PoseCategory::Idle, 0.2f, {0, 0, 0.3f});
    add(Look::Pedestrian, 12, {-7.0f, 0, 42.0f}, 0, PoseCategory::Locomotion, 0.4f, {4.2f, 0, 0});
    add(Look::Pedestrian, 13, {-8.4f, 0, 7.0f}, 45, PoseCategory::Crouch, 0.0f);
    add(Look::Pedestrian, 14, {7.0f, 0, 55.0f}, 180, PoseCategory::Locomotion, 0.8f, {1.2f, 0, 0});
    add(Look::Pedestrian, 15, {-6.5f, 0, 60.0f}, 180, PoseCategory::Locomotion, 0.2f, {1.4f, 0, 0});

    // Time is only the starting offset of the siren, as DrawMoving adds the scene time to a copy
    // of this state.
    CarState sirens;
    sirens.SirenOn = true;
    sirens.Time = 0.1f;
    s.Cars.push_back(MakeCar("Police", 0, {1.6f, 0, 27.0f}, 70, sirens));
    s.Cars.push_back(MakeCar("Taxi", 1, {-2.6f, 0, 46.0f}, 180, {}));
    s.Cars.push_back(MakeCar("Sedan", 2, {2.6f, 0, 58.0f}, 0, {}));
    s.Cars.push_back(MakeCar("Van", 3, {-3.9f, 0, 66.0f}, 0, {}));
    s.Cars.push_back(MakeCar("Sedan", 4, {2.6f, 0, 90.0f}, 0, {}));
    s.Cars.push_back(MakeCar("Sedan", 6, {-2.6f, 0, 120.0f}, 180, {}));

    s.Camera.Position = {-1.2f, 3.0f, 1.0f};
    s.Camera.Rotation = Quaternion::LookRotation(Vector3{0.4f, 4.6f, 22.0f} - s.Camera.Position);
    s.Camera.FieldOfView = 58;
    s.Camera.FarClipPlane = 600;
    return s;
}

// Twelve figures stand on a line at z = 4, facing a camera at z = -3.5, with one row of buildings
// and a single road. Effects stays off, since the figures are not in the order DrawEffects
// expects.
StreetScene StreetScene::Lineup() {
    StreetScene s;
    s.Extent = 200;
    s.m_RoadsX = {{-6, kRoadWidth, 400}};
    std::mt19937 rng(3);
    // With no gaps nothing is skipped, so the row runs unbroken from z = -40 to beyond 120.
    Row(s.Buildings, rng, 6.0f, 1.0f, -40, 120, {});
    struct Entry {
        Look Kind;
        PoseCategory Category;
        float Time, Speed;
    };
    const Entry row[] = {
        {Look::Hero, PoseCategory::Idle, 0.2f, 0},           {Look::Pedestrian, PoseCategory::Locomotion, 0.25f, 1.4f},
        {Look::StreetFighter, PoseCategory::PunchRight, 0.45f, 0}, {Look::ArmedEnemy, PoseCategory::Aim, 0, 0},
        {Look::Police, PoseCategory::Aim, 0, 0},             {Look::Hero, PoseCategory::Locomotion, 0.3f, 5.5f},
        {Look::StreetFighter, PoseCategory::KickRight, 0.45f, 0}, {Look::Pedestrian, PoseCategory::HitReaction, 0.18f, 0},
        {Look::Police, PoseCategory::Locomotion, 0.7f, 4.0f}, {Look::Hero, PoseCategory::Crouch, 0, 0},
        {Look::Hero, PoseCategory::Crawl, 0.2f, 0},          {Look::Pedestrian, PoseCategory::Death, 1.0f, 0},
    };
    // Twelve steps of 1.35 m run from -7.5 to 7.35, which nearly centres the row on the camera's x
    // = 0.
    float x = -7.5f;
    // The -7.5 inside atan2 is the camera's z less the figures' z, -3.5 - 4, so the angle points
    // straight at the camera before 35 degrees are added. At x = -7.5 that is 135 + 35 = 170.
    // Moving the camera or the row means changing this number too.
    for (const Entry& e : row) {
        // Each turns three quarters towards the camera.
        float facing = std::atan2(-x, -7.5f) * kRad2Deg + 35.0f;
        PoseParams params{e.Speed, 0, 0, e.Kind == Look::ArmedEnemy};
        s.Figures.push_back({CharacterFigure(LookOf(e.Kind, static_cast<std::uint32_t>(x * 10))), {x, 0, 4},
                             facing, e.Category, e.Time, params});
        s.Figures.back().Look = kLookNames[static_cast<int>(e.Kind)];
        x += 1.35f;
    }
    s.Camera.Position = {0, 1.7f, -3.5f};
    s.Camera.Rotation = Quaternion::LookRotation(Vector3{0, 0.9f, 4} - s.Camera.Position);
    s.Camera.FieldOfView = 60;
    return s;
}

// The lambda sets the viewport before the scene becomes const. Initialising a function-local
// static is thread-safe, and the reference stays valid until the program exits.
const StreetScene& StreetScene::BenchCity() {
    static const StreetScene city = [] {
        StreetScene s = City(400, 300, 60);
        s.Camera.SetViewportSize(1280, 720);
        return s;
    }();
    return city;
}

StreetScene StreetScene::City(int buildings, int figures, int cars, std::uint32_t seed) {
    StreetScene s;
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> unit(0, 1);
    // Blocks of 2x2 buildings between a grid of roads.
    const int blocks = std::max(1, static_cast<int>(std::ceil(std::sqrt(buildings / 4.0f))));
    // For 400 buildings there are ceil(sqrt(100)) = 10 blocks a side. With a pitch of 54 m the
    // grid is 540 m wide, so half is 270 and Extent 330.
    const float block = 44.0f, pitch = block + kRoadWidth;
    const float half = blocks * pitch * 0.5f;
    s.Extent = half + 60;
    // Runs to blocks inclusive, as a grid of 10 blocks needs 11 roads to close it on both sides.
    // The extra road width in the length carries each road across the outermost junctions.
    for (int i = 0; i <= blocks; ++i) {
        float c = -half + static_cast<float>(i) * pitch;
        s.m_RoadsX.push_back({c, kRoadWidth, half * 2 + kRoadWidth});
        s.m_RoadsZ.push_back({c, kRoadWidth, half * 2 + kRoadWidth});
    }
    // All three loops check the count, so building stops at exactly the number asked for and later
    // blocks stay empty. Ten buildings give a 2 x 2 grid: two blocks are filled, the third gets
    // two and the fourth none.
    for (int bx = 0; bx < blocks && static_cast<int>(s.Buildings.size()) < buildings; ++bx)
        for (int bz = 0; bz < blocks && static_cast<int>(s.Buildings.size()) < buildings; ++bz)
            for (int k = 0; k < 4 && static_cast<int>(s.Buildings.size()) < buildings; ++k) {
                // k picks one of four 22 m plots: k % 2 steps along x and k / 2, in whole numbers,
                // along z. The 4 m setback comes after half the road width.
                float x0 = -half + bx * pitch + kRoadWidth * 0.5f + 4 + (k % 2) * block * 0.5f;
                float z0 = -half + bz * pitch + kRoadWidth * 0.5f + 4 + static_cast<float>(k / 2) * block * 0.5f;
                // Heights lie between 18 and 68 m. The product of two draws averages a quarter, so
                // low buildings are more common and the mean is about 30 m.
                float h = 10 + 50 * unit(rng) * unit(rng) + 8;
                // Sides are 13 to 17 m. With the 4 m setback a building ends at most 21 m into its
                // 22 m plot, so neighbours never touch. Braces evaluate left to right, which keeps
                // the order of the random draws fixed.
                Vector3 size{block * 0.5f - 5 - 4 * unit(rng), h, block * 0.5f - 5 - 4 * unit(rng)};
                s.Buildings.push_back({{x0 + size.x * 0.5f, h * 0.5f, z0 + size.z * 0.5f}, size,
                                       kFacades[static_cast<std::size_t>(unit(rng) * 7.99f)]});
            }
    // Locomotion is listed twice, so about a third of the figures walk or run. Six poses against
    // five looks pair up differently until 30 figures have passed.
    const PoseCategory poses[] = {PoseCategory::Locomotion, PoseCategory::Locomotion, PoseCategory::Idle,
                                  PoseCategory::Aim, PoseCategory::PunchRight, PoseCategory::HitReaction};
    for (int i = 0; i < figures; ++i) {
        // Sidewalks run beside every road.
        const Vector3& road = s.m_RoadsX[static_cast<std::size_t>(i) % s.m_RoadsX.size()];
        float side = unit(rng) < 0.5f ? -1.0f : 1.0f;
        // Places the figure 1.5 to 3 m outside the road edge, anywhere along the length of the
        // grid.
        Vector3 at{road.x + side * (kRoadWidth * 0.5f + 1.5f + unit(rng) * 1.5f), 0, -half + unit(rng) * half * 2};
        auto kind = static_cast<Look>(i % 5);
        PoseCategory category = poses[static_cast<std::size_t>(i) % std::size(poses)];
        s.Figures.push_back({CharacterFigure(LookOf(kind, static_cast<std::uint32_t>(i))), at,
                             unit(rng) < 0.5f ? 0.0f : 180.0f, category, unit(rng), {0.8f + 4 * unit(rng), 0, unit(rng)}});
        s.Figures.back().Look = kLookNames[static_cast<int>(kind)];
    }
    for (int i = 0; i < cars; ++i) {
        // These roads run along x, so road.x holds the z of the centre line and is used as the
        // car's z below.
        const Vector3& road = s.m_RoadsZ[static_cast<std::size_t>(i) % s.m_RoadsZ.size()];
        // The sign chooses both the lane and the heading, so all cars in one lane face the same
        // way.
        float lane = unit(rng) < 0.5f ? -2.6f : 2.6f;
        s.Cars.push_back(MakeCar(kCarNames[i % 4], static_cast<std::uint32_t>(i),
                                 {-half + unit(rng) * half * 2, 0, road.x + lane}, lane > 0 ? 90.0f : -90.0f, {}));
    }
    // Street level, looking down an avenue with the whole city ahead.
    s.Camera.Position = {s.m_RoadsX[blocks / 2].x + 2.0f, 2.5f, -half + 5};
    s.Camera.Rotation = Quaternion::Euler(6, 8, 0);
    // In the 400-building city the far corners of the grid are about 600 m from the camera, well
    // inside this distance. A much larger city would be cut off.
    s.Camera.FarClipPlane = 800;
    return s;
}

void StreetScene::DrawGround(DrawList& list) const {
    const Surface road{SurfacePattern::Road};
    const Surface curb{SurfacePattern::Plain};
    // The paving lies at y = 0 and the roads at 0.01, so the two surfaces do not fight for the
    // same depth.
    list.DrawPlane({0, 0, 0}, {}, {Extent * 2, Extent * 2}, kPaving, {SurfacePattern::Tiles});
    // Roads along z, cut into stretches between the crossings so markings stop at the junctions.
    std::vector<float> crossZ, crossX;
    for (const Vector3& r : m_RoadsZ) crossZ.push_back(r.x);
    for (const Vector3& r : m_RoadsX) crossX.push_back(r.x);
    // The stretches are cut by walking from the low end of a road to the high end, which needs the
    // crossings in ascending order.
    std::sort(crossZ.begin(), crossZ.end());
    std::sort(crossX.begin(), crossX.end());
    auto stretches = [&](const Vector3& r, const std::vector<float>& crossings, bool alongZ) {
        float from = -r.z * 0.5f;
        std::vector<float> cuts = crossings;
        // A last cut half a width past the end makes the final stretch finish exactly at the
        // road's end. The demo avenue, 640 long and 10 wide, with crossings at 64 and 170, gives
        // -320 to 59, 69 to 165 and 175 to 320.
        cuts.push_back(r.z * 0.5f + r.y * 0.5f);
        for (float cut : cuts) {
            float to = cut - r.y * 0.5f;
            // Drops empty stretches. The roads of a generated city begin at the outer edge of
            // their first junction, so the first and last stretch there have no length.
            if (to > from + 0.5f) {
                float mid = (from + to) * 0.5f, length = to - from;
                Vector3 center = alongZ ? Vector3{r.x, 0.01f, mid} : Vector3{mid, 0.01f, r.x};
                // Planes and kerbs are sized with their length along local z, so a quarter turn
                // lays them along x.
                Quaternion q = alongZ ? Quaternion::Identity() : Yaw(90);
                list.DrawPlane(center, q, {r.y, length}, kAsphalt, road);
                for (float side : {-1.0f, 1.0f}) {
                    // The offset is turned with the road, which puts a kerb just outside each
                    // edge. The box spans 0.01 to 0.15 in height, so it stands on the road's
                    // level.
                    Vector3 off = q * Vector3{side * (r.y * 0.5f + kCurb * 0.5f), 0.07f, 0};
                    list.DrawBox(center + off, q, {kCurb, 0.14f, length}, kCurbColor, curb);
                }
            }
            from = cut + r.y * 0.5f;
        }
    };
    for (const Vector3& r : m_RoadsX) stretches(r, crossZ, true);
    for (const Vector3& r : m_RoadsZ) stretches(r, crossX, false);
    for (float x : crossX)
        for (float z : crossZ) list.DrawPlane({x, 0.01f, z}, {}, {kRoadWidth, kRoadWidth}, kAsphalt);
}

void StreetScene::Draw(DrawList& list, float time) const {
    DrawStill(list);
    DrawMoving(list, time);
}

// Gathers the still shapes in a temporary list and clears the target before adding them, so a
// repeated merge starts from nothing. Figures, cars and effects are not part of it.
void StreetScene::MergeStill(StaticGeometry& geometry) const {
    DrawList all;
    DrawStill(all);
    geometry.Clear();
    geometry.AddList(all, 1);
}

void StreetScene::DrawStill(DrawList& list) const {
    DrawGround(list);
    for (const SceneBuilding& b : Buildings) {
        list.DrawBox(b.Center, {}, b.Size, b.Tint, {SurfacePattern::Windows});
        Color cornice{b.Tint.r * 0.8f, b.Tint.g * 0.8f, b.Tint.b * 0.8f};
        // The band is 0.6 m high and centred 0.3 m below the roof, so its top is level with the
        // roof. It sticks out 0.25 m on each side.
        list.DrawBox(b.Center + Vector3{0, b.Size.y * 0.5f - 0.3f, 0}, {}, {b.Size.x + 0.5f, 0.6f, b.Size.z + 0.5f}, cornice);
        // A plant room on the roof breaks up the skyline.
        if (static_cast<int>(b.Size.x * 7 + b.Size.z * 3) % 3 == 0) {
            // The choice above depends on the building's size alone, so it is the same in every
            // frame without a stored flag: 15 x 15 gives 150 and gets a plant room, 14 x 15 gives
            // 143 and does not. The centre is 1.2 m above the roof, half the room's height, so it
            // rests on it.
            Vector3 top = b.Center + Vector3{b.Size.x * 0.15f, b.Size.y * 0.5f + 1.2f, -b.Size.z * 0.1f};
            list.DrawBox(top, {}, {b.Size.x * 0.3f, 2.4f, b.Size.z * 0.35f}, {0.5f, 0.5f, 0.5f});
        }
    }
}

// Works from the stored starting times plus the given time, so nothing accumulates between calls.
// A figure with Time 0.2 is posed at 1.1 after one second.
void StreetScene::DrawMoving(DrawList& list, float time) const {    for (const SceneFigure& f : Figures) {
        FigurePose pose = PoseFor(f.Category, f.Time + time * 0.9f, f.Params);
        f.Figure.Draw(list, f.Position, Yaw(f.Heading), pose);
    }
    for (const SceneCar& c : Cars) {
        // Advances a copy, because the scene keeps the car's starting state.
        CarState state = c.State;
        state.Time += time;
        DrawCar(list, c.Style, c.Position, Yaw(c.Heading), state);
    }
    if (Effects) DrawEffects(list, time);
}

// Needs the figures in Demo's order and at least seven of them: 0 is the hero, 2 the one being
// hit, 3 the kicker, 4 and 6 the two who shoot. Effects must stay off for scenes filled in another
// way.
void StreetScene::DrawEffects(DrawList& list, float time) const {
    // Street lamps and trees along the avenue.
    for (float z = 4; z < 160; z += 22)
        for (float side : {-1.0f, 1.0f}) {
            // Lamps on the right are shifted by 11 m, half the spacing, so the two sides
            // alternate.
            Vector3 base{side * (kRoadWidth * 0.5f + 0.8f), 0, z + (side > 0 ? 11.0f : 0.0f)};
            list.DrawCylinder(base + Vector3{0, 3.0f, 0}, {}, 0.07f, 6.0f, {0.2f, 0.22f, 0.24f});
            // Multiplying by -side turns the arm and its lamp towards the road on both sides,
            // while the tree below uses +side to stand behind the post.
            list.DrawBox(base + Vector3{-side * 0.6f, 5.95f, 0}, {}, {1.3f, 0.1f, 0.12f}, {0.2f, 0.22f, 0.24f});
            list.DrawBox(base + Vector3{-side * 1.15f, 5.85f, 0}, {}, {0.4f, 0.1f, 0.22f}, {1.0f, 0.95f, 0.8f},
                         {SurfacePattern::Plain, 0.8f, 0.0f});
            Vector3 tree = base + Vector3{side * 2.2f, 0, 5.5f};
            list.DrawCylinder(tree + Vector3{0, 1.2f, 0}, {}, 0.14f, 2.4f, {0.35f, 0.25f, 0.17f});
            list.DrawEllipsoid(tree + Vector3{0, 3.3f, 0}, {}, {3.0f, 2.8f, 3.0f}, {0.28f, 0.45f, 0.2f});
            list.DrawEllipsoid(tree + Vector3{0.5f, 4.3f, 0.3f}, {}, {2.0f, 1.8f, 2.0f}, {0.32f, 0.52f, 0.24f});
            list.DrawBlobShadow(tree, 1.7f, 0.35f);
        }

    // The hero's web line runs from the right hand up to a cornice across the avenue.
    const SceneFigure& hero = Figures.front();
    // Solves the hero's pose again with the same time scale as DrawMoving. If the two differed,
    // the line would come loose from the hand.
    FigureBones bones = hero.Figure.Solve(hero.Position, Yaw(hero.Heading), PoseFor(hero.Category, hero.Time + time * 0.9f));
    const BonePlacement& fore = bones[FigureBone::LowerArmRight];
    // The lower arm extends along its local -y, so the hand is the arm's length plus 5 cm from the
    // bone's position.
    Vector3 hand = fore.Position + fore.Rotation * Vector3{0, -hero.Figure.Dimensions().LowerArm - 0.05f, 0};
    Vector3 anchor{9.4f, 24.0f, 26.0f};
    list.DrawLine(hand, anchor, 0.035f, {0.94f, 0.95f, 0.97f}, 0.45f);

    // Muzzle flash of the aiming officer and the armed man across the car.
    for (int who : {4, 6}) {
        const SceneFigure& f = Figures[static_cast<std::size_t>(who)];
        FigureBones b = f.Figure.Solve(f.Position, Yaw(f.Heading), PoseFor(f.Category, f.Time, f.Params));
        const BonePlacement& arm = b[FigureBone::LowerArmRight];
        Vector3 along = arm.Rotation * Vector3::Down();
        // Distance from the end of the forearm to the muzzle, longer when the figure's prop is a
        // rifle.
        float reach = f.Figure.Style().Prop == FigureProp::Rifle ? 0.68f : 0.2f;
        Vector3 muzzle = arm.Position + along * (f.Figure.Dimensions().LowerArm + reach) + arm.Rotation * Vector3{0, 0, 0.06f};
        list.DrawParticle({muzzle, 0.55f, {1.0f, 0.72f, 0.3f, 1.0f}, 0.01f, 0.06f, ParticleKind::Glow});
        list.DrawParticle({muzzle + along * 0.25f, 0.3f, {1.0f, 0.85f, 0.5f, 1.0f}, 0.0f, 0.06f, ParticleKind::Glow});
        list.DrawParticle({muzzle + Vector3{0, 0.1f, 0}, 0.4f, {0.7f, 0.7f, 0.7f, 0.5f}, 0.2f, 1.0f, ParticleKind::Soft});
        // Spent shells tumbling out to the right.
        Vector3 right = arm.Rotation * Vector3::Right();
        // The three shells lie 0.2, 0.35 and 0.5 m to the right, each 0.1 m higher and turned 40
        // degrees further than the one before.
        for (int i = 0; i < 3; ++i)
            list.DrawParticle({arm.Position + right * (0.2f + 0.15f * static_cast<float>(i)) +
                                   Vector3{0, 0.1f * static_cast<float>(i) - 0.3f, 0},
                               0.03f, {0.85f, 0.65f, 0.25f}, 0, 0, ParticleKind::Cube, 40.0f * static_cast<float>(i)});
    }

    // Sparks where the punch lands.
    const SceneFigure& victim = Figures[2];
    Vector3 impact = victim.Position + Vector3{-0.2f, 1.55f, 0};
    // Seeded anew on each call, so the scatter is identical in every frame instead of flickering.
    // Dust, fire, smoke and debris go on drawing from the same generator, so an extra draw
    // anywhere shifts everything after it.
    std::mt19937 rng(5);
    std::uniform_real_distribution<float> u(-1, 1);
    for (int i = 0; i < 10; ++i)
        list.DrawParticle({impact + Vector3{u(rng), u(rng), u(rng)} * 0.22f, 0.12f, {1.0f, 0.9f, 0.5f, 1.0f},
                           0.1f * (u(rng) + 1), 0.4f, ParticleKind::Glow});
    // Dust kicked up under the kicking fighter.
    const SceneFigure& kicker = Figures[3];
    // u + 1 runs from 0 to 2, so the dust stays 0.15 to 0.35 m above the ground.
    for (int i = 0; i < 8; ++i)
        list.DrawParticle({kicker.Position + Vector3{u(rng) * 0.6f, 0.15f + 0.1f * (u(rng) + 1), u(rng) * 0.6f}, 0.5f,
                           {0.68f, 0.62f, 0.52f, 0.5f}, 0.4f, 1.2f, ParticleKind::Soft});

    // A car burning down the avenue: fire, smoke and debris.
    Vector3 blast{1.5f, 0.8f, 78.0f};
    // The blast centre is 0.8 m up, so subtracting that puts the wreck on the ground.
    DrawCar(list, CarStyle{{0.16f, 0.14f, 0.13f}}, blast - Vector3{0, 0.8f, 0}, Yaw(20));
    for (int i = 0; i < 16; ++i) {
        Vector3 p = blast + Vector3{u(rng) * 1.6f, 0.6f + (u(rng) + 1) * 1.3f, u(rng) * 1.6f};
        // The green channel varies from 0.25 to 0.65, which spreads the flames from red to orange.
        list.DrawParticle({p, 1.6f + u(rng) * 0.5f, {1.0f, 0.45f + 0.2f * u(rng), 0.12f, 0.9f}, 0.2f, 0.9f,
                           ParticleKind::Glow});
    }
    for (int i = 0; i < 22; ++i) {
        // Runs from 0 to just under 1 and drives the whole plume: higher puffs drift further, grow
        // larger and turn lighter. At i = 11 it is 0.5, giving a height of 9.3 m, a size of 4.1
        // and a grey of 0.24.
        float rise = static_cast<float>(i) / 22.0f;
        Vector3 p = blast + Vector3{u(rng) * 1.5f + rise * 3.0f, 2.5f + rise * 12.0f, u(rng) * 1.5f + rise * 2.0f};
        float grey = 0.16f + 0.16f * rise;
        list.DrawParticle({p, 2.6f + rise * 3.0f, {grey, grey, grey * 1.05f, 0.75f}, rise * 1.2f, 4.0f,
                           ParticleKind::Soft});
    }
    for (int i = 0; i < 12; ++i)
        list.DrawParticle({blast + Vector3{u(rng) * 4, (u(rng) + 1) * 2.5f, u(rng) * 4}, 0.12f + 0.1f * (u(rng) + 1),
                           {0.12f, 0.1f, 0.09f}, 0, 0, ParticleKind::Cube, u(rng) * 180});
}

}  // namespace engine::bench
