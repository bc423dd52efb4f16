// Renders the demo street offscreen and saves it as a PNG:
//   render_demo OUT.png [--width W] [--height H] [--es] [--no-hud] [--time SECONDS] [--lineup] [--city]
//               [--per-shape]   (the still part shape by shape instead of from merged static buffers)

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>

#include "imgui.h"
#include "engine/render/imgui_layer.h"
#include "engine/render/render_window.h"
#include "engine/render/renderer.h"
#include "engine/render/screenshot.h"
#include "street_scene.h"

using namespace engine;

namespace {

// A corner panel like the game's: health, wanted level and a button.
void DrawHud() {
    // Every value here is a constant, so the panel looks the same in each run. It must be called
    // between the layer's NewFrame and Render.
    ImGui::SetNextWindowPos({16, 16});
    ImGui::SetNextWindowBgAlpha(0.55f);
    ImGui::Begin("hud", nullptr,
                 ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoSavedSettings);
    ImGui::TextUnformatted("TETHER");
    // ImGui fills progress bars with the histogram colour; the pop below keeps the red from
    // leaking into later widgets. At 0.72 the fill covers about 158 of the 220 pixels.
    ImGui::PushStyleColor(ImGuiCol_PlotHistogram, ImVec4(0.85f, 0.15f, 0.15f, 1.0f));
    ImGui::ProgressBar(0.72f, ImVec2(220, 14), "");
    ImGui::PopStyleColor();
    ImGui::TextColored(ImVec4(1.0f, 0.8f, 0.2f, 1.0f), "WANTED  * * *");
    ImGui::End();
}

}  // namespace

// Exit codes: 2 for a missing output path, 1 for an exception while rendering or saving, 0
// otherwise.
int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s OUT.png [--width W] [--height H] [--es] [--no-hud] [--time S]\n", argv[0]);
        return 2;
    }
    std::string out = argv[1];
    WindowOptions options;
    options.Offscreen = true;
    bool hud = true;
    float time = 0.0f;
    bool lineup = false, city = false, perShape = false;
    // Starts at 2 because argv[1] is the output path. Unknown options are ignored, and so is a
    // value option that comes last with nothing after it.
    for (int i = 2; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--width" && i + 1 < argc) options.Width = std::atoi(argv[++i]);
        else if (a == "--height" && i + 1 < argc) options.Height = std::atoi(argv[++i]);
        else if (a == "--es") options.PreferEs = true;
        else if (a == "--no-hud") hud = false;
        else if (a == "--lineup") lineup = true;
        else if (a == "--city") city = true;  // the render benchmark's city frame
        else if (a == "--per-shape") perShape = true;
        else if (a == "--time" && i + 1 < argc) time = static_cast<float>(std::atof(argv[++i]));
    }
    // Locals are destroyed in reverse order, so the UI layer and the renderer go before the window
    // they were built on.
    try {
        RenderWindow window(options);
        Renderer renderer(window);
        // The city wins when both --city and --lineup are given.
        bench::StreetScene scene = city     ? bench::StreetScene::BenchCity()
                                   : lineup ? bench::StreetScene::Lineup()
                                            : bench::StreetScene::Demo();
        scene.Camera.SetViewportSize(window.DrawableWidth(), window.DrawableHeight());
        StaticGeometry still;
        scene.MergeStill(still);
        ImGuiLayer ui(window, {1.0f / 60.0f});
        // Two frames, so ImGui has laid its window out before the one we keep.
        PixelImage image;
        // Both passes use the same time, so the second repeats the scene with the HUD settled.
        for (int frame = 0; frame < 2; ++frame) {
            DrawList& list = renderer.BeginFrame(scene.Camera);
            if (perShape) {
                scene.Draw(list, time);
            } else {
                list.DrawStatic(still);
                scene.DrawMoving(list, time);
            }
            renderer.EndFrame();
            // Comes after EndFrame so the panel lands on top of the finished scene.
            if (hud) {
                ui.NewFrame();
                DrawHud();
                ui.Render();
            }
            // Read before Swap, since the back buffer's contents are not guaranteed after it, and
            // after the HUD so that the panel is in the picture.
            if (frame == 1) image = ReadFramebuffer(window.DrawableWidth(), window.DrawableHeight());
            window.Swap();
        }
        WritePng(out, image);
        const RenderStats& stats = renderer.LastStats();
        std::printf("%s: %dx%d, %s, %zu shapes in %d draw calls, %zu culled\n", out.c_str(), image.Width, image.Height,
                    window.GlDescription().c_str(), stats.Instances, stats.DrawCalls, stats.Culled);
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "render_demo: %s\n", e.what());
        return 1;
    }
}
