// Merged static shapes without GL: the render system's still shapes leave the merged set when they
// move, change, are disabled or destroyed (and are then drawn where they are, or not at all), and
// the merged set keeps and drops exactly the shapes the per-shape path keeps and drops.

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "engine/render/render_components.h"
#include "engine/render/render_system.h"
#include "engine/render/static_geometry.h"

using namespace engine;

namespace {

// A camera at the origin looking along +z and a row of still boxes ahead of it.
struct StillStreet {
    World world;
    RenderSystem& render = world.AddSystem<RenderSystem>();
    std::vector<ShapeRenderer*> boxes;

    StillStreet() {
        Object* camera = world.CreateObject("Camera");
        camera->GetTransform().SetPosition({0, 1.5f, -10});
        camera->AddComponent<Camera>();
        for (int i = 0; i < 4; ++i) {
            Object* o = world.CreateObject("Box " + std::to_string(i));
            o->GetTransform().SetPosition({-6.0f + 4.0f * static_cast<float>(i), 1, 10});
            auto* s = o->AddComponent<ShapeRenderer>();
            s->Size = {2, 2, 2};
            s->Pattern = SurfacePattern::Windows;
            boxes.push_back(s);
        }
        world.Tick(1.0f / 60.0f);
    }

    // One built frame: what the list draws on its own, and how many shapes the merged part keeps.
    DrawList Frame() {
        DrawList list;
        render.BuildFrame(world, list);
        return list;
    }
};

// Boxes drawn on their own (not merged) at these x positions.
std::vector<float> OwnBoxesAt(const DrawList& list) {
    std::vector<float> x;
    for (const MeshInstance& i : list.Opaque(MeshKind::Box)) x.push_back(i.Row0[3]);
    return x;
}

}  // namespace

TEST(StillShapes, AChangedStillShapeLeavesTheMergedBuffersAndIsDrawnAsItIsNow) {
    struct Case {
        const char* Change;
        std::function<void(ShapeRenderer&)> Apply;
        bool DrawnOnItsOwn;  // else not drawn at all
        float DrawnAtX;
    };
    const Case cases[] = {
        {"moved", [](ShapeRenderer& s) { s.GetTransform().SetPosition({-2, 1, 12}); }, true, -2},
        {"parent moved",
         [](ShapeRenderer& s) {
             Object* parent = s.GetWorld().CreateObject("Block");
             s.GetTransform().SetParent(&parent->GetTransform());
             parent->GetTransform().SetPosition({0.5f, 0, 0});
         },
         true, -1.5f},
        {"recoloured", [](ShapeRenderer& s) { s.Color = Color::Red(); }, true, -2},
        {"casts a shadow now", [](ShapeRenderer& s) { s.CastShadow = true; }, true, -2},
        {"disabled", [](ShapeRenderer& s) { s.SetEnabled(false); }, false, 0},
        {"object deactivated", [](ShapeRenderer& s) { s.GetObject()->SetActive(false); }, false, 0},
        {"destroyed", [](ShapeRenderer& s) { s.GetWorld().Destroy(s.GetObject()); }, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Change);
        StillStreet street;
        DrawList before = street.Frame();
        ASSERT_EQ(street.render.StillShapes().Size(), 4u);
        EXPECT_TRUE(OwnBoxesAt(before).empty()) << "all four merged";
        EXPECT_EQ(before.StaticShapes(), 4u);

        ShapeRenderer& second = *street.boxes[1];
        c.Apply(second);
        street.world.Tick(1.0f / 60.0f);  // destruction happens at the end of the frame
        DrawList after = street.Frame();
        EXPECT_EQ(street.render.StillShapes().Size(), 3u);
        EXPECT_EQ(after.StaticShapes(), 3u);
        std::vector<float> own = OwnBoxesAt(after);
        if (c.DrawnOnItsOwn) {
            ASSERT_EQ(own.size(), 1u);
            EXPECT_FLOAT_EQ(own[0], c.DrawnAtX);
            EXPECT_FALSE(street.render.IsMerged(&second));
        } else {
            EXPECT_TRUE(own.empty());
        }
    }
}

TEST(StillShapes, AMovedShapeComesBackIntoTheBuffersOnceItKeepsStill) {
    StillStreet street;
    street.Frame();
    ShapeRenderer& box = *street.boxes[0];
    // Moved every frame: never merged.
    for (int frame = 0; frame < 90; ++frame) {
        box.GetTransform().SetPosition({-6, 1, 10.0f + 0.01f * static_cast<float>(frame)});
        street.Frame();
        ASSERT_FALSE(street.render.IsMerged(&box)) << frame;
    }
    // Then left alone: drawn on its own for a while, then merged where it came to rest.
    int framesToMerge = 0;
    while (!street.render.IsMerged(&box) && framesToMerge < 200) {
        DrawList list = street.Frame();
        ++framesToMerge;
        if (!street.render.IsMerged(&box)) {
            ASSERT_EQ(OwnBoxesAt(list).size(), 1u);
        }
    }
    EXPECT_GT(framesToMerge, 30);
    EXPECT_LT(framesToMerge, 120);
    DrawList merged = street.Frame();
    EXPECT_TRUE(OwnBoxesAt(merged).empty());
    EXPECT_EQ(merged.StaticShapes(), 4u);
    // The merged copy stands where the box came to rest.
    const StaticGeometry& still = street.render.StillShapes();
    bool found = false;
    for (const StaticGeometry::Cell& cell : still.Cells())
        for (const StaticGeometry::Item& item : cell.Items)
            if (item.Center.x == -6.0f) {
                found = true;
                EXPECT_NEAR(item.Center.z, 10.89f, 1e-4f);
            }
    EXPECT_TRUE(found);

    // Switched off, nothing is merged and every box is drawn on its own.
    street.render.MergeStillShapes = false;
    DrawList off = street.Frame();
    EXPECT_EQ(street.render.StillShapes().Size(), 0u);
    EXPECT_EQ(OwnBoxesAt(off).size(), 4u);
}

TEST(StaticGeometry, KeepsAndDropsWhatThePerShapePathKeepsAndDrops) {
    RenderCamera camera;
    camera.Position = {0, 2, 0};
    camera.FarClipPlane = 300;
    camera.SetViewportSize(640, 360);
    struct Placed {
        const char* What;
        Shape Kind;
        Vector3 At, Size;
        Color Tint;
    };
    const Placed shapes[] = {
        {"ahead", Shape::Box, {0, 1, 20}, {4, 2, 4}, {0.6f, 0.6f, 0.6f, 1}},
        {"behind", Shape::Box, {0, 1, -20}, {4, 2, 4}, {0.6f, 0.6f, 0.6f, 1}},
        {"beyond the far plane", Shape::Box, {0, 1, 400}, {4, 2, 4}, {0.6f, 0.6f, 0.6f, 1}},
        {"under a pixel", Shape::Sphere, {2, 1, 250}, {0.05f, 0.05f, 0.05f}, {0.6f, 0.6f, 0.6f, 1}},
        {"far left", Shape::Box, {-200, 1, 20}, {4, 2, 4}, {0.6f, 0.6f, 0.6f, 1}},
        {"a capsule", Shape::Capsule, {-3, 1, 12}, {0.5f, 0.5f, 0.5f}, {0.6f, 0.6f, 0.6f, 1}},
        {"a plane", Shape::Plane, {0, 0, 30}, {10, 1, 40}, {0.3f, 0.3f, 0.3f, 1}},
        {"a cylinder in another cell", Shape::Cylinder, {40, 1, 90}, {1, 2, 1}, {0.6f, 0.6f, 0.6f, 1}},
    };
    StaticGeometry still(32.0f);
    DrawList perShape;
    perShape.Begin(camera);
    for (std::size_t i = 0; i < std::size(shapes); ++i) {
        const Placed& p = shapes[i];
        const Matrix4 world = Matrix4::TRS(p.At, Quaternion::Euler(0, 20, 0), p.Size);
        ASSERT_TRUE(still.Add(i, p.Kind, world, p.Tint, {}, p.Kind == Shape::Capsule ? 1.0f : 0.0f)) << p.What;
        perShape.DrawMesh(p.Kind, world, p.Tint, {}, p.Kind == Shape::Capsule ? 1.0f : 0.0f);
    }
    EXPECT_FALSE(still.Add(99, Shape::Box, Matrix4::Identity(), {1, 1, 1, 0.5f})) << "seen through";
    EXPECT_FALSE(still.Add(99, Shape::Plane, Matrix4::Identity(), {0, 0, 0, 1}, {SurfacePattern::Shadow}));
    EXPECT_GT(still.Cells().size(), 2u);

    DrawList merged;
    merged.Begin(camera);
    merged.DrawStatic(still);
    EXPECT_EQ(merged.StaticShapes(), perShape.Count());
    EXPECT_EQ(merged.Culled(), perShape.Culled());
    EXPECT_EQ(merged.Count(), 4u) << "ahead, the capsule, the plane and the cylinder";
    // Near cells come first.
    ASSERT_FALSE(merged.StaticRanges().empty());
    const auto& cells = still.Cells();
    float previous = 0.0f;
    for (const StaticRange& r : merged.StaticRanges()) {
        float d = (cells[r.Cell].Center - camera.Position).SqrMagnitude();
        EXPECT_GE(d, previous);
        previous = d;
    }

    // Taking one out rebuilds only its cell.
    std::vector<std::uint32_t> versions;
    for (const auto& c : cells) versions.push_back(c.Version);
    ASSERT_TRUE(still.Remove(0));
    EXPECT_FALSE(still.Remove(0));
    DrawList again;
    again.Begin(camera);
    again.DrawStatic(still);
    EXPECT_EQ(again.StaticShapes(), 3u);
    int rebuilt = 0;
    for (std::size_t i = 0; i < cells.size(); ++i) rebuilt += cells[i].Version != versions[i] ? 1 : 0;
    EXPECT_EQ(rebuilt, 1);
}

TEST(StaticGeometry, FarThinDetailsAreDroppedWhileBigShapesAndNearDetailsStay) {
    RenderCamera camera;
    camera.Position = {0, 2, 0};
    camera.FarClipPlane = 600;
    camera.SetViewportSize(1280, 720);
    struct Case {
        const char* What;
        Vector3 At, Size;
        bool Kept;
    };
    // A kerb is 0.14 m tall: about a pixel at 90 m on this camera.
    const Case cases[] = {
        {"a near kerb", {5, 0.07f, 20}, {0.3f, 0.14f, 30}, true},
        {"a far kerb", {5, 0.07f, 300}, {0.3f, 0.14f, 30}, false},
        {"a long kerb from here to far away", {5, 0.07f, 200}, {0.3f, 0.14f, 380}, true},
        {"a far cornice", {0, 30, 400}, {22, 0.6f, 22}, false},
        {"a far building", {0, 15, 400}, {20, 30, 20}, true},
        {"a far road", {0, 0.01f, 300}, {10, 1, 40}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        StaticGeometry still;
        const Shape shape = c.Size.y == 1 ? Shape::Plane : Shape::Box;
        still.Add(1, shape, Matrix4::TRS(c.At, {}, c.Size), {0.5f, 0.5f, 0.5f, 1});
        DrawList list;
        list.Begin(camera);
        list.DrawStatic(still);
        EXPECT_EQ(list.StaticShapes(), c.Kept ? 1u : 0u);
        // The per-shape path keeps every one of them.
        DrawList one;
        one.Begin(camera);
        one.DrawMesh(shape, Matrix4::TRS(c.At, {}, c.Size), {0.5f, 0.5f, 0.5f, 1});
        EXPECT_EQ(one.Count(), 1u);
    }
}

TEST(StaticGeometry, ABoxSendsOnlyTheFacesTurnedToTheCamera) {
    RenderCamera camera;
    camera.Position = {0, 5, 0};
    camera.Rotation = Quaternion::LookRotation(Vector3{5, 1, 20} - camera.Position);
    camera.SetViewportSize(640, 360);
    struct Case {
        const char* What;
        Quaternion Turn;
        std::uint32_t Faces;
    };
    // Seen from above, in front and to the left: top, front and left; turned by half a right
    // angle, the top and the two faces that now turn towards the camera.
    const Case cases[] = {{"square on", Quaternion::Identity(), 3}, {"turned", Quaternion::Euler(0, 45, 0), 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        StaticGeometry still;
        still.Add(1, Shape::Box, Matrix4::TRS({5, 1, 20}, c.Turn, {4, 2, 4}), {0.5f, 0.5f, 0.5f, 1});
        DrawList list;
        list.Begin(camera);
        list.DrawStatic(still);
        std::uint32_t indices = 0;
        for (const StaticRange& r : list.StaticRanges()) indices += r.IndexCount;
        EXPECT_EQ(indices, c.Faces * 6);
        // Without a camera every face goes.
        DrawList all;
        all.DrawStatic(still);
        ASSERT_EQ(all.StaticRanges().size(), 1u);
        EXPECT_EQ(all.StaticRanges()[0].IndexCount, 36u);
    }
}
