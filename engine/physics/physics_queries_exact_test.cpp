// Queries against brute force, in a corner of the benchmark city rebuilt in code: the casts and
// overlaps where Bullet's own answers differ from ours (a sphere starting inside a person, a sphere or
// ray passing a hair's breadth over one, glancing hits on the ground slab and on a building's edge).
// The reference traces every solid with its exact distance (test_support/reference_solid.h).

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/physics/physics_world.h"
#include "engine/physics/test_support/reference_solid.h"

using namespace engine;
using engine::testing::FirstTouch;
using engine::testing::ReferenceSolid;
using engine::testing::ReferenceTouch;

namespace {

class CityCorner : public ::testing::Test {
protected:
    void SetUp() override {
        Add("ground", ColliderDesc::Box({}, {620, 1, 620}), {0, -0.5f, 0},
            ReferenceSolid::Box(0, {0, -0.5f, 0}, {310, 0.5f, 310}));
        const Vector3 building{-135, 23.49732f, 225}, half{7.80390f, 23.49732f, 6.91285f};
        Add("building", ColliderDesc::Box({}, half * 2.0f), building, ReferenceSolid::Box(0, building, half));
        // People: capsules 1.8 m tall of radius 0.3 standing on the ground.
        const std::map<std::string, Vector3> people = {
            {"person overlapped", {120.7849f, 0, -268.86f}},  {"person holding the centre", {269.4015f, 0, 195.8289f}},
            {"person grazed", {-267.8393f, 0, 23.8128f}},     {"person met", {156.3812f, 0, -240.5401f}},
            {"person a ray grazes", {221.034f, 0, -91.4455f}}};
        for (const auto& [name, feet] : people)
            Add(name, ColliderDesc::Capsule({0, 0.9f, 0}, 0.3f, 1.8f), feet,
                ReferenceSolid::Capsule(0, feet + Vector3{0, 0.3f, 0}, feet + Vector3{0, 1.5f, 0}, 0.3f));
    }

    void Add(const std::string& name, ColliderDesc desc, const Vector3& at, ReferenceSolid solid) {
        desc.LocalPosition = at;
        const ColliderHandle c = World.CreateCollider(desc);
        solid.Id = static_cast<int>(Names.size());
        Names.push_back(name);
        Handles.push_back(c);
        Solids.push_back(solid);
    }

    std::string NameOf(ColliderHandle c) const {
        for (size_t i = 0; i < Handles.size(); ++i)
            if (Handles[i] == c) return Names[i];
        return "?";
    }

    PhysicsWorld World;
    std::vector<std::string> Names;
    std::vector<ColliderHandle> Handles;
    std::vector<ReferenceSolid> Solids;
};

struct CastCase {
    const char* Name;
    Vector3 Origin, Direction;
    float Length, Radius;  // radius 0: a ray
    const char* Expected;  // "" for a miss
};

const CastCase kCasts[] = {
    // Bullet reports the person at 0 m; a cast does not report what it starts in, so the ground it is.
    {"sphere starting in a person", {121.3125f, 1.5f, -269.2653f}, {-0.60350f, -0.15812f, -0.78153f}, 10, 0.5f,
     "ground"},
    {"sphere starting with its centre in a person", {269.3856f, 1.5f, 195.9756f}, {0.00671f, 0.03252f, -0.99945f}, 10,
     0.5f, ""},
    // Passes 0.3 mm over the person's head: Bullet's sweep stops within 1 mm and calls it a hit.
    {"sphere passing just over a head", {-263.3205f, 1.5f, 31.1977f}, {-0.54215f, 0.08861f, -0.83560f}, 10, 0.5f, ""},
    // Bullet rounds the building's vertical edge by its 0.04 m margin and meets it 32 mm later.
    {"sphere meeting a building's edge", {-119.9926f, 1.5f, 229.2176f}, {-0.91528f, 0.02931f, 0.40175f}, 10, 0.5f,
     "building"},
    {"sphere meeting a person's side", {155.3764f, 1.5f, -242.1090f}, {0.13038f, -0.01469f, 0.99135f}, 10, 0.5f,
     "person met"},
    {"sphere glancing onto the ground", {-130.3977f, 1.5f, -1.4810f}, {0.79516f, -0.12418f, 0.59355f}, 10, 0.5f,
     "ground"},
    // Passes 4.6 mm clear of the person: Bullet's point cast counts it a hit, 3 m before the ground.
    {"ray passing a person's shoulder", {218.030f, 1.5f, -90.016f}, {0.9121f, -0.2355f, -0.3355f}, 30, 0, "ground"},
    // Bullet's point cast ends 20 mm above the 620 m slab here.
    {"ray glancing onto the ground", {-109.472f, 1.5f, 239.306f}, {0.9048f, -0.0703f, 0.4199f}, 30, 0, "ground"},
    {"ray onto a person's side", {150, 1.2f, -240.29f}, {1, 0, 0}, 30, 0, "person met"},
    {"ray level from the top of a head", {156.3812f, 1.8f, -240.5401f}, {1, 0, 0.3f}, 30, 0, ""},
    {"ray onto the building near its edge", {-120, 1.5f, 238.5f}, {-0.7f, 0.01f, -0.7f}, 30, 0, "building"},
};

TEST_F(CityCorner, CastsStopAtTheExactFirstTouch) {
    for (const CastCase& c : kCasts) {
        SCOPED_TRACE(c.Name);
        const Vector3 dir = c.Direction.Normalized();
        // The reference: nearest touch of any solid the cast does not start in (a sphere cast may start
        // touching one by under a millimetre and still report it; a ray starting on a surface, to within
        // a tenth of a millimetre, starts in it).
        int nearest = -1;
        double distance = 0;
        for (const ReferenceSolid& s : Solids) {
            const ReferenceTouch t = FirstTouch(s, c.Origin, dir, c.Length, c.Radius, c.Radius > 0 ? 1e-3 : -1e-4);
            if (!t.StartsInside && t.Touches && (nearest < 0 || t.Distance < distance)) {
                nearest = s.Id;
                distance = t.Distance;
            }
        }
        ASSERT_EQ(nearest < 0 ? "" : Names[static_cast<size_t>(nearest)], c.Expected) << "the reference itself";
        auto hit = c.Radius > 0 ? World.SphereCast(c.Origin, c.Radius, dir, c.Length) : World.Raycast(c.Origin, dir, c.Length);
        ASSERT_EQ(hit ? NameOf(hit->Collider) : "", c.Expected);
        if (!hit) continue;
        EXPECT_NEAR(hit->Distance, distance, 1e-4);
        // The point lies on the solid's surface, the normal points from it to the cast's centre.
        const ReferenceSolid& s = Solids[static_cast<size_t>(nearest)];
        EXPECT_NEAR(s.Distance(hit->Point), 0.0, 2e-4);
        const Vector3 center = c.Origin + dir * hit->Distance;
        if (c.Radius > 0) {
            EXPECT_GT(Vector3::Dot(hit->Normal, (center - hit->Point).Normalized()), 0.999f);
        } else {
            EXPECT_LT(Vector3::Dot(hit->Normal, dir), 0.0f);
        }
    }
}

struct OverlapCase {
    const char* Name;
    Vector3 Center;
    float Radius;
    std::vector<const char*> Expected;
};

// The building's corner edge at x -127.1961, z 231.91285; a person's axis at x 156.3812, z -240.5401.
const float kDiagonal = 0.70710678f;
const OverlapCase kOverlaps[] = {
    // contactTest reports these apart ones too (bounds meeting, up to 0.07 m off a face, metres off a corner).
    {"5 m sphere 70 mm off the building's face", {-127.1961f + 5.07f, 1.5f, 228}, 5, {"ground"}},
    {"5 m sphere 2 m off the building's edge",
     {-127.1961f + 7 * kDiagonal, 1.5f, 231.91285f + 7 * kDiagonal}, 5, {"ground"}},
    // Bullet's distance rounds the edge by the 0.04 m margin and puts this 7 mm apart; it overlaps by 10 mm.
    {"5 m sphere 10 mm into the building's edge",
     {-127.1961f + 4.99f * kDiagonal, 1.5f, 231.91285f + 4.99f * kDiagonal}, 5, {"building", "ground"}},
    {"sphere 5 mm short of a person", {156.3812f + 0.805f, 1.0f, -240.5401f}, 0.5f, {}},
    {"sphere 5 mm into a person", {156.3812f + 0.795f, 1.0f, -240.5401f}, 0.5f, {"person met"}},
    {"sphere over a head", {-267.8393f, 2.31f, 23.8128f}, 0.5f, {}},
};

TEST_F(CityCorner, OverlapsFindExactlyTheSolidsWithinTheRadius) {
    for (const OverlapCase& c : kOverlaps) {
        SCOPED_TRACE(c.Name);
        std::vector<std::string> reference, expected(c.Expected.begin(), c.Expected.end()), got;
        for (const ReferenceSolid& s : Solids)
            if (s.Distance(c.Center) <= c.Radius) reference.push_back(Names[static_cast<size_t>(s.Id)]);
        for (const OverlapHit& h : World.OverlapSphere(c.Center, c.Radius)) got.push_back(NameOf(h.Collider));
        std::sort(reference.begin(), reference.end());
        std::sort(expected.begin(), expected.end());
        std::sort(got.begin(), got.end());
        ASSERT_EQ(reference, expected) << "the reference itself";
        EXPECT_EQ(got, expected);
        EXPECT_EQ(World.CheckSphere(c.Center, c.Radius), !expected.empty());
    }
}

// Rays and sphere casts from all around small bodies of every shape we answer exactly (a compound of
// two boxes too), each against the brute-force first touch of the body's parts.
struct Target {
    const char* Name;
    std::vector<ColliderDesc> Parts;
    Quaternion Rotation;
};

ColliderDesc Placed(ColliderDesc d, Vector3 at, Quaternion turn = Quaternion::Identity()) {
    d.LocalPosition = at;
    d.LocalRotation = turn;
    return d;
}

ReferenceSolid SolidOf(const ColliderDesc& d, const Vector3& position, const Quaternion& rotation) {
    const Quaternion turn = rotation * d.LocalRotation;
    const Vector3 center = position + rotation * d.LocalPosition + turn * d.Center;
    switch (d.Shape) {
        case ShapeType::Sphere: return ReferenceSolid::Sphere(0, center, d.Radius);
        case ShapeType::Capsule: {
            const Vector3 axis = d.CapsuleAxis == Axis::X ? Vector3{1, 0, 0}
                                 : d.CapsuleAxis == Axis::Y ? Vector3{0, 1, 0}
                                                            : Vector3{0, 0, 1};
            const Vector3 half = turn * axis * std::max(0.0f, d.Height * 0.5f - d.Radius);
            return ReferenceSolid::Capsule(0, center - half, center + half, d.Radius);
        }
        default: return ReferenceSolid::Box(0, center, d.Size * 0.5f, turn);
    }
}

class ExactShapes : public ::testing::TestWithParam<Target> {};

TEST_P(ExactShapes, RaysAndSphereCastsMeetTheBruteForceFirstTouch) {
    const Target& target = GetParam();
    PhysicsWorld world;
    BodyDesc desc;
    desc.Type = BodyType::Kinematic;
    desc.Position = {40, 2, -30};
    desc.Rotation = target.Rotation;
    BodyHandle body = world.CreateBody(desc);
    std::vector<ReferenceSolid> solids;
    for (const ColliderDesc& part : target.Parts) {
        world.CreateCollider(part, body);
        solids.push_back(SolidOf(part, desc.Position, desc.Rotation));
    }
    std::uint32_t state = 977;
    auto uniform = [&state](float lo, float hi) {
        state = state * 1664525u + 1013904223u;
        return lo + (hi - lo) * static_cast<float>(state >> 8) / static_cast<float>(1u << 24);
    };
    int hits = 0, misses = 0;
    for (int i = 0; i < 400; ++i) {
        const Vector3 around = Vector3{uniform(-1, 1), uniform(-1, 1), uniform(-1, 1)}.Normalized();
        const Vector3 origin = desc.Position + around * uniform(2.5f, 6.0f);
        const Vector3 aim = desc.Position + Vector3{uniform(-1.5f, 1.5f), uniform(-1.5f, 1.5f), uniform(-1.5f, 1.5f)};
        const Vector3 dir = (aim - origin).Normalized();
        const float radius = i % 2 ? uniform(0.05f, 0.8f) : 0.0f, length = 9.0f;
        bool inside = false, hit = false, graze = false;
        double distance = 0;
        for (const ReferenceSolid& s : solids) {
            const ReferenceTouch t = FirstTouch(s, origin, dir, length, radius, 0.0);
            inside |= t.StartsInside;
            graze |= !t.Touches && t.Clearance < 1e-4;
            if (t.Touches && (!hit || t.Distance < distance)) distance = t.Distance;
            hit |= t.Touches;
        }
        if (inside || graze) continue;  // starting inside is another matter; a graze may go either way
        SCOPED_TRACE(::testing::Message() << "cast " << i << " radius " << radius);
        auto got = radius > 0 ? world.SphereCast(origin, radius, dir, length) : world.Raycast(origin, dir, length);
        ASSERT_EQ(got.has_value(), hit);
        if (!hit) {
            ++misses;
            continue;
        }
        ++hits;
        EXPECT_NEAR(got->Distance, distance, 1e-4);
    }
    EXPECT_GT(hits, 100);
    EXPECT_GT(misses, 40);
}

INSTANTIATE_TEST_SUITE_P(
    Shapes, ExactShapes,
    ::testing::Values(
        Target{"TurnedBox", {ColliderDesc::Box({0.2f, 0, 0}, {1.6f, 0.8f, 1.2f})}, Quaternion::Euler(20, 35, 10)},
        Target{"Ball", {ColliderDesc::Sphere({0, 0.3f, 0}, 0.7f)}, Quaternion::Euler(0, 40, 0)},
        Target{"LyingCapsule", {ColliderDesc::Capsule({0, 0.1f, 0}, 0.3f, 2.0f, Axis::X)}, Quaternion::Euler(0, 60, 15)},
        Target{"CarOfTwoBoxes",
               {Placed(ColliderDesc::Box({}, {1.8f, 0.7f, 4.2f}), {0, -0.3f, 0}),
                Placed(ColliderDesc::Box({}, {1.6f, 0.6f, 2.0f}), {0, 0.35f, -0.3f}, Quaternion::Euler(0, 5, 0))},
               Quaternion::Euler(0, 30, 0)},
        Target{"BoxAndBall",
               {Placed(ColliderDesc::Box({}, {1, 1, 1}), {0.6f, 0, 0}), Placed(ColliderDesc::Sphere({}, 0.6f), {-0.7f, 0.2f, 0})},
               Quaternion::Euler(10, 0, 25)}),
    [](const auto& p) { return std::string(p.param.Name); });

}  // namespace
