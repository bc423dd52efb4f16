// Drawing tests on a real GL context from SDL's offscreen driver, once with desktop GL 3.3
// core and once with OpenGL ES 3.0. They skip when no context can be made on this machine.

#include <gtest/gtest.h>

#include <SDL.h>
#include <stb_image.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>

#include "engine/render/character_figure.h"
#include "engine/render/imgui_layer.h"
#include "engine/render/render_error.h"
#include "engine/render/render_window.h"
#include "engine/render/renderer.h"
#include "engine/render/screenshot.h"
#include "engine/render/test_support/gl_test_support.h"
#include "imgui.h"

using namespace engine;

namespace {

constexpr int kWidth = 256;
constexpr int kHeight = 144;

using engine::testing::At;
using engine::testing::IsBlue;
using engine::testing::IsRed;
using engine::testing::Rgb;
bool IsSky(Rgb c) { return c.b > c.r + 25 && c.b > 150; }

class RenderGlTest : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override {
        std::string why;
        m_Window = engine::testing::OpenOffscreenWindow(kWidth, kHeight, why, GetParam());
        if (!m_Window) GTEST_SKIP() << "no GL context: " << why;
        if (m_Window->IsEs() != GetParam()) GTEST_SKIP() << "this context kind is not offered here";
        m_Renderer = std::make_unique<Renderer>(*m_Window);
        m_Camera.SetViewportSize(m_Window->DrawableWidth(), m_Window->DrawableHeight());
    }

    // Draws whatever fill adds to the list from the test camera and reads the frame back.
    PixelImage Frame(const std::function<void(DrawList&)>& fill) {
        DrawList& list = m_Renderer->BeginFrame(m_Camera);
        fill(list);
        m_Renderer->EndFrame();
        PixelImage image = ReadFramebuffer(m_Window->DrawableWidth(), m_Window->DrawableHeight());
        m_Window->Swap();
        return image;
    }

    std::unique_ptr<RenderWindow> m_Window;
    std::unique_ptr<Renderer> m_Renderer;
    RenderCamera m_Camera;
};

}  // namespace

TEST_P(RenderGlTest, WindowReportsItsContextAndCapsTheFrameRate) {
    EXPECT_EQ(m_Window->DrawableWidth(), kWidth);
    EXPECT_EQ(m_Window->DrawableHeight(), kHeight);
    EXPECT_TRUE(m_Window->IsOffscreen());
    EXPECT_FALSE(m_Window->HasVSync());
    EXPECT_EQ(std::string(m_Window->GlslVersionLine()), GetParam() ? "#version 300 es" : "#version 330 core");
    EXPECT_FALSE(m_Window->GlDescription().empty());
    int seen = 0;
    m_Window->PumpEvents([&](const SDL_Event&) { ++seen; });
    EXPECT_FALSE(m_Window->QuitRequested());

    // Without vsync, four presents at 50 frames per second span at least three frame times.
    m_Window->SetFrameCap(50);
    auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < 4; ++i) m_Window->Swap();
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(58));
}

TEST_P(RenderGlTest, RedBoxInFrontSkyAboveGroundHazeBelow) {
    PixelImage image = Frame([](DrawList& list) { list.DrawBox({0, 0, 5}, {}, {1.5f, 1.5f, 1.5f}, Color::Red()); });
    EXPECT_TRUE(IsRed(At(image, kWidth / 2, kHeight / 2)));
    Rgb top = At(image, kWidth / 2, 1), bottom = At(image, kWidth / 2, kHeight - 2);
    EXPECT_TRUE(IsSky(top)) << top.r << " " << top.g << " " << top.b;
    // Below the horizon the sky fades to a neutral haze.
    EXPECT_LT(std::abs(bottom.b - bottom.r), 30);
    // Nothing at the edges but sky.
    EXPECT_FALSE(IsRed(At(image, 2, kHeight / 2)));

    // The box's lit face turned away from the sun is darker.
    m_Renderer->Settings.SunDirection = {0, 0, 1};
    PixelImage shaded = Frame([](DrawList& list) { list.DrawBox({0, 0, 5}, {}, {1.5f, 1.5f, 1.5f}, Color::Red()); });
    EXPECT_LT(At(shaded, kWidth / 2, kHeight / 2).r + 20, At(image, kWidth / 2, kHeight / 2).r);
}

TEST_P(RenderGlTest, FogIsWholeWhereDrawingStops) {
    // The fog reaches the sky's colour by the draw distance, so what is dropped beyond it never pops.
    m_Camera.FarClipPlane = 2000;
    const float depth = DrawDistance(m_Renderer->Settings, m_Camera);
    EXPECT_LT(depth, 2000.0f);
    auto wall = [&](float z) {
        return Frame([&](DrawList& list) { list.DrawBox({0, 0, z}, {}, {z, z, 1}, Color::Red()); });
    };
    PixelImage near = wall(20), edge = wall(depth - 2), sky = Frame([](DrawList&) {});
    EXPECT_TRUE(IsRed(At(near, kWidth / 2, kHeight / 2)));
    Rgb e = At(edge, kWidth / 2, kHeight / 2), s = At(sky, kWidth / 2, kHeight / 2);
    EXPECT_LE(std::abs(e.r - s.r) + std::abs(e.g - s.g) + std::abs(e.b - s.b), 6) << e.r << " " << e.g << " " << e.b;
    // No fog: the far plane is the limit.
    m_Renderer->Settings.FogDensity = 0;
    EXPECT_FLOAT_EQ(DrawDistance(m_Renderer->Settings, m_Camera), 2000.0f);
}

TEST_P(RenderGlTest, DepthOrderAndBackFaceCulling) {
    // The nearer box wins whatever order the list has.
    for (bool nearFirst : {true, false}) {
        PixelImage image = Frame([&](DrawList& list) {
            if (nearFirst) list.DrawBox({0, 0, 3}, {}, {0.8f, 0.8f, 0.8f}, {0.1f, 0.2f, 1.0f});
            list.DrawBox({0, 0, 8}, {}, {6, 3, 0.5f}, Color::Red());
            if (!nearFirst) list.DrawBox({0, 0, 3}, {}, {0.8f, 0.8f, 0.8f}, {0.1f, 0.2f, 1.0f});
        });
        EXPECT_TRUE(IsBlue(At(image, kWidth / 2, kHeight / 2))) << nearFirst;
        EXPECT_TRUE(IsRed(At(image, kWidth / 2 + 30, kHeight / 2))) << nearFirst;
    }
    // From inside a box only its back faces face the camera: they are culled and the sky shows.
    m_Camera.FarClipPlane = 100;
    PixelImage inside = Frame([](DrawList& list) { list.DrawBox({0, 0, 0}, {}, {6, 6, 6}, Color::Red()); });
    EXPECT_TRUE(IsSky(At(inside, kWidth / 2, 2)));
    EXPECT_FALSE(IsRed(At(inside, kWidth / 2, kHeight / 2)));
    // A box behind the camera is not drawn at all.
    PixelImage behind = Frame([](DrawList& list) { list.DrawBox({0, 0, -5}, {}, {2, 2, 2}, Color::Red()); });
    EXPECT_FALSE(IsRed(At(behind, kWidth / 2, kHeight / 2)));
    EXPECT_EQ(m_Renderer->LastStats().Instances, 0u);
}

TEST_P(RenderGlTest, LinesParticlesAndFiguresLeaveMarks) {
    PixelImage sky = Frame([](DrawList&) {});
    Rgb centre = At(sky, kWidth / 2, kHeight / 2);
    PixelImage line = Frame([](DrawList& list) { list.DrawLine({-3, 0, 5}, {3, 0, 5}, 0.1f, Color::Black()); });
    EXPECT_LT(At(line, kWidth / 2, kHeight / 2).g, centre.g - 60);
    // A glow adds light; a dark puff takes it away.
    PixelImage glow = Frame([](DrawList& list) {
        list.DrawParticle({{0, 0, 5}, 1.0f, {1.0f, 0.5f, 0.1f, 1.0f}, 0, 0, ParticleKind::Glow});
    });
    EXPECT_GE(At(glow, kWidth / 2, kHeight / 2).r, centre.r);
    EXPECT_GT(At(glow, kWidth / 2, kHeight / 2).r + At(glow, kWidth / 2, kHeight / 2).g, centre.r + centre.g + 40);
    PixelImage smoke = Frame([](DrawList& list) {
        list.DrawParticle({{0, 0, 5}, 1.5f, {0.1f, 0.1f, 0.1f, 1.0f}, 0, 0, ParticleKind::Soft});
    });
    EXPECT_LT(At(smoke, kWidth / 2, kHeight / 2).b, centre.b - 60);
    // A figure in front of the camera covers the middle of the picture.
    PixelImage figure = Frame([](DrawList& list) {
        FigureStyle red;
        red.Top = red.Legs = red.Accent = {0.78f, 0.09f, 0.12f};
        red.Head = HeadWear::Mask;
        red.SleeveLength = Sleeves::Long;
        red.Gloves = true;
        CharacterFigure(red).Draw(list, {0, -1.2f, 3}, Quaternion::Euler(0, 180, 0), PoseFor(PoseCategory::Idle, 0));
    });
    EXPECT_TRUE(IsRed(At(figure, kWidth / 2, kHeight / 2 - 10)));
    EXPECT_GT(m_Renderer->LastStats().Instances, 15u);
}

TEST_P(RenderGlTest, ScreenshotIsTopRowFirstOpaqueAndSavesAsPng) {
    // A red slab across the top half only.
    PixelImage image = Frame([](DrawList& list) { list.DrawBox({0, 1.6f, 4}, {}, {20, 3, 0.5f}, Color::Red()); });
    ASSERT_EQ(image.Width, kWidth);
    ASSERT_EQ(image.Height, kHeight);
    EXPECT_TRUE(IsRed(At(image, kWidth / 2, 5)));
    EXPECT_FALSE(IsRed(At(image, kWidth / 2, kHeight - 5)));
    for (std::size_t i = 3; i < image.Rgba.size(); i += 4) ASSERT_EQ(image.Rgba[i], 255);

    std::string path = ::testing::TempDir() + "render_gl_test_" + (GetParam() ? "es" : "core") + ".png";
    WritePng(path, image);
    int w = 0, h = 0, channels = 0;
    unsigned char* back = stbi_load(path.c_str(), &w, &h, &channels, 4);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(w, kWidth);
    EXPECT_EQ(h, kHeight);
    EXPECT_EQ(std::memcmp(back, image.Rgba.data(), image.Rgba.size()), 0);
    stbi_image_free(back);
    std::remove(path.c_str());
    EXPECT_THROW(WritePng("/nonexistent-dir/x.png", image), RenderError);
}

TEST_P(RenderGlTest, ImGuiDrawsAndTakesScriptedClicks) {
    ImGuiLayer ui(*m_Window, {1.0f / 60.0f});
    int clicks = 0;
    ImVec2 buttonMin, buttonMax;
    auto frame = [&](bool withPanel) {
        DrawList& list = m_Renderer->BeginFrame(m_Camera);
        (void)list;
        m_Renderer->EndFrame();
        ui.NewFrame();
        if (withPanel) {
            ImGui::SetNextWindowPos({20, 20});
            ImGui::SetNextWindowSize({140, 90});
            ImGui::PushStyleColor(ImGuiCol_WindowBg, ImVec4(1, 0, 0, 1));
            ImGui::Begin("panel", nullptr, ImGuiWindowFlags_NoDecoration);
            if (ImGui::Button("Go", {80, 30})) ++clicks;
            buttonMin = ImGui::GetItemRectMin();
            buttonMax = ImGui::GetItemRectMax();
            ImGui::End();
            ImGui::PopStyleColor();
        }
        ui.Render();
        PixelImage image = ReadFramebuffer(m_Window->DrawableWidth(), m_Window->DrawableHeight());
        m_Window->Swap();
        return image;
    };
    PixelImage without = frame(false);
    frame(true);
    PixelImage with = frame(true);
    // Inside the panel, right of the button: the panel's red fill replaced the sky.
    EXPECT_TRUE(IsSky(At(without, 140, 40)));
    EXPECT_TRUE(IsRed(At(with, 140, 40)));
    EXPECT_EQ(clicks, 0);

    ui.InjectClick({(buttonMin.x + buttonMax.x) * 0.5f, (buttonMin.y + buttonMax.y) * 0.5f});
    for (int i = 0; i < 6 && ui.IsClickPending(); ++i) frame(true);
    frame(true);
    EXPECT_FALSE(ui.IsClickPending());
    EXPECT_EQ(clicks, 1);
    // Afterwards the mouse has left the window.
    EXPECT_FALSE(ImGui::IsMousePosValid());
}

INSTANTIATE_TEST_SUITE_P(Contexts, RenderGlTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& p) { return p.param ? "Es30" : "Core33"; });

TEST(RenderWindowFailure, NoGlContextIsOneClearLine) {
    // SDL's dummy driver has no GL at all.
    std::string oldDriver = std::getenv("SDL_VIDEODRIVER") ? std::getenv("SDL_VIDEODRIVER") : "";
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    try {
        RenderWindow window;
        ADD_FAILURE() << "a window opened on the dummy driver";
    } catch (const RenderError& e) {
        std::string what = e.what();
        EXPECT_EQ(what.find('\n'), std::string::npos) << what;
        EXPECT_NE(what.find("dummy"), std::string::npos) << what;
        EXPECT_NE(what.find("RenderWindow"), std::string::npos) << what;
    }
    if (oldDriver.empty()) unsetenv("SDL_VIDEODRIVER");
    else setenv("SDL_VIDEODRIVER", oldDriver.c_str(), 1);
}
