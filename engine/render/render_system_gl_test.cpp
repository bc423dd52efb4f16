// The render system on a real GL context (SDL's offscreen driver): components drawn from the
// main camera, then the interface and the overlay in the same frame. Skips without a context.

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include "engine/render/object_browser.h"
#include "engine/render/imgui_layer.h"
#include "engine/render/render_components.h"
#include "engine/render/render_error.h"
#include "engine/render/render_window.h"
#include "engine/render/renderer.h"
#include "engine/render/screenshot.h"
#include "engine/render/test_support/gl_test_support.h"
#include "engine/ui/ui_system.h"

using namespace engine;

namespace {

using engine::testing::At;
using engine::testing::IsBlue;
using engine::testing::IsRed;
using engine::testing::Rgb;

}  // namespace

TEST(RenderSystemGl, DrawsComponentsThenTheInterfaceAndOverlay) {
    std::string why;
    std::unique_ptr<RenderWindow> window = engine::testing::OpenOffscreenWindow(256, 144, why);
    if (!window) GTEST_SKIP() << "no GL context: " << why;
    Renderer renderer(*window);
    ImGuiLayer layer(*window, {1.0f / 60.0f});

    World world;
    world.AddSystem<UISystem>();
    auto& render = world.AddSystem<RenderSystem>();
    render.SetViewportSize(window->DrawableWidth(), window->DrawableHeight());
    render.Attach(&renderer, &layer);
    int overlays = 0;
    render.Overlay = [&](World&) { ++overlays; };

    Object* camera = world.CreateObject("Camera");
    camera->GetTransform().SetPosition({0, 1, -5});
    camera->AddComponent<Camera>();
    Object* box = world.CreateObject("Box");
    box->GetTransform().SetPosition({0, 1, 0});
    auto* shape = box->AddComponent<ShapeRenderer>();
    shape->Size = {2, 2, 2};
    shape->Color = Color::Red();
    // A figure and a car off to the right, a web line across the top.
    Object* hero = world.CreateObject("Hero");
    hero->GetTransform().SetPosition({3, 0, 2});
    FigureStyle::Register("Test Red Suit", [](std::uint32_t) {
        FigureStyle s;
        s.Top = s.Legs = s.Accent = {0.78f, 0.09f, 0.12f};
        s.Head = HeadWear::Mask;
        s.SleeveLength = Sleeves::Long;
        return s;
    });
    hero->AddComponent<FigureRenderer>()->Style = "Test Red Suit";
    Object* car = world.CreateObject("Car");
    car->GetTransform().SetPosition({-4, 0, 6});
    car->AddComponent<CarRenderer>();
    auto* web = world.CreateObject("Web")->AddComponent<LineRenderer>();
    web->SetPosition(0, {-3, 2.6f, 0});
    web->SetPosition(1, {3, 2.6f, 0});
    web->Width = 0.08f;
    web->Color = Color::Black();

    // A blue square in the top-left corner of the interface.
    Object* canvas = world.CreateObject("Canvas");
    canvas->AddComponent<Canvas>();
    Object* panel = world.CreateObject("Panel");
    panel->GetTransform().SetParent(&canvas->GetTransform(), false);
    auto* rect = panel->AddComponent<RectTransform>();
    rect->AnchorMin = rect->AnchorMax = rect->Pivot = {0, 1};
    rect->SizeDelta = {300, 300};
    auto* image = panel->AddComponent<Image>();
    image->Shape = "rect";
    image->Colour = {0.1f, 0.2f, 1.0f, 1.0f};

    world.Tick(1.0f / 60.0f);
    PixelImage frame = ReadFramebuffer(window->DrawableWidth(), window->DrawableHeight());
    window->Swap();
    render.Detach();

    EXPECT_TRUE(IsRed(At(frame, frame.Width / 2, frame.Height / 2))) << "the box in the middle";
    EXPECT_TRUE(IsBlue(At(frame, 20, 20))) << "the interface on top";
    EXPECT_EQ(overlays, 1);
    EXPECT_TRUE(hero->GetComponent<FigureRenderer>()->IsVisible());
    EXPECT_EQ(render.LastFrame().Visible, 4);
    // The figure leaves dark or coloured pixels where the sky would be, right of the box.
    int marked = 0;
    for (int y = frame.Height / 3; y < frame.Height; ++y)
        for (int x = frame.Width * 5 / 8; x < frame.Width * 7 / 8; ++x) {
            Rgb c = At(frame, x, y);
            if (c.r > c.b + 20) ++marked;
        }
    EXPECT_GT(marked, 30) << "the hero's red suit";
}

TEST(RenderSystemGl, ObjectBrowserShowsTheSelectedObjectsFields) {
    std::string why;
    std::unique_ptr<RenderWindow> window = engine::testing::OpenOffscreenWindow(640, 360, why);
    if (!window) GTEST_SKIP() << "no GL context: " << why;
    Renderer renderer(*window);
    ImGuiLayer layer(*window, {1.0f / 60.0f});
    World world;
    auto& render = world.AddSystem<RenderSystem>();
    render.SetViewportSize(window->DrawableWidth(), window->DrawableHeight());
    render.Attach(&renderer, &layer);
    ObjectBrowser browser;
    render.Overlay = [&](World& w) { browser.Draw(w); };
    Object* parent = world.CreateObject("Street");
    Object* box = world.CreateObject("Crate");
    box->GetTransform().SetParent(&parent->GetTransform(), false);
    box->AddComponent<ShapeRenderer>()->Color = Color::Red();
    box->AddComponent<ParticleEffect>()->Preset = "Dust";
    browser.Select(box);

    auto frame = [&] {
        world.Tick(1.0f / 60.0f);
        PixelImage image = ReadFramebuffer(window->DrawableWidth(), window->DrawableHeight());
        window->Swap();
        return image;
    };
    PixelImage closed = frame();
    browser.Open = true;
    frame();  // ImGui lays the window out on its first frame
    PixelImage open = frame();
    if (const char* dump = std::getenv("TETHER_DUMP_OBJECT_BROWSER")) WritePng(dump, open);
    render.Detach();
    // The object browser's dark panel covers the sky at the top-left.
    Rgb sky = At(closed, 200, 100), panel = At(open, 200, 100);
    EXPECT_GT(sky.b, 150);
    EXPECT_LT(panel.b, sky.b - 60);
    // Its text is light on dark: some bright pixels inside the panel.
    int bright = 0;
    for (int y = 20; y < 340; ++y)
        for (int x = 20; x < 480; ++x)
            if (At(open, x, y).r > 200 && At(open, x, y).g > 200) ++bright;
    EXPECT_GT(bright, 200);
}
