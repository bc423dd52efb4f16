#pragma once
// Rendering as a world system. After LateUpdate it places the view (the main camera, or a
// default follow view when the scene has none), decides what every renderer component can
// see and, when a renderer is attached, draws them and then the interface inside an ImGui
// frame. Headless (nothing attached) it only computes visibility, so game code and tests can
// ask IsVisible without a GL context.

#include <cstdint>
#include <functional>
#include <vector>

#include "engine/core/world.h"
#include "engine/math/vector.h"
#include "engine/render/render_camera.h"
#include "engine/render/static_geometry.h"

namespace engine {

class Camera;
class DrawList;
class ImGuiLayer;
class Renderable;
class Renderer;
class ShapeRenderer;

class RenderSystem final : public WorldSystem {
public:
    RenderSystem();
    ~RenderSystem() override;
    RenderSystem(const RenderSystem&) = delete;
    RenderSystem& operator=(const RenderSystem&) = delete;

    /// Draws with renderer from the next frame on, and the interface through ui when given.
    /// Neither is owned; nullptr for both goes back to headless.
    void Attach(Renderer* renderer, ImGuiLayer* ui = nullptr);
    void Detach() { Attach(nullptr, nullptr); }

    /// Size of the picture [pixels]; cameras take their aspect from it. Headless stays 1280 x 720.
    void SetViewportSize(int width, int height);
    int ViewportWidth() const { return m_Width; }
    int ViewportHeight() const { return m_Height; }

    /// Drawn inside the interface frame after the game's interface (the object browser).
    std::function<void(World&)> Overlay;
    /// Height of the ground under a point [m], for blob shadows and falling particles; the
    /// physics layer can answer it with a ray cast. Unset: the ground is at y = 0.
    std::function<float(const Vector3&)> GroundHeightAt;
    float GroundHeight(const Vector3& point) const { return GroundHeightAt ? GroundHeightAt(point) : 0.0f; }

    /// The enabled camera marked main of highest Depth (of equals, the first enabled); nullptr when none.
    Camera* MainCamera() const;
    /// The view of the last frame: the main camera's, or the default follow view.
    const RenderCamera& LastView() const { return m_View; }
    /// True when the last frame had no main camera and used the default view.
    bool UsedDefaultView() const { return m_UsedDefaultView; }

    /// Draw shape renderers that stay still from merged static buffers (on by default). A merged
    /// shape that moves, changes a field, is disabled or destroyed leaves them at once and is drawn on
    /// its own; one that has then kept still for a second's worth of frames is merged again.
    bool MergeStillShapes = true;
    /// The merged shapes (filled only on frames that are drawn or built).
    const StaticGeometry& StillShapes() const { return m_Still; }
    /// True when this renderer is drawn from the merged buffers now.
    bool IsMerged(const Renderable* renderable) const;

    struct FrameStats {
        int Renderables = 0;  ///< Enabled renderer components
        int Visible = 0;      ///< Of those, inside the view
    };
    const FrameStats& LastFrame() const { return m_Stats; }

    /// What a drawn frame does without GL: places the view, decides visibility and fills list
    /// with every visible component (for measurements and checks; Run does this itself).
    void BuildFrame(World& world, DrawList& list);

    SystemOrder Order() const override { return {FramePhase::Render, {}}; }
    /// Places the view, works out visibility and, with a renderer attached, draws the frame and the interface.
    void Run(World& world, float dt) override;
    void OnSceneStarted(World& world) override;

    // Used by the components themselves.
    void Add(Renderable* renderable);
    void Remove(Renderable* renderable);
    void AddCamera(Camera* camera);
    void RemoveCamera(Camera* camera);
    /// A different number for each caller, for varied looks in a crowd (repeatable run to run).
    std::uint32_t NextVariation() { return m_NextVariation++; }

private:
    RenderCamera DefaultView(World& world);
    void PrepareFrame(World& world);
    void DrawVisible(World& world, DrawList& list);
    void MergeStill();

    // A shape renderer as last merged or seen: what it looked like, and for how many frames it kept still.
    struct StillShape {
        ShapeRenderer* Shape = nullptr;
        std::uint32_t Change = 0;
        int Form = 0;
        Vector3 Size, Center;
        Color Tint;
        int Pattern = 0;
        float Emission = 0, Gloss = 0;
        bool Shadow = false;
        int StillFrames = 0;
        bool Merged = false;
        bool Seen = false;  ///< Compared at least once (fields set right after it was added count as its look)
    };
    static bool SameAs(const StillShape& s, const ShapeRenderer& r);
    static void Remember(StillShape& s, const ShapeRenderer& r);
    StaticGeometry m_Still;
    std::vector<StillShape> m_Shapes;

    Renderer* m_Renderer = nullptr;
    ImGuiLayer* m_Ui = nullptr;
    int m_Width = 1280, m_Height = 720;
    std::vector<Renderable*> m_Renderables;
    std::vector<Renderable*> m_Advancing;
    std::vector<Camera*> m_Cameras;
    RenderCamera m_View;
    bool m_UsedDefaultView = false;
    FrameStats m_Stats;
    std::uint32_t m_NextVariation = 1;
    // Default follow view.
    Handle<Object> m_FollowTarget;
    double m_NextFollowSearch = 0.0;
    bool m_FollowSnap = true;
    Vector3 m_FollowPosition;
};

}  // namespace engine
