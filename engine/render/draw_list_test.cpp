#include "engine/render/draw_list.h"

#include <gtest/gtest.h>

#include <cmath>

#include "engine/render/mesh_builder.h"
#include "engine/render/render_camera.h"

using namespace engine;

namespace {

RenderCamera ForwardCamera() {
    RenderCamera c;
    c.SetViewportSize(1280, 720);
    return c;
}

Vector3 Translation(const MeshInstance& i) { return {i.Row0[3], i.Row1[3], i.Row2[3]}; }

}  // namespace

TEST(DrawList, ShapesKeepPlacementColourAndSurface) {
    DrawList list;
    Quaternion q = Quaternion::Euler(0, 90, 0);
    list.DrawBox({1, 2, 3}, q, {2, 4, 6}, {0.1f, 0.2f, 0.3f, 1}, {SurfacePattern::Windows, 0.5f, 0.25f});
    ASSERT_EQ(list.Opaque(MeshKind::Box).size(), 1u);
    const MeshInstance& box = list.Opaque(MeshKind::Box)[0];
    EXPECT_EQ(Translation(box), Vector3(1, 2, 3));
    // Column 0 is the local x axis scaled by 2: yawed 90 degrees it points to world -z.
    EXPECT_NEAR(box.Row2[0], -2.0f, 1e-5f);
    EXPECT_NEAR(box.Row0[2], 6.0f, 1e-5f);
    EXPECT_FLOAT_EQ(box.Rgba[2], 0.3f);
    EXPECT_FLOAT_EQ(box.Params[1], static_cast<float>(SurfacePattern::Windows));
    EXPECT_FLOAT_EQ(box.Params[2], 0.5f);
    EXPECT_FLOAT_EQ(box.Params[3], 0.25f);

    // A capsule of radius 0.5 and height 2 has a straight part of one radius each way.
    list.DrawCapsule({}, {}, 0.5f, 2.0f, Color::White());
    ASSERT_EQ(list.Opaque(MeshKind::Capsule).size(), 1u);
    EXPECT_FLOAT_EQ(list.Opaque(MeshKind::Capsule)[0].Params[0], 1.0f);
    list.DrawCapsuleBetween({0, 0, 0}, {0, 0, 2}, 0.25f, Color::White());
    const MeshInstance& lying = list.Opaque(MeshKind::Capsule)[1];
    EXPECT_EQ(Translation(lying), Vector3(0, 0, 1));
    // Local y (column 1) is turned onto the a-to-b axis.
    EXPECT_NEAR(lying.Row2[1], 0.25f, 1e-5f);

    // Transparent colours and shadows go to the blended lists.
    list.DrawSphere({}, 1, {1, 1, 1, 0.5f});
    list.DrawBlobShadow({0, 0, 0}, 0.5f);
    EXPECT_EQ(list.Blended(MeshKind::Sphere).size(), 1u);
    EXPECT_EQ(list.Blended(MeshKind::Plane).size(), 1u);
    EXPECT_EQ(list.Count(), 5u);
}

TEST(DrawList, CameraCullsHiddenShapesAndCoarsensSmallOnes) {
    DrawList list;
    list.Begin(ForwardCamera());
    list.DrawBox({0, 0, 10}, {}, {1, 1, 1}, Color::Red());
    list.DrawBox({0, 0, -10}, {}, {1, 1, 1}, Color::Red());
    list.DrawBox({100, 0, 10}, {}, {1, 1, 1}, Color::Red());
    list.DrawLine({0, 0, -5}, {0, 1, -8}, 0.1f, Color::White());
    list.DrawParticle({{0, 0, -3}, 0.5f});
    EXPECT_EQ(list.Opaque(MeshKind::Box).size(), 1u);
    EXPECT_EQ(list.Culled(), 4u);

    list.DrawSphere({0, 0, 5}, 1, Color::White());
    list.DrawSphere({0, 0, 300}, 0.3f, Color::White());
    EXPECT_EQ(list.Opaque(MeshKind::Sphere).size(), 1u);
    EXPECT_EQ(list.Opaque(MeshKind::SphereLow).size(), 1u);
    EXPECT_TRUE(list.IsTiny(0.02f, 50));
    EXPECT_FALSE(list.IsTiny(0.5f, 5));

    // Without a camera nothing is culled.
    list.Clear();
    list.DrawBox({0, 0, -10}, {}, {1, 1, 1}, Color::Red());
    EXPECT_EQ(list.Count(), 1u);
    EXPECT_TRUE(list.IsVisible({0, 0, -100}, 1));
}

TEST(DrawList, NothingBeyondTheDrawDistanceOrUnderAPixel) {
    RenderCamera camera = ForwardCamera();
    camera.FarClipPlane = 900;
    DrawList list;
    list.Begin(camera);
    EXPECT_FLOAT_EQ(list.DrawDistance(), 900);
    list.SetDrawDistance(500);
    list.SetDrawDistance(2000);  // never further than the far plane or an earlier limit
    EXPECT_FLOAT_EQ(list.DrawDistance(), 500);
    struct Case {
        Vector3 At, Size;
        bool Kept;
    };
    const Case cases[] = {
        {{0, 0, 450}, {20, 40, 20}, true},    // a building inside the fog's depth
        {{0, 0, 515}, {20, 40, 20}, true},    // its near side is still inside
        {{0, 0, 600}, {20, 40, 20}, false},   // wholly beyond
        {{0, 0, 200}, {0.1f, 0.1f, 0.1f}, false},  // a tenth of a pixel
        {{0, 0, 20}, {0.1f, 0.1f, 0.1f}, true},    // a few pixels
    };
    for (const Case& c : cases) {
        DrawList one;
        one.Begin(camera);
        one.SetDrawDistance(500);
        one.DrawBox(c.At, {}, c.Size, Color::Red());
        EXPECT_EQ(one.Count(), c.Kept ? 1u : 0u) << c.At.z;
        EXPECT_EQ(one.Culled(), c.Kept ? 0u : 1u) << c.At.z;
        EXPECT_EQ(one.IsVisible(c.At, c.Size.Magnitude() * 0.5f), c.At.z < 550) << c.At.z;
    }
}

TEST(DrawList, ParticlesFadeByKindAndAge) {
    DrawList list;
    list.DrawParticle({{0, 1, 0}, 1.0f, {1, 1, 1, 1}, 0.5f, 1.0f, ParticleKind::Soft});
    list.DrawParticle({{0, 1, 0}, 1.0f, {1, 1, 1, 1}, 0.5f, 1.0f, ParticleKind::Glow});
    list.DrawParticle({{0, 1, 0}, 1.0f, {1, 1, 1, 1}, 1.5f, 1.0f, ParticleKind::Glow});
    list.DrawParticle({{0, 1, 0}, 0.05f, {1, 0.8f, 0.3f, 1}, 0.0f, 0.0f, ParticleKind::Cube, 45});
    ASSERT_EQ(list.SoftSprites().size(), 1u);
    ASSERT_EQ(list.GlowSprites().size(), 1u);
    // Half way through its life a puff has grown by half and kept half its opacity;
    // a spark has shrunk by a quarter and kept a quarter; an expired one is gone.
    EXPECT_FLOAT_EQ(list.SoftSprites()[0].Center[3], 1.5f);
    EXPECT_FLOAT_EQ(list.SoftSprites()[0].Rgba[3], 0.5f);
    EXPECT_FLOAT_EQ(list.GlowSprites()[0].Center[3], 0.75f);
    EXPECT_FLOAT_EQ(list.GlowSprites()[0].Rgba[3], 0.25f);
    // Cubes are lit boxes.
    ASSERT_EQ(list.Opaque(MeshKind::Box).size(), 1u);
    EXPECT_EQ(Translation(list.Opaque(MeshKind::Box)[0]), Vector3(0, 1, 0));
}

TEST(MeshBuilder, EveryShapeIsClosedAndWoundOutwards) {
    struct Case {
        const char* Name;
        meshes::MeshData Mesh;
        float Area;  // expected surface area of the unit shape
    };
    const float pi = kPi;
    const Case cases[] = {
        {"box", meshes::Box(), 6.0f},
        {"sphere", meshes::Sphere(20, 14), pi},
        {"coarse sphere", meshes::Sphere(10, 6), pi},
        {"capsule", meshes::Capsule(16, 5), 8 * pi},
        {"cylinder", meshes::Cylinder(20), pi + 0.5f * pi},
        {"plane", meshes::Plane(), 1.0f},
    };
    for (const Case& c : cases) {
        const auto& v = c.Mesh.Vertices;
        auto position = [&](int i) {
            const float* p = &v[static_cast<std::size_t>(i) * meshes::MeshData::kFloatsPerVertex];
            return Vector3{p[0], p[1] + p[6], p[2]};  // capsule halves at a stretch of one radius
        };
        ASSERT_EQ(c.Mesh.Indices.size() % 3, 0u) << c.Name;
        float area = 0;
        for (std::size_t t = 0; t < c.Mesh.Indices.size(); t += 3) {
            int a = c.Mesh.Indices[t], b = c.Mesh.Indices[t + 1], d = c.Mesh.Indices[t + 2];
            ASSERT_LT(std::max({a, b, d}), c.Mesh.VertexCount()) << c.Name;
            Vector3 cross = Vector3::Cross(position(b) - position(a), position(d) - position(a));
            area += cross.Magnitude() * 0.5f;
            // Convex shapes round the origin: outward means away from the centre (the plane faces up).
            Vector3 centroid = (position(a) + position(b) + position(d)) / 3.0f;
            Vector3 outward = c.Mesh.VertexCount() == 4 ? Vector3::Up() : centroid;
            EXPECT_GT(Vector3::Dot(cross, outward), 0.0f) << c.Name << " triangle " << t / 3;
        }
        EXPECT_NEAR(area, c.Area, c.Area * 0.1f) << c.Name;
    }
}
