/*
 * Runs Dear ImGui on an existing SDL window and GL context. Events go through ProcessEvent first,
 * then each frame calls NewFrame, the interface code and Render. NewFrame lets the backends fill
 * ImGui's input state and then overwrites parts of it with the fixed frame time, the last known
 * pointer and a scripted click, so the later writes win. The click is a small state machine that
 * InjectClick starts and NewFrame moves on by one stage per frame.
 */
#include "engine/render/imgui_layer.h"

#include <SDL.h>

#include <cfloat>
#include <cstdio>

#include "backends/imgui_impl_opengl3.h"
#include "backends/imgui_impl_sdl.h"
#include "engine/render/render_error.h"
#include "engine/render/render_window.h"
#include "engine/ui/ui_fonts.h"
#include "imgui.h"

namespace engine {

namespace {
// The order matters: NewFrame steps through the stages with ++, and kNone must stay 0 because
// IsClickPending compares with it.
enum ClickStage { kNone = 0, kHover, kPress, kRelease, kLeave };
}

ImGuiLayer::ImGuiLayer(RenderWindow& window, const ImGuiOptions& options)
    : m_FixedDeltaTime(options.FixedDeltaTime) {
    // Checked before anything is created, so the context that already exists is left untouched.
    if (ImGui::GetCurrentContext()) throw RenderError("ImGuiLayer: an ImGui context already exists");
    IMGUI_CHECKVERSION();
    ImGui::CreateContext();
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr;
    io.LogFilename = nullptr;
    if (!options.FontFile.empty() && !io.Fonts->AddFontFromFileTTF(options.FontFile.c_str(), options.FontSize)) {
        ImGui::DestroyContext();
        throw RenderError("ImGuiLayer: cannot load font '" + options.FontFile + "'");
    }
    if (options.FontFile.empty()) AddInterfaceFonts(io, FindInterfaceFonts());
    ImGui::StyleColorsDark();
    // A wrong version string still initialises but draws nothing, so it must follow the context.
    if (!ImGui_ImplSDL2_InitForOpenGL(window.NativeWindow(), window.NativeContext()) ||
        !ImGui_ImplOpenGL3_Init(window.GlslVersionLine())) {
        ImGui::DestroyContext();
        throw RenderError("ImGuiLayer: ImGui backends do not start");
    }
}

ImGuiLayer::~ImGuiLayer() {
    // The backends keep their state in the ImGui context, so they shut down before it is
    // destroyed.
    ImGui_ImplOpenGL3_Shutdown();
    ImGui_ImplSDL2_Shutdown();
    ImGui::DestroyContext();
}

bool ImGuiLayer::ProcessEvent(const SDL_Event& event) {
    // ImGui gets the event even when the game will use it too; the return value only tells the
    // caller who wants it.
    ImGui_ImplSDL2_ProcessEvent(&event);
    if (event.type == SDL_MOUSEMOTION) {
        m_Pointer = {static_cast<float>(event.motion.x), static_cast<float>(event.motion.y)};
        m_PointerKnown = true;
    } else if (event.type == SDL_MOUSEBUTTONDOWN || event.type == SDL_MOUSEBUTTONUP) {
        m_Pointer = {static_cast<float>(event.button.x), static_cast<float>(event.button.y)};
        m_PointerKnown = true;
    } else if (event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_LEAVE) {
        // Once the pointer has left the window, NewFrame stops forcing the old position on ImGui.
        m_PointerKnown = false;
    }
    const ImGuiIO& io = ImGui::GetIO();
    switch (event.type) {
        case SDL_MOUSEMOTION:
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
        case SDL_MOUSEWHEEL:
            return io.WantCaptureMouse;
        case SDL_KEYDOWN:
        case SDL_KEYUP:
        case SDL_TEXTINPUT:
            return io.WantCaptureKeyboard;
        default:
            return false;
    }
}

void ImGuiLayer::NewFrame() {
    ImGui_ImplOpenGL3_NewFrame();
    ImGui_ImplSDL2_NewFrame();
    ImGuiIO& io = ImGui::GetIO();
    // Must follow the SDL backend's NewFrame, which writes the measured time into the same field.
    if (m_FixedDeltaTime > 0.0f) io.DeltaTime = m_FixedDeltaTime;
    if (m_PointerKnown) io.MousePos = ImVec2(m_Pointer.x, m_Pointer.y);
    // ImGui 1.86 reads the mouse state the platform backend just wrote, so a scripted click
    // overrides it here, before ImGui::NewFrame.
    if (m_ClickStage != kNone) {
        if (m_ClickStage == kLeave) {
            // ImGui takes -FLT_MAX as "no mouse", so nothing stays hovered after the click.
            io.MousePos = ImVec2(-FLT_MAX, -FLT_MAX);
            io.MouseDown[0] = false;
            m_ClickStage = kNone;
        } else {
            io.MousePos = ImVec2(m_ClickPoint.x, m_ClickPoint.y);
            // A click takes four frames: hover (button up), press (down), release (up), leave. The
            // hover frame lets ImGui find the item under the pointer before the button goes down.
            io.MouseDown[0] = m_ClickStage == kPress;
            ++m_ClickStage;
        }
    }
    ImGui::NewFrame();
}

void ImGuiLayer::Render() {
    ImGui::Render();
    ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
}

void ImGuiLayer::InjectClick(const Vector2& point) {
    m_ClickPoint = point;
    // A call while a click is still playing starts over at the new point.
    m_ClickStage = kHover;
}

bool ImGuiLayer::WantsMouse() const { return ImGui::GetIO().WantCaptureMouse; }
bool ImGuiLayer::WantsKeyboard() const { return ImGui::GetIO().WantCaptureKeyboard; }

}  // namespace engine
