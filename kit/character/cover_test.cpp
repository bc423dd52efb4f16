#include "kit/character/cover.h"

#include <gtest/gtest.h>

#include "engine/core/world.h"
#include "engine/physics/box_collider.h"

namespace kit {
namespace {

using engine::Quaternion;
using engine::Vector3;

#define EXPECT_VEC_NEAR(a, b)                 \
    do {                                      \
        const Vector3 va = (a), vb = (b);     \
        EXPECT_NEAR(va.x, vb.x, 1e-4f) << #a; \
        EXPECT_NEAR(va.y, vb.y, 1e-4f) << #a; \
        EXPECT_NEAR(va.z, vb.z, 1e-4f) << #a; \
    } while (0)

class CoverTest : public ::testing::Test {
protected:
    Cover* MakeCover(const Vector3& position, float yaw, const Vector3& size, const Vector3& scale = Vector3::One(),
                     const Vector3& boxCenter = {0, 0, 0}) {
        engine::Object* o = world.CreateObject("Cover");
        o->GetTransform().SetPositionAndRotation(position, Quaternion::Euler(0, yaw, 0));
        o->GetTransform().SetLocalScale(scale);
        auto* box = o->AddComponent<engine::BoxCollider>();
        box->Size = size;
        box->Center = boxCenter;
        return o->AddComponent<Cover>();
    }
    engine::World world;
};

// The standing line lies StandDistance (0.35) behind the back face; ends are HalfLength from the centre.
TEST_F(CoverTest, GeometryOfBoxesAtDifferentHeadingsAndScales) {
    struct Case {
        const char* name;
        Vector3 position;
        float yaw;
        Vector3 size, scale, boxCenter;
        // Expected: facing, right, yaw, bottom, top, tall at 1.5 m.
        Vector3 forward, right;
        float yawOut, bottom, top;
        bool tall;
        // A point behind the left part and the two standing points at the right end (inset 0.6 and
        // 0.25 beyond) at height 0.
        Vector3 behindLeft, rightInset, rightBeyond;
    };
    const Case cases[] = {
        {"low, facing +z", {0, 0.5f, 0}, 0, {4, 1, 1}, {1, 1, 1}, {0, 0, 0},
         {0, 0, 1}, {1, 0, 0}, 0, 0, 1, false,
         {-1, 0, -3}, {1.4f, 0, -0.85f}, {2.25f, 0, -0.85f}},
        {"tall, facing +x", {5, 1, 5}, 90, {4, 2, 1}, {1, 1, 1}, {0, 0, 0},
         {1, 0, 0}, {0, 0, -1}, 90, 0, 2, true,
         {2, 0, 6}, {4.15f, 0, 3.6f}, {4.15f, 0, 2.75f}},
        {"scaled and offset box, facing -z", {0, 0, 0}, 180, {2, 1.6f, 1}, {2, 1, 1}, {0, 0.8f, 0},
         {0, 0, -1}, {-1, 0, 0}, 180, 0, 1.6f, true,
         {1, 0, 3}, {-1.4f, 0, 0.85f}, {-2.25f, 0, 0.85f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Cover* cover = MakeCover(c.position, c.yaw, c.size, c.scale, c.boxCenter);
        EXPECT_VEC_NEAR(cover->Forward(), c.forward);
        EXPECT_VEC_NEAR(cover->Right(), c.right);
        EXPECT_VEC_NEAR(cover->Left(), -c.right);
        EXPECT_NEAR(cover->Yaw(), c.yawOut, 1e-3f);
        EXPECT_NEAR(cover->BottomHeight(), c.bottom, 1e-4f);
        EXPECT_NEAR(cover->TopHeight(), c.top, 1e-4f);
        EXPECT_EQ(cover->IsTall(1.5f), c.tall);

        Vector3 end;
        EXPECT_EQ(cover->NearestEnd(c.behindLeft, 0.6f, end), -1);
        EXPECT_EQ(cover->NearestEnd(c.rightInset + c.forward * -2.0f, 0.6f, end), 1);
        EXPECT_VEC_NEAR(end, c.rightInset);
        // A negative inset pushes the point beyond the end.
        EXPECT_EQ(cover->NearestEnd(c.rightInset, -0.25f, end), 1);
        EXPECT_VEC_NEAR(end, c.rightBeyond);
        // EndPoint takes its height and pushes along the end's own direction.
        EXPECT_VEC_NEAR(cover->EndPoint(1, 0.7f, 0.25f), c.rightBeyond + Vector3(0, 0.7f, 0));
        EXPECT_VEC_NEAR(cover->EndPoint(1, 0, -0.6f), c.rightInset);
        Vector3 leftEnd = cover->EndPoint(-1, 0, 0);
        EXPECT_NEAR(Vector3::Dot(leftEnd - c.rightInset, c.right), -(2 * (c.size.x * c.scale.x) / 2 - 0.6f), 1e-4f);
    }
}

TEST_F(CoverTest, NearestEndNeverAnswersZeroAndClosestPointStaysInsideTheEnds) {
    Cover* cover = MakeCover({0, 0.5f, 0}, 0, {4, 1, 1});  // x -2..2, back face at z = -0.5
    Vector3 end;
    EXPECT_EQ(cover->NearestEnd({0, 0, -3}, 0.6f, end), 1) << "the exact middle picks the right end";
    EXPECT_EQ(cover->NearestEnd({-0.01f, 0, -3}, 0.6f, end), -1);

    struct Case {
        Vector3 point;
        float sideRadius, frontRadius;
        Vector3 expected;
    };
    const Case cases[] = {
        {{0.7f, 3, -5}, 0.5f, 0.3f, {0.7f, 0, -0.8f}},    // height drops to the bottom
        {{10, 0, -1}, 0.5f, 0.3f, {1.5f, 0, -0.8f}},      // clamped inside the right end
        {{-10, 0, 4}, 0.5f, 0.3f, {-1.5f, 0, -0.8f}},     // from the front: still the back line
        {{1, 0, -2}, 3.0f, 0.3f, {0, 0, -0.8f}},          // side radius beyond the half length
        {{1, 0, -2}, 0.0f, 1.0f, {1, 0, -1.5f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.point.x << "," << c.point.z << " r " << c.sideRadius);
        EXPECT_VEC_NEAR(cover->ClosestPoint(c.point, c.sideRadius, c.frontRadius), c.expected);
    }
}

TEST_F(CoverTest, InFrontMeansBehindTheBackFaceWithinTheEnds) {
    Cover* cover = MakeCover({0, 0.5f, 0}, 0, {4, 1, 1});
    struct Case {
        Vector3 position;
        bool fresh, old;
    };
    const Case cases[] = {
        {{0, 0, -1}, true, true},
        {{1.9f, 0, -0.6f}, true, true},
        {{0, 0, -0.48f}, true, true},   // touching the back face
        {{0, 0, 1}, false, false},      // on the threat's side
        {{0, 0, 0}, false, false},      // inside the box
        {{2.2f, 0, -1}, false, true},   // past the end: only a character already there keeps it
        {{-2.25f, 0, -1}, false, true},
        {{2.4f, 0, -1}, false, false},
        {{0, 0, -20}, true, true},      // far behind: the cover is still in front
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.position.x << "," << c.position.z);
        EXPECT_EQ(cover->IsInFront(c.position), c.fresh);
        EXPECT_EQ(cover->IsInFront(c.position, true), c.old);
    }
}

TEST_F(CoverTest, CoversTouchingEndToEndAreAdjacent) {
    // A row along x: a|b touch, b and c are 5 cm apart, d stands 2 m further on.
    Cover* a = MakeCover({-2, 0.5f, 0}, 0, {2, 1, 1});
    Cover* b = MakeCover({0, 0.5f, 0}, 0, {2, 1, 1});
    Cover* c = MakeCover({2.05f, 0.5f, 0}, 0, {2, 1, 1});
    Cover* d = MakeCover({6, 0.5f, 0}, 0, {2, 1, 1});
    // Round a corner: f faces +x and its right end meets a's left end.
    Cover* f = MakeCover({-3.5f, 0.5f, 1.5f}, 90, {2, 1, 1});
    // Parallel but a metre behind b: not touching end to end.
    Cover* g = MakeCover({2, 0.5f, -1.5f}, 0, {2, 1, 1});
    world.Tick(1 / 60.f);

    struct Case {
        const char* name;
        Cover* cover;
        Cover* left;
        Cover* right;
    };
    const Case cases[] = {
        {"a", a, f, b}, {"b", b, a, c}, {"c", c, b, nullptr}, {"d", d, nullptr, nullptr},
        {"f", f, nullptr, a}, {"g", g, nullptr, nullptr},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        EXPECT_EQ(k.cover->LeftAdjacent(), k.left);
        EXPECT_EQ(k.cover->RightAdjacent(), k.right);
    }

    // A cover moved into place later is linked when asked.
    d->GetTransform().SetPosition({4.05f, 0.5f, 0});
    Cover::LinkAll(world);
    EXPECT_EQ(c->RightAdjacent(), d);
    EXPECT_EQ(d->LeftAdjacent(), c);
}

TEST_F(CoverTest, GeometryFollowsTheObjectWhenItMoves) {
    Cover* cover = MakeCover({0, 0.5f, 0}, 0, {4, 1, 1});
    EXPECT_NEAR(cover->TopHeight(), 1.0f, 1e-4f);
    cover->GetTransform().SetPositionAndRotation({0, 2.5f, 0}, Quaternion::Euler(0, 90, 0));
    EXPECT_NEAR(cover->TopHeight(), 3.0f, 1e-4f);
    EXPECT_VEC_NEAR(cover->Forward(), Vector3(1, 0, 0));
    cover->GetComponent<engine::BoxCollider>()->Size = {4, 3, 1};
    EXPECT_NEAR(cover->TopHeight(), 4.0f, 1e-4f);
}

}  // namespace
}  // namespace kit
