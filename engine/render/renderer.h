#pragma once
// Draws a DrawList with GL: sky gradient, lit and fogged instanced shapes, lines, blended
// shapes (blob shadows, glass) and particles. Needs a current GL context (see RenderWindow).

#include <cstddef>
#include <memory>

#include "engine/render/draw_list.h"
#include "engine/render/render_camera.h"
#include "engine/render/render_settings.h"

namespace engine {

class RenderWindow;

struct RenderStats {
    int DrawCalls = 0;
    std::size_t Instances = 0;  ///< Shapes, lines and sprites drawn
    std::size_t Culled = 0;     ///< Dropped by the frustum while the list was built
};

/// The distance [m] beyond which nothing is drawn: the camera's far plane, or nearer where the fog
/// has all but hidden the world (99.5 %); the fog is made whole there.
float DrawDistance(const RenderSettings& settings, const RenderCamera& camera);

class Renderer {
public:
    /// Builds meshes and shaders in the window's context. Throws RenderError when a shader fails.
    explicit Renderer(const RenderWindow& window);
    /// As above for a context made elsewhere; versionLine is "#version 330 core" or "#version 300 es".
    explicit Renderer(const char* versionLine);
    ~Renderer();
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    RenderSettings Settings;
    /// Draw all shapes of one mesh in one call; off draws each shape alone (for measuring only).
    bool Instancing = true;

    /// Starts a frame: empties the frame's list and culls it against camera from now on.
    DrawList& BeginFrame(const RenderCamera& camera);
    /// The frame's list.
    DrawList& List() { return m_List; }
    /// Draws the frame's list with the camera given to BeginFrame.
    void EndFrame();
    /// Draws any list into the current framebuffer, over a viewport of the camera's pixel size.
    void Submit(const DrawList& list, const RenderCamera& camera);
    const RenderStats& LastStats() const { return m_Stats; }
    /// Waits until the GPU has drawn everything submitted (for measurements).
    void Finish();

private:
    struct Gpu;
    std::unique_ptr<Gpu> m_Gpu;
    DrawList m_List;
    RenderCamera m_Camera;
    RenderStats m_Stats;
};

}  // namespace engine
