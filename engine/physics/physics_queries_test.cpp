/*
 * The tests query a physics world and compare the answers with two kinds of reference: distances
 * worked out by hand on a small fixed scene, and other queries on generated scenes. The fixture
 * rebuilds its scene for each test, and a table drives most of the hand-worked cases. The
 * generated tests draw positions, shapes and casts from seeded generators, so adding, removing or
 * reordering a draw changes everything drawn after it. They also count hits and misses and demand
 * a minimum of both, since agreement between two queries proves little if nearly all casts end the
 * same way.
 */
#include <cmath>
#include <cstdint>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/physics/physics_world.h"

using namespace engine;

namespace {

// Ground top at y = 0; looking along +z from (0, 1, 0): a trigger zone (front face z = 1.75), a
// disabled box (z = 2.5..3.5), then a wall (front face z = 4.75). A ball body sits at (3, 1, 0).
class QueryScene : public ::testing::Test {
protected:
    // The values are bit positions in a layer mask. The case table sits outside this class and
    // writes the same layers as Bit(0) to Bit(3), so renumbering here means changing those rows
    // too.
    enum Layer { Default = 0, Wall = 1, Zone = 2, Actor = 3 };

    // Runs before each test on a fresh fixture, so a test may enable, move to another layer or
    // destroy a collider without affecting the others.
    void SetUp() override {
        Named["ground"] = Static(ColliderDesc::Box({}, {40, 1, 40}), {0, -0.5f, 0}, Default);
        Named["wall"] = Static(ColliderDesc::Box({}, {4, 2, 0.5f}), {0, 1, 5}, Wall);
        // Box sizes are full extents, not half extents: a depth of 0.5 centred on z = 2 puts the
        // front face at 2 - 0.25 = 1.75.
        ColliderDesc zone = ColliderDesc::Box({}, {2, 2, 0.5f});
        zone.Trigger = true;
        Named["zone"] = Static(zone, {0, 1, 2}, Zone);
        ColliderDesc off = ColliderDesc::Box({}, {1, 1, 1});
        off.Enabled = false;
        Named["disabled"] = Static(off, {0, 1, 3}, Default);

        // The ball is the scene's one collider with a body, which the tests for body handles, body
        // user data and ignored bodies depend on.
        BodyDesc ball;
        ball.Position = {3, 1, 0};
        ball.UseGravity = false;
        ball.UserData = &BallBodyTag;
        Ball = World.CreateBody(ball);
        ColliderDesc sphere = ColliderDesc::Sphere({}, 0.5f);
        sphere.Layer = Actor;
        sphere.UserData = &BallColliderTag;
        Named["ball"] = World.CreateCollider(sphere, Ball);
    }

    // Creates a collider with no body, so its local position is also its place in the world. The
    // desc is taken by value, leaving the caller's copy unchanged.
    ColliderHandle Static(ColliderDesc desc, Vector3 position, int layer) {
        desc.LocalPosition = position;
        desc.Layer = layer;
        return World.CreateCollider(desc);
    }

    // Turns a handle back into its scene name by linear search. An unknown handle gives "?" rather
    // than an empty string, because the case table uses the empty string for "no hit" and would
    // otherwise accept a stray collider as a miss.
    std::string NameOf(ColliderHandle c) const {
        for (const auto& [name, handle] : Named)
            if (handle == c) return name;
        return "?";
    }

    PhysicsWorld World;
    // Handles by readable name, so failures print "wall" instead of a handle. Entries stay after
    // their collider is disabled or destroyed.
    std::map<std::string, ColliderHandle> Named;
    BodyHandle Ball;
    // Only the addresses of these two matter: they are distinct pointers that must come back
    // unchanged as user data, and their values are not read.
    int BallBodyTag = 0, BallColliderTag = 0;
};

// Mask with one layer set: Bit(2) is 4, and ~Bit(3) is every layer except 3.
constexpr uint32_t Bit(int layer) { return 1u << layer; }

// Selects the world call a table row makes. Ray rows leave Radius at 0, and Overlap rows leave
// Direction and Radius empty.
enum class Query { Ray, Sphere, Overlap };

// One row of the table, filled by position, so a new field must go at the end or every row must
// change.
struct QueryCase {
    const char* Name;
    Query Kind;
    Vector3 Origin;
    Vector3 Direction;
    float Distance;  // ray/sweep length, or overlap radius
    float Radius;    // sweep radius
    uint32_t Mask;
    bool Triggers;
    const char* Expected;  // collider name, or "" for no hit
    // Checked only when it is above 0 and something was hit. A 0 leaves the distance unchecked, as
    // for overlaps, which report none here.
    float ExpectedDistance;
};

const QueryCase kCases[] = {
    {"ray meets the trigger first", Query::Ray, {0, 1, 0}, {0, 0, 1}, 30, 0, kAllLayers, true, "zone", 1.75f},
    {"ray ignoring triggers meets the wall", Query::Ray, {0, 1, 0}, {0, 0, 1}, 30, 0, kAllLayers, false, "wall", 4.75f},
    {"ray masked to walls skips the zone", Query::Ray, {0, 1, 0}, {0, 0, 1}, 30, 0, Bit(1), true, "wall", 4.75f},
    {"ray masked to zones without triggers", Query::Ray, {0, 1, 0}, {0, 0, 1}, 30, 0, Bit(2), false, "", 0},
    {"ray never meets a disabled collider", Query::Ray, {0, 1, 0}, {0, 0, 1}, 30, 0, Bit(0), true, "", 0},
    {"ray too short", Query::Ray, {0, 1, 0}, {0, 0, 1}, 1.0f, 0, kAllLayers, true, "", 0},
    {"ray direction need not be unit", Query::Ray, {0, 1, 0}, {0, 0, 8}, 30, 0, Bit(1), true, "wall", 4.75f},
    {"ray starting inside the wall", Query::Ray, {0, 1, 5}, {0, 0, 1}, 30, 0, kAllLayers, true, "", 0},
    {"ray down onto the ground", Query::Ray, {10, 5, 10}, {0, -1, 0}, 30, 0, kAllLayers, true, "ground", 5.0f},
    {"ray onto the ball body", Query::Ray, {3, 1, -5}, {0, 0, 1}, 30, 0, kAllLayers, true, "ball", 4.5f},
    {"ray masked away from the ball", Query::Ray, {3, 1, -5}, {0, 0, 1}, 30, 0, ~Bit(3), true, "", 0},
    {"zero direction hits nothing", Query::Ray, {0, 1, 0}, {0, 0, 0}, 30, 0, kAllLayers, true, "", 0},
    {"sphere cast meets the trigger", Query::Sphere, {0, 1, 0}, {0, 0, 1}, 30, 0.25f, kAllLayers, true, "zone", 1.5f},
    {"sphere cast ignoring triggers", Query::Sphere, {0, 1, 0}, {0, 0, 1}, 30, 0.25f, kAllLayers, false, "wall", 4.5f},
    {"sphere cast grazing the ball", Query::Sphere, {3.6f, 1, -5}, {0, 0, 1}, 30, 0.2f, kAllLayers, true, "ball", 0},
    {"sphere cast starting inside the ball", Query::Sphere, {3, 1, 0}, {0, 0, 1}, 30, 0.2f, kAllLayers, true, "", 0},
    {"sphere cast masked to the ground only", Query::Sphere, {0, 1, 0}, {0, 0, 1}, 30, 0.25f, Bit(0), true, "", 0},
    {"overlap inside the trigger", Query::Overlap, {0, 1, 2}, {}, 0.1f, 0, kAllLayers, true, "zone", 0},
    {"overlap without triggers", Query::Overlap, {0, 1, 2}, {}, 0.1f, 0, kAllLayers, false, "", 0},
    {"overlap touching the ball", Query::Overlap, {3, 1, 0.9f}, {}, 0.45f, 0, kAllLayers, true, "ball", 0},
    {"overlap short of the ball", Query::Overlap, {3, 1, 0.9f}, {}, 0.35f, 0, kAllLayers, true, "", 0},
    {"overlap on the disabled box", Query::Overlap, {0, 1, 3}, {}, 0.2f, 0, kAllLayers, true, "", 0},
};

TEST_F(QueryScene, CastsAndOverlapsFollowMasksAndTriggers) {
    for (const QueryCase& c : kCases) {
        // Adds the row's name to any failure below, since all rows share one test.
        SCOPED_TRACE(c.Name);
        QueryFilter filter;
        filter.LayerMask = c.Mask;
        filter.HitTriggers = c.Triggers;
        std::string got;
        float distance = 0;
        if (c.Kind == Query::Overlap) {
            auto hits = World.OverlapSphere(c.Origin, c.Distance, filter);
            // The rows are placed so that at most one collider can overlap, which makes hits[0]
            // unambiguous. The ASSERT ends the whole test, so later rows do not run after it
            // fails.
            ASSERT_LE(hits.size(), 1u);
            if (!hits.empty()) got = NameOf(hits[0].Collider);
            // The yes-or-no query must agree with the listing query for the same sphere and
            // filter.
            EXPECT_EQ(World.CheckSphere(c.Origin, c.Distance, filter), !hits.empty());
        } else {
            // Both calls return an optional hit of the same type, so one block reads either
            // result; got stays empty on a miss.
            auto hit = c.Kind == Query::Ray ? World.Raycast(c.Origin, c.Direction, c.Distance, filter)
                                            : World.SphereCast(c.Origin, c.Radius, c.Direction, c.Distance, filter);
            if (hit) {
                got = NameOf(hit->Collider);
                distance = hit->Distance;
            }
        }
        EXPECT_EQ(got, c.Expected);
        if (!got.empty() && c.ExpectedDistance > 0) {
            EXPECT_NEAR(distance, c.ExpectedDistance, 0.01f);
        }
    }
}

// Checks the remaining fields of a hit, which the table test leaves alone.
TEST_F(QueryScene, HitRecordCarriesPointNormalHandlesAndUserData) {
    auto hit = World.Raycast({3, 1, -5}, {0, 0, 1}, 30);
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->Collider, Named["ball"]);
    EXPECT_EQ(hit->ColliderUserData, &BallColliderTag);
    EXPECT_EQ(hit->Body, Ball);
    EXPECT_EQ(hit->BodyUserData, &BallBodyTag);
    // The ray starts at z = -5 and travels 4.5 to the ball's near side, so the point is at z =
    // -0.5 and the normal faces back along the ray.
    EXPECT_NEAR(hit->Point.z, -0.5f, 1e-3f);
    EXPECT_NEAR(hit->Normal.z, -1.0f, 1e-3f);
    EXPECT_FALSE(hit->Trigger);

    auto ground = World.Raycast({10, 5, 10}, {0, -1, 0}, 30);
    ASSERT_TRUE(ground);
    // The ground was created without a body, so its hit must carry a null body handle instead of a
    // leftover one.
    EXPECT_TRUE(ground->Body.IsNull());
    EXPECT_NEAR(ground->Normal.y, 1.0f, 1e-4f);
    EXPECT_NEAR(ground->Point.y, 0.0f, 1e-3f);

    // The filter is given in order as mask, triggers and ignored body. With triggers off the sweep
    // passes the zone and stops at the wall with its centre at 4.5, while the reported point is on
    // the wall's face at 4.75.
    auto sweep = World.SphereCast({0, 1, 0}, 0.25f, {0, 0, 1}, 30, {kAllLayers, false, {}});
    ASSERT_TRUE(sweep);
    EXPECT_NEAR(sweep->Point.z, 4.75f, 0.01f);
    EXPECT_NEAR(sweep->Normal.z, -1.0f, 0.01f);

    // No filter is passed, so this also pins down that the default one includes triggers.
    auto zone = World.Raycast({0, 1, 0}, {0, 0, 1}, 30);
    ASSERT_TRUE(zone);
    EXPECT_TRUE(zone->Trigger);
}

// From z = -10 the zone is 11.75 away and the wall 14.75. Exactly two hits also shows that the
// disabled box between them is left out, and that a ray does not report a box again for its far
// face.
TEST_F(QueryScene, AllHitsComeNearestFirstOncePerCollider) {
    auto hits = World.RaycastAll({0, 1, -10}, {0, 0, 1}, 30);
    ASSERT_EQ(hits.size(), 2u);
    EXPECT_EQ(NameOf(hits[0].Collider), "zone");
    EXPECT_EQ(NameOf(hits[1].Collider), "wall");
    EXPECT_LT(hits[0].Distance, hits[1].Distance);

    auto sweeps = World.SphereCastAll({0, 1, -10}, 0.25f, {0, 0, 1}, 30);
    ASSERT_EQ(sweeps.size(), 2u);
    EXPECT_EQ(NameOf(sweeps[0].Collider), "zone");
    EXPECT_EQ(NameOf(sweeps[1].Collider), "wall");
}

// The same ray is cast with and without the filter. The first call proves that the ball is in the
// way, so the second can miss only because of IgnoreBody.
TEST_F(QueryScene, IgnoredBodyIsInvisibleToItsOwnQueries) {
    QueryFilter self;
    self.IgnoreBody = Ball;
    EXPECT_TRUE(World.Raycast({3, 1, -5}, {0, 0, 1}, 30));
    EXPECT_FALSE(World.Raycast({3, 1, -5}, {0, 0, 1}, 30, self));
    EXPECT_TRUE(World.OverlapSphere({3, 1, 0}, 0.1f, self).empty());
}

// A sphere of radius 4 reaches the ball, whose surface is about 3.6 - 0.5 = 3.1 away, as well as
// the ground, the wall and the zone. Comparing whole maps catches duplicates, missing colliders
// and unexpected ones at once; the disabled box must not appear.
TEST_F(QueryScene, LargeOverlapFindsEachColliderOnce) {
    auto hits = World.OverlapSphere({0, 1, 2}, 4.0f);
    std::map<std::string, int> count;
    for (const auto& h : hits) ++count[NameOf(h.Collider)];
    EXPECT_EQ(count, (std::map<std::string, int>{{"ball", 1}, {"ground", 1}, {"wall", 1}, {"zone", 1}}));
}

// Each change has to show in the very next query, with no step in between.
TEST_F(QueryScene, CollidersFollowEnableAndLayerChanges) {
    World.SetColliderEnabled(Named["disabled"], true);
    auto hit = World.Raycast({0, 1, 0}, {0, 0, 1}, 30, {Bit(0), true, {}});
    ASSERT_TRUE(hit);
    EXPECT_EQ(NameOf(hit->Collider), "disabled");
    // Moving the box to the wall layer must hide it from a mask of layer 0, which just found it.
    World.SetColliderLayer(Named["disabled"], Wall);
    EXPECT_FALSE(World.Raycast({0, 1, 0}, {0, 0, 1}, 30, {Bit(0), true, {}}));
    // The box now shares the wall's layer and stands in front of it, so it has to be gone before
    // the last ray can reach the wall.
    World.DestroyCollider(Named["disabled"]);
    hit = World.Raycast({0, 1, 0}, {0, 0, 1}, 30, {Bit(1), true, {}});
    ASSERT_TRUE(hit);
    EXPECT_EQ(NameOf(hit->Collider), "wall");
}

TEST(PhysicsQueries, StaticMeshIsHitFromItsFrontOnly) {
    PhysicsWorld world;
    auto mesh = std::make_shared<TriangleMesh>();
    // A 10 m square floor at y = 1; each triangle's (b - a) x (c - a) points up, so that is its front.
    mesh->Vertices = {{-5, 1, -5}, {-5, 1, 5}, {5, 1, 5}, {5, 1, -5}};
    // Two triangles share the diagonal from vertex 0 to vertex 2. Swapping two indices of a
    // triangle would turn its front downwards and make the rays below fail.
    mesh->Indices = {0, 1, 2, 0, 2, 3};
    ColliderHandle floor = world.CreateCollider(ColliderDesc::StaticMesh(mesh));
    auto down = world.Raycast({1, 5, 1}, {0, -1, 0}, 10);
    ASSERT_TRUE(down);
    EXPECT_EQ(down->Collider, floor);
    EXPECT_NEAR(down->Distance, 4.0f, 1e-3f);
    EXPECT_NEAR(down->Normal.y, 1.0f, 1e-3f);
    // The centre is 0.3 above the floor, so a radius of 0.35 touches it and 0.25 does not.
    EXPECT_TRUE(world.CheckSphere({0, 1.3f, 0}, 0.35f));
    EXPECT_FALSE(world.CheckSphere({0, 1.3f, 0}, 0.25f));
    auto sweep = world.SphereCast({2, 4, 2}, 0.5f, {0, -1, 0}, 10);
    ASSERT_TRUE(sweep);
    // The centre starts at y = 4 and stops one radius above the floor, at 1.5, after travelling
    // 2.5.
    EXPECT_NEAR(sweep->Distance, 2.5f, 0.01f);
    // Going up from y = -3, the ray would cross the floor after 4 m, well within its 10 m, but it
    // arrives from the back.
    EXPECT_FALSE(world.Raycast({1, -3, 1}, {0, 1, 0}, 10));
}

// Sphere casts against boxes, spheres and capsules (alone and as the parts of one body) must stop
// exactly where the sphere first touches the shape, which the exact overlap test tells: touching just
// past the reported distance, clear just before it, and clear all the way for a miss.
struct SweepTarget {
    // Becomes part of the test's name, so GoogleTest needs it to be unique and made of letters,
    // digits and underscores, with no spaces.
    const char* Name;
    std::vector<ColliderDesc> Parts;
    // Turns the whole body; a part's own turn is in its ColliderDesc.
    Quaternion Rotation;
};

class SphereCastShapes : public ::testing::TestWithParam<SweepTarget> {};

TEST_P(SphereCastShapes, StopWhereTheSphereFirstTouches) {
    const SweepTarget& target = GetParam();
    PhysicsWorld world;
    BodyDesc desc;
    desc.Type = BodyType::Kinematic;
    desc.Position = {1, 2, 3};
    desc.Rotation = target.Rotation;
    BodyHandle body = world.CreateBody(desc);
    for (const ColliderDesc& part : target.Parts) world.CreateCollider(part, body);

    std::uint32_t state = 12345;
    // Shifting out the low 8 bits leaves 24, which a float holds exactly; dividing by 2^24 then
    // gives a fraction from 0 up to but not including 1. The state is captured by reference, so
    // each call moves the sequence on.
    auto uniform = [&state](float lo, float hi) {
        state = state * 1664525u + 1013904223u;
        return lo + (hi - lo) * static_cast<float>(state >> 8) / static_cast<float>(1u << 24);
    };
    int hits = 0, misses = 0;
    for (int i = 0; i < 300; ++i) {
        const Vector3 around = Vector3{uniform(-1, 1), uniform(-1, 1), uniform(-1, 1)}.Normalized();
        // Sweeps start 2.5 to 5 m from the body and aim at a point up to 1.5 m off its position on
        // each axis, which yields both hits and near misses.
        const Vector3 origin = desc.Position + around * uniform(2.5f, 5.0f);
        const Vector3 aim = desc.Position + Vector3{uniform(-1.5f, 1.5f), uniform(-1.5f, 1.5f), uniform(-1.5f, 1.5f)};
        const Vector3 dir = (aim - origin).Normalized();
        const float radius = uniform(0.05f, 0.8f), length = 8.0f;
        // A cast that starts in contact reports no hit from that shape, as the table above
        // expects, so the checks below would not apply to it.
        if (world.CheckSphere(origin, radius)) continue;  // starting inside is another matter
        SCOPED_TRACE(testing::Message() << "sweep " << i << " radius " << radius);
        auto hit = world.SphereCast(origin, radius, dir, length);
        if (hit) {
            ++hits;
            const Vector3 center = origin + dir * hit->Distance;
            // Brackets the contact within 2 mm on either side: a distance reported too short fails
            // this line, and one reported too long fails the next.
            EXPECT_TRUE(world.CheckSphere(origin + dir * (hit->Distance + 2e-3f), radius));
            EXPECT_FALSE(world.CheckSphere(origin + dir * (hit->Distance - 2e-3f), radius));
            // At contact the point must lie on the sphere's surface, one radius from its centre,
            // and the normal must point from there towards the centre. A dot product of 0.99
            // allows about 8 degrees.
            EXPECT_NEAR(Vector3::Distance(hit->Point, center), radius, 2e-3f);
            EXPECT_GT(Vector3::Dot(hit->Normal, (center - hit->Point).Normalized()), 0.99f);
            continue;
        }
        ++misses;
        // Walks the missed path in steps of 8 / 400 = 0.02 m. The radius is reduced by 0.01 so
        // that a path brushing the shape within that margin does not count as a missed touch.
        for (int k = 0; k <= 400; ++k)
            ASSERT_FALSE(world.CheckSphere(origin + dir * (length * static_cast<float>(k) / 400.0f), radius - 0.01f))
                << "missed a touch " << length * static_cast<float>(k) / 400.0f << " m along";
    }
    // Out of at most 300 sweeps; these minimums keep both branches above in use.
    EXPECT_GT(hits, 50);
    EXPECT_GT(misses, 20);
}

// Sets where a part sits and how it is turned relative to its body. It works on its own copy, so
// it can wrap a temporary desc inside an initializer.
ColliderDesc Placed(ColliderDesc d, Vector3 at, Quaternion turn = Quaternion::Identity()) {
    d.LocalPosition = at;
    d.LocalRotation = turn;
    return d;
}

// The same scene and casts every run: a small linear congruential generator, uniform in [lo, hi).
struct Draws {
    std::uint32_t state;
    // Where several draws fill a braced list, C++ evaluates them from left to right, so the same
    // numbers go to the same fields with any compiler. Plain function arguments carry no such
    // promise.
    float operator()(float lo, float hi) {
        state = state * 1664525u + 1013904223u;
        return lo + (hi - lo) * static_cast<float>(state >> 8) / static_cast<float>(1u << 24);
    }
};

// A flat ground box of this size whose top is at y = 0, as a collider without a body.
void AddGround(PhysicsWorld& world, float size) {
    ColliderDesc ground = ColliderDesc::Box({}, {size, 1, size});
    ground.LocalPosition = {0, -0.5f, 0};
    world.CreateCollider(ground);
}

// The two-box target has parts spanning y = -0.65 to 0.05 and 0.05 to 0.65, so they meet face to
// face and a sweep must stop at whichever it reaches first. The lambda names each test after its
// target.
INSTANTIATE_TEST_SUITE_P(
    Shapes, SphereCastShapes,
    ::testing::Values(
        SweepTarget{"TurnedBox", {ColliderDesc::Box({0.2f, 0, 0}, {1.6f, 0.8f, 1.2f})}, Quaternion::Euler(20, 35, 10)},
        SweepTarget{"Ball", {ColliderDesc::Sphere({0, 0.3f, 0}, 0.7f)}, Quaternion::Identity()},
        SweepTarget{"UprightCapsule", {ColliderDesc::Capsule({}, 0.4f, 1.8f)}, Quaternion::Identity()},
        SweepTarget{"LyingCapsule", {ColliderDesc::Capsule({0, 0.1f, 0}, 0.3f, 2.0f, Axis::X)},
                    Quaternion::Euler(0, 60, 15)},
        SweepTarget{"CarOfTwoBoxes",
                    {Placed(ColliderDesc::Box({}, {1.8f, 0.7f, 4.2f}), {0, -0.3f, 0}),
                     Placed(ColliderDesc::Box({}, {1.6f, 0.6f, 2.0f}), {0, 0.35f, -0.3f}, Quaternion::Euler(0, 5, 0))},
                    Quaternion::Euler(0, 30, 0)}),
    [](const auto& p) { return std::string(p.param.Name); });

}  // namespace

// Sphere casts sharing one walk answer each query exactly as a cast of its own: the same collider,
// distance, point and normal, or the same miss, for different radii, masks, triggers and an ignored
// body, on a street of boxes, balls, capsules, a two-box car and a trigger zone.
TEST(PhysicsQueries, SharedSphereCastsAnswerAsEachCastAlone) {
    enum Layer { Street = 0, Car = 1, Person = 2, Zone = 3 };
    PhysicsWorld world;
    Draws uniform{777};
    AddGround(world, 80);
    std::vector<BodyHandle> bodies;
    // The remainders by 3 and by 5 vary independently, so within any 15 consecutive bodies each
    // shape occurs once as dynamic and twice as kinematic.
    for (int i = 0; i < 60; ++i) {
        BodyDesc desc;
        desc.Type = i % 3 ? BodyType::Kinematic : BodyType::Dynamic;
        desc.UseGravity = false;
        desc.Position = {uniform(-20, 20), uniform(0.2f, 2.0f), uniform(-20, 20)};
        desc.Rotation = Quaternion::Euler(uniform(-20, 20), uniform(0, 360), uniform(-20, 20));
        const BodyHandle body = world.CreateBody(desc);
        bodies.push_back(body);
        ColliderDesc part;
        switch (i % 5) {
            case 0: part = ColliderDesc::Box({}, {1.8f, 1.4f, 4.2f}); part.Layer = Car; break;
            case 1: part = ColliderDesc::Capsule({}, 0.35f, 1.8f); part.Layer = Person; break;
            case 2: part = ColliderDesc::Sphere({}, uniform(0.2f, 1.0f)); part.Layer = Person; break;
            case 3: part = ColliderDesc::Box({}, {uniform(0.3f, 3), uniform(0.3f, 3), uniform(0.3f, 3)}); part.Layer = Street; break;
            default: part = ColliderDesc::Box({}, {2, 2, 2}); part.Layer = Zone; part.Trigger = true; break;
        }
        world.CreateCollider(part, body);
        // Gives every fifth body a second collider, overlapping the first by 0.1 in height, so
        // ignoring that body has to leave out both.
        if (i % 5 == 0) world.CreateCollider(Placed(ColliderDesc::Box({}, {1.6f, 0.6f, 2.0f}), {0, 0.9f, -0.3f}), body);
    }
    // Two misses are equal, and a hit never equals a miss. The order matters: the fields are read
    // only once both are known to hold a value.
    const auto same = [](const std::optional<RaycastHit>& a, const std::optional<RaycastHit>& b) {
        if (a.has_value() != b.has_value()) return false;
        if (!a) return true;
        return a->Collider == b->Collider && a->Body == b->Body && std::fabs(a->Distance - b->Distance) <= 1e-5f &&
               Vector3::Distance(a->Point, b->Point) <= 1e-4f && Vector3::Distance(a->Normal, b->Normal) <= 1e-4f;
    };
    int found = 0, missed = 0;
    for (int i = 0; i < 400; ++i) {
        const Vector3 origin{uniform(-25, 25), uniform(0.3f, 2.5f), uniform(-25, 25)};
        const Vector3 direction{uniform(-1, 1), uniform(-0.2f, 0.2f), uniform(-1, 1)};
        const float length = uniform(1, 30);
        // The three share origin, direction and length but nothing else, so an answer leaking from
        // one query to another would show. The ignored body follows i, and is one of the two-box
        // bodies whenever i is a multiple of 5.
        const SphereCastQuery queries[3] = {
            {uniform(0.1f, 0.9f), {1u << Car, false, bodies[static_cast<size_t>(i) % bodies.size()]}},
            {uniform(0.1f, 1.2f), {(1u << Person) | (1u << Street), false, {}}},
            {uniform(0.1f, 0.5f), {kAllLayers, true, {}}},
        };
        // Declared inside the loop so that each cast starts with empty answers and cannot pass on
        // a hit from the previous one. Answer q belongs to query q.
        std::optional<RaycastHit> together[3];
        world.SphereCasts(origin, direction, length, queries, together);
        for (int q = 0; q < 3; ++q) {
            const auto alone = world.SphereCast(origin, queries[q].Radius, direction, length, queries[q].Filter);
            EXPECT_TRUE(same(together[q], alone)) << "cast " << i << " query " << q;
            (alone ? found : missed) += 1;
        }
    }
    // Out of 400 casts with 3 queries each, 1200 answers in total.
    EXPECT_GT(found, 300);
    EXPECT_GT(missed, 100);
    // One more than the limit, the smallest count that must be refused with an exception.
    std::optional<RaycastHit> answers[PhysicsWorld::kMaxSphereCasts + 1];
    const SphereCastQuery tooMany[PhysicsWorld::kMaxSphereCasts + 1] = {};
    EXPECT_THROW(world.SphereCasts({}, {0, 0, 1}, 5, tooMany, answers), std::invalid_argument);
}

// Closest-hit casts walk a grid of every object's bounds instead of Bullet's tree when they are short
// enough; casts that report every hit still walk the tree. The nearest of those must be what the
// closest-hit casts answer (alone or sharing a walk), while bodies are moved by code across cells,
// pushed by the step, made and destroyed, beside still boxes, the ground and a body longer than many
// cells, and for casts too long for the grid.
TEST(PhysicsQueries, ClosestHitCastsAnswerAsTheTreeWhileBodiesComeMoveAndGo) {
    enum Layer { Street = 0, Car = 1, Person = 2 };
    PhysicsWorld world;
    Draws uniform{4242};
    AddGround(world, 300);
    for (int i = 0; i < 30; ++i) {  // buildings and parked cars: colliders without bodies
        // The blocks are centred at y = 0.5 and are at least 1 high, so each reaches down to the
        // ground with no gap below.
        ColliderDesc block = ColliderDesc::Box({}, {uniform(2, 20), uniform(1, 12), uniform(2, 20)});
        block.LocalPosition = {uniform(-70, 70), 0.5f, uniform(-70, 70)};
        block.Layer = i % 3 ? Street : Car;
        world.CreateCollider(block);
    }
    std::vector<BodyHandle> bodies;
    // Runs parallel to bodies: entry n lists the colliders of body n, so both vectors must grow
    // and shrink together.
    std::vector<std::vector<ColliderHandle>> parts;  // by body, to go with it
    // Only the kind of body and its shape depend on i; the place is drawn. That lets later rounds
    // pass small numbers again for replacements.
    auto make = [&](int i) {
        BodyDesc desc;
        desc.Type = i % 3 ? BodyType::Kinematic : BodyType::Dynamic;
        desc.UseGravity = false;
        desc.Position = {uniform(-60, 60), uniform(0.4f, 2.0f), uniform(-60, 60)};
        desc.Rotation = Quaternion::Euler(0, uniform(0, 360), 0);
        const BodyHandle body = world.CreateBody(desc);
        ColliderDesc part = i % 2 ? ColliderDesc::Capsule({}, 0.35f, 1.8f) : ColliderDesc::Box({}, {1.8f, 1.4f, 4.2f});
        part.Layer = i % 2 ? Person : Car;
        std::vector<ColliderHandle> mine{world.CreateCollider(part, body)};
        // A multiple of 4 is even, so the second box is added only to bodies that already have the
        // car box, not to capsules.
        if (i % 4 == 0) mine.push_back(world.CreateCollider(Placed(ColliderDesc::Box({}, {1.6f, 0.6f, 2.0f}), {0, 0.9f, -0.3f}), body));
        bodies.push_back(body);
        parts.push_back(std::move(mine));
    };
    for (int i = 0; i < 120; ++i) make(i);
    BodyDesc longDesc;
    longDesc.Type = BodyType::Kinematic;
    longDesc.Position = {0, 1, 10};
    // Kept out of bodies, so it is not picked as a target, moved by the general loop or destroyed.
    // Its box is 200 m long, and the end of each round moves it.
    const BodyHandle train = world.CreateBody(longDesc);
    ColliderDesc carriage = ColliderDesc::Box({}, {200, 3, 3});
    carriage.Layer = Car;
    world.CreateCollider(carriage, train);

    // Picks the smallest distance itself instead of relying on the order of the list, and gives no
    // value for an empty list. On equal distances the earlier entry stays.
    const auto nearest = [](const std::vector<RaycastHit>& all) {
        std::optional<RaycastHit> best;
        for (const RaycastHit& h : all)
            if (!best || h.Distance < best->Distance) best = h;
        return best;
    };
    const auto same = [](const std::optional<RaycastHit>& a, const std::optional<RaycastHit>& b) {
        if (a.has_value() != b.has_value()) return false;
        if (!a) return true;
        return a->Collider == b->Collider && std::fabs(a->Distance - b->Distance) <= 1e-5f;
    };
    int found = 0, missed = 0;
    for (int round = 0; round < 12; ++round) {
        for (int i = 0; i < 60; ++i) {
            // Most casts are aimed at a body from a few metres to a street's length away, so that
            // one filed in the wrong cells would be missed; some look down for the ground.
            Vector3 origin{uniform(-70, 70), uniform(0.5f, 2.0f), uniform(-70, 70)};
            Vector3 direction{uniform(-1, 1), uniform(-0.1f, 0.1f), uniform(-1, 1)};
            // This length survives only when i % 8 is 4, since the branches below replace it for
            // the other casts. In each round i = 20 is the long one.
            float length = i % 10 == 0 ? uniform(80, 150) : uniform(5, 30);
            if (i % 4 != 0) {
                // Subtracting 0.01 before truncating keeps the index in range: with 120 bodies the
                // draw stays below 120 and gives 0 to 119.
                const Vector3 target = world.GetPosition(bodies[static_cast<std::size_t>(uniform(0, static_cast<float>(bodies.size()) - 0.01f))]);
                origin = target + Vector3{uniform(-20, 20), uniform(-0.3f, 0.3f), uniform(-20, 20)};
                direction = target - origin;
                // Reaches 3 m past the target's position. The direction is left unnormalized, as
                // length alone sets the reach.
                length = direction.Magnitude() + 3.0f;
            } else if (i % 8 == 0) {
                direction = {uniform(-0.05f, 0.05f), -1, uniform(-0.05f, 0.05f)};
                length = uniform(1, 3);
            }
            const SphereCastQuery queries[3] = {
                {uniform(0.2f, 0.9f), {1u << Car, false, bodies[static_cast<size_t>(i) % bodies.size()]}},
                {uniform(0.2f, 1.0f), {1u << Person, false, {}}},
                {uniform(0.1f, 0.5f), {kAllLayers, false, {}}},
            };
            std::optional<RaycastHit> together[3];
            world.SphereCasts(origin, direction, length, queries, together);
            for (int q = 0; q < 3; ++q) {
                const auto alone = world.SphereCast(origin, queries[q].Radius, direction, length, queries[q].Filter);
                // The reference answer: the nearest of all hits, against which both the shared and
                // the single cast are judged. Comparing each separately shows which of the two
                // went wrong.
                const auto tree = nearest(world.SphereCastAll(origin, queries[q].Radius, direction, length, queries[q].Filter));
                EXPECT_TRUE(same(together[q], tree)) << "round " << round << " cast " << i << " query " << q;
                EXPECT_TRUE(same(alone, tree)) << "round " << round << " cast " << i << " query " << q << " alone";
                (tree ? found : missed) += 1;
            }
            // Rays get the same comparison, using the third query's filter: all layers, without
            // triggers.
            const auto ray = world.Raycast(origin, direction, length, queries[2].Filter);
            EXPECT_TRUE(same(ray, nearest(world.RaycastAll(origin, direction, length, queries[2].Filter))))
                << "round " << round << " ray " << i;
        }
        // Between rounds: some bodies jump across the city, some drive a few metres, the step pushes
        // the dynamic ones, a few go and others come, and the long body slides along.
        for (std::size_t b = 0; b < bodies.size(); ++b) {
            const Vector3 at = world.GetPosition(bodies[b]);
            if (b % 5 == 0)
                world.SetPose(bodies[b], {uniform(-60, 60), at.y, uniform(-60, 60)}, Quaternion::Euler(0, uniform(0, 360), 0));
            else if (b % 5 == 1)
                world.MoveKinematic(bodies[b], at + Vector3{uniform(-9, 9), 0, uniform(-9, 9)}, Quaternion::Identity());
            else if (b % 5 == 2)
                world.SetLinearVelocity(bodies[b], {uniform(-20, 20), 0, uniform(-20, 20)});
        }
        world.Step(1.0f / 60.0f);
        for (int k = 0; k < 6; ++k) {
            const std::size_t gone = static_cast<std::size_t>(uniform(0, static_cast<float>(bodies.size()) - 0.01f));
            // The body's colliders are destroyed before the body itself.
            for (ColliderHandle c : parts[gone]) world.DestroyCollider(c);
            world.DestroyBody(bodies[gone]);
            // Both vectors drop the same index, otherwise the later entries would pair bodies with
            // the wrong colliders. The make call then restores the count to 120.
            bodies.erase(bodies.begin() + static_cast<std::ptrdiff_t>(gone));
            parts.erase(parts.begin() + static_cast<std::ptrdiff_t>(gone));
            make(k);
        }
        world.MoveKinematic(train, {uniform(-40, 40), 1, uniform(-40, 40)}, Quaternion::Euler(0, uniform(0, 90), 0));
    }
    // Out of 12 rounds of 60 casts with 3 queries, 2160 answers; rays are not counted.
    EXPECT_GT(found, 1000);
    EXPECT_GT(missed, 200);
}
