#include "engine/render/render_system.h"

#include <algorithm>
#include <cmath>

#include "engine/render/camera.h"
#include "engine/render/draw_list.h"
#include "engine/render/imgui_layer.h"
#include "engine/render/renderable.h"
#include "engine/render/renderer.h"
#include "engine/render/shape_renderer.h"
#include "engine/ui/ui_system.h"

namespace engine {

namespace {

// The default view stands behind and above whatever carries this tag.
constexpr const char* kFollowTag = "Player";
constexpr float kFollowDistance = 4.5f;   // [m] behind
constexpr float kFollowHeight = 2.2f;     // [m] above the feet
constexpr float kFollowLookHeight = 1.4f; // [m] above the feet
constexpr float kFollowSharpness = 6.0f;  // [1/s]
constexpr double kFollowSearchEvery = 1.0; // [s of unscaled time] between searches when there is no target
// Frames a shape must keep still after a change before it is merged again.
constexpr int kStillFramesToMerge = 60;

StaticGeometry::Key KeyOf(const Renderable* r) { return reinterpret_cast<std::uintptr_t>(r); }

}  // namespace

RenderSystem::RenderSystem() { m_View.SetViewportSize(m_Width, m_Height); }

RenderSystem::~RenderSystem() = default;

void RenderSystem::Attach(Renderer* renderer, ImGuiLayer* ui) {
    m_Renderer = renderer;
    m_Ui = renderer ? ui : nullptr;
}

void RenderSystem::SetViewportSize(int width, int height) {
    m_Width = std::max(1, width);
    m_Height = std::max(1, height);
}

void RenderSystem::Add(Renderable* r) {
    if (r->m_SystemIndex >= 0) return;
    r->m_SystemIndex = static_cast<int>(m_Renderables.size());
    m_Renderables.push_back(r);
    if (r->m_Advances) m_Advancing.push_back(r);
    if (auto* shape = dynamic_cast<ShapeRenderer*>(r)) {
        StillShape s;
        s.Shape = shape;
        // Present from the start of a scene (or enabled and left alone): merged at the next drawn frame.
        s.StillFrames = kStillFramesToMerge;
        Remember(s, *shape);
        m_Shapes.push_back(s);
    }
}

void RenderSystem::Remove(Renderable* r) {
    const int i = r->m_SystemIndex;
    if (i < 0) return;
    Renderable* last = m_Renderables.back();
    m_Renderables[static_cast<std::size_t>(i)] = last;
    last->m_SystemIndex = i;
    m_Renderables.pop_back();
    r->m_SystemIndex = -1;
    r->m_Merged = false;
    if (r->m_Advances) std::erase(m_Advancing, r);
    if (std::erase_if(m_Shapes, [&](const StillShape& s) { return s.Shape == r; }) > 0) m_Still.Remove(KeyOf(r));
}

bool RenderSystem::IsMerged(const Renderable* r) const {
    for (const StillShape& s : m_Shapes)
        if (s.Shape == r) return s.Merged;
    return false;
}

bool RenderSystem::SameAs(const StillShape& s, const ShapeRenderer& r) {
    return s.Change == r.GetTransform().ChangeCount() && s.Form == static_cast<int>(r.Shape) && s.Size == r.Size &&
           s.Center == r.Center && s.Tint == r.Color && s.Pattern == static_cast<int>(r.Pattern) &&
           s.Emission == r.Emission && s.Gloss == r.Gloss && s.Shadow == r.CastShadow;
}

void RenderSystem::Remember(StillShape& s, const ShapeRenderer& r) {
    s.Change = r.GetTransform().ChangeCount();
    s.Form = static_cast<int>(r.Shape);
    s.Size = r.Size;
    s.Center = r.Center;
    s.Tint = r.Color;
    s.Pattern = static_cast<int>(r.Pattern);
    s.Emission = r.Emission;
    s.Gloss = r.Gloss;
    s.Shadow = r.CastShadow;
}

void RenderSystem::MergeStill() {
    for (StillShape& s : m_Shapes) {
        if (!s.Seen) {
            s.Seen = true;
            Remember(s, *s.Shape);
        }
        const bool same = SameAs(s, *s.Shape);
        if (!same) {
            // It moved or changed: out of the merged set, drawn on its own until it keeps still again.
            if (s.Merged) m_Still.Remove(KeyOf(s.Shape));
            s.Merged = false;
            s.StillFrames = 0;
            Remember(s, *s.Shape);
            continue;
        }
        if (s.Merged || !MergeStillShapes) continue;
        if (++s.StillFrames >= kStillFramesToMerge) s.Merged = s.Shape->MergeInto(m_Still, KeyOf(s.Shape));
    }
    if (!MergeStillShapes && m_Still.Size() > 0) {
        m_Still.Clear();
        for (StillShape& s : m_Shapes) s.Merged = false;
    }
}

void RenderSystem::AddCamera(Camera* camera) {
    if (std::find(m_Cameras.begin(), m_Cameras.end(), camera) == m_Cameras.end()) m_Cameras.push_back(camera);
}

void RenderSystem::RemoveCamera(Camera* camera) { std::erase(m_Cameras, camera); }

Camera* RenderSystem::MainCamera() const {
    // A cut-scene's camera enabled over the play camera takes the view by its higher depth.
    Camera* best = nullptr;
    for (Camera* c : m_Cameras)
        if (c->IsMain && c->IsActiveAndEnabled() && (!best || c->Depth > best->Depth)) best = c;
    return best;
}

void RenderSystem::OnSceneStarted(World&) {
    // The last scene's shapes have left one by one; its empty cells go too.
    if (m_Still.Size() == 0) m_Still.Clear();
    m_FollowTarget = nullptr;
    m_NextFollowSearch = 0.0;
    m_FollowSnap = true;
}

RenderCamera RenderSystem::DefaultView(World& world) {
    RenderCamera view;
    view.FieldOfView = 60.0f;
    view.NearClipPlane = 0.1f;
    view.FarClipPlane = 500.0f;
    Object* target = m_FollowTarget.Get();
    if (!target && world.Time().unscaledTime >= m_NextFollowSearch) {
        target = world.FindWithTag(kFollowTag);
        m_FollowTarget = target;
        m_NextFollowSearch = world.Time().unscaledTime + kFollowSearchEvery;
        m_FollowSnap = true;
    }
    if (!target || !target->ActiveInHierarchy()) {
        // Nobody to follow: look over the scene's origin from above and behind.
        view.Position = {0, 12, -22};
        view.Rotation = Quaternion::LookRotation(Vector3{0, 1, 0} - view.Position);
        return view;
    }
    const Transform& t = target->GetTransform();
    Vector3 forward = t.Forward();
    forward.y = 0;
    forward = forward.SqrMagnitude() > 1e-6f ? forward.Normalized() : Vector3::Forward();
    Vector3 wanted = t.Position() - forward * kFollowDistance + Vector3{0, kFollowHeight, 0};
    float k = 1.0f - std::exp(-kFollowSharpness * world.Time().unscaledDeltaTime);
    m_FollowPosition = m_FollowSnap ? wanted : Vector3::LerpUnclamped(m_FollowPosition, wanted, k);
    m_FollowSnap = false;
    view.Position = m_FollowPosition;
    view.Rotation = Quaternion::LookRotation(t.Position() + Vector3{0, kFollowLookHeight, 0} - view.Position);
    return view;
}

void RenderSystem::PrepareFrame(World& world) {
    Camera* main = MainCamera();
    m_UsedDefaultView = main == nullptr;
    m_View = main ? main->View() : DefaultView(world);
    m_View.SetViewportSize(m_Width, m_Height);
    const Frustum frustum = m_View.GetFrustum();
    m_Stats = {};
    m_Stats.Renderables = static_cast<int>(m_Renderables.size());
    for (Renderable* r : m_Renderables) {
        r->m_Visible = frustum.Intersects(r->WorldBounds());
        if (r->m_Visible) ++m_Stats.Visible;
    }
}

void RenderSystem::DrawVisible(World& world, DrawList& list) {
    const RenderContext context{m_View, world.Time().deltaTime, world.Time().time};
    MergeStill();
    for (const StillShape& s : m_Shapes) s.Shape->m_Merged = s.Merged;
    if (m_Still.Size() > 0) list.DrawStatic(m_Still);
    // By index: a drawing callback (a ragdoll's bone source) may enable or disable renderers.
    for (std::size_t i = 0; i < m_Renderables.size(); ++i) {
        Renderable* r = m_Renderables[i];
        if (r->m_Visible && !r->m_Merged) r->Draw(list, context);
    }
}

void RenderSystem::BuildFrame(World& world, DrawList& list) {
    PrepareFrame(world);
    list.Begin(m_View);
    DrawVisible(world, list);
}

void RenderSystem::Run(World& world, float) {
    // Simulations run whether or not anything is drawn, so effects end on time headless too.
    const float dt = world.Time().deltaTime;
    for (std::size_t i = 0; i < m_Advancing.size(); ++i) m_Advancing[i]->Advance(dt);
    PrepareFrame(world);
    if (!m_Renderer) return;
    DrawVisible(world, m_Renderer->BeginFrame(m_View));
    m_Renderer->EndFrame();
    if (m_Ui) {
        m_Ui->NewFrame();
        if (auto* ui = world.GetSystem<UISystem>()) ui->Draw(world);
        if (Overlay) Overlay(world);
        m_Ui->Render();
    }
}

}  // namespace engine
