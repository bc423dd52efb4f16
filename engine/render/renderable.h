#pragma once
// The common base of the components the render system draws (shapes, figures, cars, lines,
// particle effects): each knows its world bounds, draws itself into the frame's list and
// remembers whether the main camera could see it in the last frame.

#include "engine/core/object.h"
#include "engine/render/bounds.h"

namespace engine {

class DrawList;
class RenderCamera;

/// What a component is given when it draws.
struct RenderContext {
    const RenderCamera& Camera;
    float DeltaTime = 0.0f;  ///< Scaled time since the previous frame [s]
    double Time = 0.0;       ///< Scaled time since the world started [s]
};

class Renderable : public Component {
public:
    /// True when it was inside the main camera's view in the last frame (computed headless too).
    bool IsVisible() const { return m_Visible; }

    /// Registers with the world's render system; subclasses that override these must call them.
    void OnEnable() override;
    void OnDisable() override;

    /// Box holding everything it draws this frame, in world space.
    virtual Bounds WorldBounds() const = 0;
    /// Adds its shapes to the frame; called only when IsVisible.
    virtual void Draw(DrawList& list, const RenderContext& context) = 0;
    /// Every frame, seen or not, for those that simulate (see m_Advances) [s of scaled time].
    virtual void Advance(float /*deltaTime*/) {}

protected:
    /// Set by simulating subclasses (particles) in their constructor so Advance is called.
    bool m_Advances = false;

private:
    friend class RenderSystem;
    bool m_Visible = false;
    bool m_Merged = false;  ///< Drawn from the render system's merged static buffers
    int m_SystemIndex = -1;
};

}  // namespace engine
