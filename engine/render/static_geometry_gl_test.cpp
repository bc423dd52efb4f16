// The merged static shapes on a real GL context (SDL's offscreen driver), desktop GL and ES: a
// street of every shape and pattern drawn from the merged buffers gives the picture the same shapes
// give drawn one by one. Skips without a context.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>

#include "engine/render/renderer.h"
#include "engine/render/screenshot.h"
#include "engine/render/static_geometry.h"
#include "engine/render/test_support/gl_test_support.h"

using namespace engine;

namespace {

// Facades, paving, asphalt, a shiny and a glowing shape, and the round ones, some turned.
void Street(DrawList& list) {
    list.DrawPlane({0, 0, 30}, {}, {60, 80}, {0.62f, 0.6f, 0.57f}, {SurfacePattern::Tiles});
    list.DrawPlane({0, 0.01f, 30}, {}, {10, 80}, {0.22f, 0.23f, 0.25f}, {SurfacePattern::Road});
    list.DrawBox({-12, 9, 24}, Quaternion::Euler(0, 8, 0), {10, 18, 14}, {0.66f, 0.6f, 0.5f}, {SurfacePattern::Windows});
    list.DrawBox({13, 14, 40}, {}, {12, 28, 16}, {0.44f, 0.5f, 0.58f}, {SurfacePattern::Windows});
    list.DrawBox({5.4f, 0.07f, 14}, {}, {0.3f, 0.14f, 30}, {0.55f, 0.55f, 0.54f});
    list.DrawBox({2.5f, 0.7f, 12}, Quaternion::Euler(0, 30, 0), {1.6f, 1.4f, 3.8f}, {0.7f, 0.1f, 0.1f},
                 {SurfacePattern::Plain, 0.0f, 0.8f});
    list.DrawBox({-3, 3, 16}, {}, {0.4f, 0.2f, 0.4f}, {1.0f, 0.95f, 0.8f}, {SurfacePattern::Plain, 0.8f, 0.0f});
    // Round shapes near enough for their fine meshes, which the merged buffers always hold.
    list.DrawSphere({-3.5f, 1.5f, 6}, 1.5f, {0.28f, 0.45f, 0.2f});
    list.DrawCapsule({1.5f, 1, 6}, Quaternion::Euler(0, 0, 70), 0.6f, 3.0f, {0.3f, 0.35f, 0.6f});
    list.DrawCylinder({-0.5f, 2, 7}, {}, 0.5f, 4.0f, {0.2f, 0.22f, 0.24f});
    list.DrawBox({0, 5, 60}, {}, {8, 10, 2}, {0.5f, 0.6f, 0.8f}, {SurfacePattern::Glass});
}

class StaticGeometryGl : public ::testing::TestWithParam<bool> {};

}  // namespace

TEST_P(StaticGeometryGl, MergedStreetLooksLikeTheStreetDrawnShapeByShape) {
    std::string why;
    std::unique_ptr<RenderWindow> window = engine::testing::OpenOffscreenWindow(320, 180, why, GetParam());
    if (!window) GTEST_SKIP() << "no GL context: " << why;
    if (window->IsEs() != GetParam()) GTEST_SKIP() << "this context kind is not offered here";
    Renderer renderer(*window);
    RenderCamera camera;
    camera.Position = {0.5f, 1.8f, -2};
    camera.Rotation = Quaternion::LookRotation(Vector3{0, 3, 30} - camera.Position);
    camera.SetViewportSize(window->DrawableWidth(), window->DrawableHeight());

    DrawList all;
    Street(all);
    StaticGeometry still(16.0f);
    ASSERT_EQ(still.AddList(all, 1), all.Count());

    auto frame = [&](bool merged) {
        DrawList& list = renderer.BeginFrame(camera);
        if (merged) list.DrawStatic(still);
        else Street(list);
        renderer.EndFrame();
        PixelImage image = ReadFramebuffer(window->DrawableWidth(), window->DrawableHeight());
        window->Swap();
        return image;
    };
    const PixelImage one = frame(false), merged = frame(true);
    EXPECT_EQ(renderer.LastStats().DrawCalls, 2) << "the merged shapes in one call, then the sky";
    if (const char* dump = std::getenv("TETHER_DUMP_STATIC")) {
        WritePng(std::string(dump) + "-shapes.png", one);
        WritePng(std::string(dump) + "-merged.png", merged);
    }
    // Colours are kept to 8 bits a channel in the merged vertices, and an edge pixel may fall
    // either way, so: nearly every pixel within a few levels, none far off in bulk.
    int off = 0, far = 0;
    for (int y = 0; y < one.Height; ++y)
        for (int x = 0; x < one.Width; ++x) {
            engine::testing::Rgb a = engine::testing::At(one, x, y), b = engine::testing::At(merged, x, y);
            int d = std::max({std::abs(a.r - b.r), std::abs(a.g - b.g), std::abs(a.b - b.b)});
            off += d > 3 ? 1 : 0;
            far += d > 40 ? 1 : 0;
        }
    const int pixels = one.Width * one.Height;
    EXPECT_LT(off, pixels / 500) << "pixels more than 3 levels apart";
    EXPECT_LT(far, pixels / 2000) << "pixels far apart";

}

INSTANTIATE_TEST_SUITE_P(Contexts, StaticGeometryGl, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& p) { return p.param ? "Es" : "Desktop"; });
