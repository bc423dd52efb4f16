/*
 * Turns a frame's DrawList into GL calls. BeginFrame copies the camera and hands out the list to
 * fill; EndFrame passes both to Submit, which can also draw a list of the caller's. Submit clears,
 * then draws merged static shapes, opaque meshes, lines, sky, blended meshes and sprites, in that
 * order, because the later passes test against the depth the earlier ones wrote. Buffers, vertex
 * arrays and shader programs live in Renderer::Gpu from construction to destruction, so the GL
 * context must be current throughout. Per-frame data goes into stream buffers whose capacity never
 * shrinks.
 */
#include "engine/render/renderer.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/render/gl_api.h"
#include "engine/render/gl_program.h"
#include "engine/render/mesh_builder.h"
#include "engine/render/render_window.h"
#include "engine/render/shaders.h"
#include "engine/render/static_geometry.h"

namespace engine {

namespace {

struct GpuMesh {
    GLuint Vao = 0, Vbo = 0, Ebo = 0;
    GLsizei IndexCount = 0;
};

// A vertex buffer that grows to the largest frame seen and is orphaned every frame.
struct StreamBuffer {
    GLuint Id = 0;
    std::size_t Capacity = 0;

    // Leaves the buffer bound to GL_ARRAY_BUFFER, and callers count on that for the
    // glBufferSubData that follows. Old contents are lost at each call, so everything a frame puts
    // in one buffer must be reserved at once. With Capacity 1000, a request for 1200 bytes grows
    // it to 1500, one for 4000 bytes to 4000.
    void Reserve(std::size_t bytes) {
        glBindBuffer(GL_ARRAY_BUFFER, Id);
        if (bytes > Capacity) Capacity = std::max(bytes, Capacity * 3 / 2);
        // Runs even when the data already fits: fresh storage lets the driver leave the old one to
        // draws still in flight instead of waiting for them.
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(Capacity), nullptr, GL_STREAM_DRAW);
    }
};

// While a buffer is bound, GL reads the pointer argument of the attribute calls as a byte offset
// into it.
const void* Offset(std::size_t bytes) { return reinterpret_cast<const void*>(bytes); }

// Both helpers write to the program in use, so p.Use() must have run before them.
void SetVec3(GlProgram& p, const char* name, const Vector3& v) { glUniform3f(p.Uniform(name), v.x, v.y, v.z); }
void SetColor(GlProgram& p, const char* name, const Color& c, float scale = 1.0f) {
    glUniform3f(p.Uniform(name), c.r * scale, c.g * scale, c.b * scale);
}

}  // namespace

float DrawDistance(const RenderSettings& s, const RenderCamera& camera) {
    float depth = camera.FarClipPlane;
    if (s.FogDensity > 0.0f) {
        // Where the haze reaches 99.5 %: 0.6 f^2 + 0.4 f = ln 200, with f = (d - start) * density.
        const float f = (-0.4f + std::sqrt(0.16f + 2.4f * std::log(200.0f))) / 1.2f;
        // f comes to about 2.66, so a density of 0.01 and a start of 20 m give 20 + 266 = 286 m.
        // The far plane still wins when it is nearer, and a density of zero never reaches this
        // division.
        depth = std::min(depth, s.FogStart + f / s.FogDensity);
    }
    return depth;
}

// The GPU copy of one StaticGeometry: every cell's vertices in one buffer, each cell in a slot with
// some room to grow, so a changed cell is written in place; the indices of the frame's kept runs
// are gathered into one stream and drawn in one call.
struct StaticCopy {
    GLuint Vao = 0, Vertices = 0, Indices = 0;
    // Counted in bytes, unlike Base and Room, which count vertices.
    std::size_t IndexCapacity = 0;
    std::uint64_t Id = 0;
    std::uint32_t Layout = 0;
    // One entry per cell: the first vertex of its slot, the slot's size, and the cell version last
    // uploaded.
    std::vector<std::uint32_t> Base, Room, Version;
    std::vector<std::uint32_t> Gathered;

    void Create() {
        glGenVertexArrays(1, &Vao);
        glGenBuffers(1, &Vertices);
        glGenBuffers(1, &Indices);
        glBindVertexArray(Vao);
        glBindBuffer(GL_ARRAY_BUFFER, Vertices);
        const GLsizei stride = sizeof(StaticVertex);
        const std::size_t floats[] = {offsetof(StaticVertex, Position), offsetof(StaticVertex, Normal),
                                      offsetof(StaticVertex, Local)};
        for (GLuint a = 0; a < 3; ++a) {
            glEnableVertexAttribArray(a);
            glVertexAttribPointer(a, 4, GL_FLOAT, GL_FALSE, stride, Offset(floats[a]));
        }
        glEnableVertexAttribArray(3);
        glVertexAttribIPointer(3, 4, GL_UNSIGNED_INT, stride, Offset(offsetof(StaticVertex, Packed)));
        // The element buffer binding is part of the vertex array's state, so it is made while Vao
        // is bound. Draw relies on this: it binds Vao alone and then fills Indices.
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, Indices);
    }

    void Destroy() {
        glDeleteVertexArrays(1, &Vao);
        GLuint buffers[] = {Vertices, Indices};
        glDeleteBuffers(2, buffers);
    }

    // Brings the copy up to date with geometry: changed cells in place, everything again when the
    // geometry, its cells or a slot's room changed.
    void Sync(const StaticGeometry& geometry) {
        const auto& cells = geometry.Cells();
        bool relayout = geometry.Id() != Id || geometry.LayoutVersion() != Layout || Base.size() != cells.size();
        // Room is as long as Base, so Room[i] can be read only once the cell counts are known to
        // match; a mismatch has already set relayout and skips the loop.
        for (std::size_t i = 0; !relayout && i < cells.size(); ++i)
            relayout = cells[i].Vertices.size() > Room[i];
        glBindBuffer(GL_ARRAY_BUFFER, Vertices);
        // Needs Vertices bound and Base[i] set. An empty cell uploads nothing but still records
        // its version, so it is not taken as changed again next frame.
        auto write = [&](std::size_t i) {
            const auto& v = cells[i].Vertices;
            if (!v.empty())
                glBufferSubData(GL_ARRAY_BUFFER, static_cast<GLintptr>(Base[i] * sizeof(StaticVertex)),
                                static_cast<GLsizeiptr>(v.size() * sizeof(StaticVertex)), v.data());
            Version[i] = cells[i].Version;
        };
        if (relayout) {
            Id = geometry.Id();
            Layout = geometry.LayoutVersion();
            Base.assign(cells.size(), 0);
            Room.assign(cells.size(), 0);
            Version.assign(cells.size(), 0);
            std::size_t total = 0;
            for (std::size_t i = 0; i < cells.size(); ++i) {
                const std::size_t n = cells[i].Vertices.size();
                Base[i] = static_cast<std::uint32_t>(total);
                // A cell of 100 vertices gets 100 + 25 + 48 = 173 and an empty one gets 48, so
                // moderate growth does not move the other cells.
                Room[i] = static_cast<std::uint32_t>(n + n / 4 + 48);
                total += Room[i];
            }
            // Allocating discards the old contents, hence the rewrite of every cell below. At
            // least one vertex is allocated, so the size is not zero when there are no cells.
            glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(std::max<std::size_t>(total, 1) * sizeof(StaticVertex)),
                         nullptr, GL_STATIC_DRAW);
            for (std::size_t i = 0; i < cells.size(); ++i) write(i);
            return;
        }
        for (std::size_t i = 0; i < cells.size(); ++i)
            if (Version[i] != cells[i].Version) write(i);
    }

    // Gathers the kept runs and draws them; returns the number of indices drawn.
    std::size_t Draw(const DrawList& list) {
        const StaticGeometry& geometry = *list.Static();
        // Has to come first: it may move the slots, and the gathering below reads Base.
        Sync(geometry);
        const auto& cells = geometry.Cells();
        Gathered.clear();
        for (const StaticRange& r : list.StaticRanges()) {
            const std::uint32_t base = Base[r.Cell];
            const std::uint32_t* from = cells[r.Cell].Indices.data() + r.FirstIndex;
            // A cell's indices count from its own first vertex; adding base shifts them to its
            // slot, so index 5 of a cell based at 173 becomes 178.
            for (std::uint32_t i = 0; i < r.IndexCount; ++i) Gathered.push_back(from[i] + base);
        }
        // Zero tells Submit that no draw call was made, so it counts none.
        if (Gathered.empty()) return 0;
        glBindVertexArray(Vao);
        const std::size_t bytes = Gathered.size() * sizeof(std::uint32_t);
        if (bytes > IndexCapacity) IndexCapacity = std::max(bytes, IndexCapacity * 3 / 2);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(IndexCapacity), nullptr, GL_STREAM_DRAW);
        glBufferSubData(GL_ELEMENT_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(bytes), Gathered.data());
        glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(Gathered.size()), GL_UNSIGNED_INT, nullptr);
        return Gathered.size();
    }
};

struct Renderer::Gpu {
    GlProgram Sky, Mesh, Static, Line, Sprite;
    StaticCopy StaticShapes;
    GpuMesh Meshes[static_cast<int>(MeshKind::Count)];
    GLuint EmptyVao = 0, LineVao = 0, SpriteVao = 0, LineCorners = 0, SpriteCorners = 0;
    StreamBuffer Instances, Lines, Sprites;
    // Sorted and NearFirst are scratch copies, needed because the submitted list is const; as
    // members they keep their memory between frames.
    std::vector<SpriteInstance> Sorted;
    std::vector<MeshInstance> NearFirst;
    std::vector<float> SortKeys;

    explicit Gpu(const char* version)
        : Sky("sky", version, shaders::kCommon, shaders::kSkyVertex, shaders::kSkyFragment),
          Mesh("mesh", version, shaders::kCommon, shaders::kMeshVertex, shaders::kMeshFragment),
          Static("static", version, shaders::kCommon, shaders::kStaticVertex, shaders::kMeshFragment),
          Line("line", version, shaders::kCommon, shaders::kLineVertex, shaders::kLineFragment),
          Sprite("sprite", version, shaders::kCommon, shaders::kSpriteVertex, shaders::kSpriteFragment) {
        // The ids must exist before CornerVao below, which takes them by value.
        glGenBuffers(1, &Instances.Id);
        glGenBuffers(1, &Lines.Id);
        glGenBuffers(1, &Sprites.Id);
        Upload(MeshKind::Box, meshes::Box());
        Upload(MeshKind::Sphere, meshes::Sphere(20, 14));
        Upload(MeshKind::SphereLow, meshes::Sphere(10, 6));
        Upload(MeshKind::Capsule, meshes::Capsule(16, 5));
        Upload(MeshKind::CapsuleLow, meshes::Capsule(8, 2));
        Upload(MeshKind::Cylinder, meshes::Cylinder(20));
        Upload(MeshKind::CylinderLow, meshes::Cylinder(8));
        Upload(MeshKind::Plane, meshes::Plane());
        glGenVertexArrays(1, &EmptyVao);
        StaticShapes.Create();

        // Corners in triangle strip order: the first coordinate runs from 0 to 1 and the second
        // from -1 to 1. The sprite corners below run from -1 to 1 in both.
        const float lineCorners[] = {0, -1, 1, -1, 0, 1, 1, 1};
        LineVao = CornerVao(LineCorners, lineCorners, Lines.Id, 3);
        const float spriteCorners[] = {-1, -1, 1, -1, -1, 1, 1, 1};
        SpriteVao = CornerVao(SpriteCorners, spriteCorners, Sprites.Id, 3);
        glBindVertexArray(0);
    }

    // The context that owns these objects must still be current, so a Renderer has to be destroyed
    // before its context.
    ~Gpu() {
        for (GpuMesh& m : Meshes) {
            glDeleteVertexArrays(1, &m.Vao);
            glDeleteBuffers(1, &m.Vbo);
            glDeleteBuffers(1, &m.Ebo);
        }
        StaticShapes.Destroy();
        GLuint vaos[] = {EmptyVao, LineVao, SpriteVao};
        glDeleteVertexArrays(3, vaos);
        GLuint buffers[] = {LineCorners, SpriteCorners, Instances.Id, Lines.Id, Sprites.Id};
        glDeleteBuffers(5, buffers);
    }

    // Call once per kind: a second call would overwrite the ids without deleting the old objects.
    // Indices are 16-bit, matching GL_UNSIGNED_SHORT in Submit, so a mesh can address at most
    // 65536 vertices.
    void Upload(MeshKind kind, const meshes::MeshData& data) {
        GpuMesh& m = Meshes[static_cast<int>(kind)];
        glGenVertexArrays(1, &m.Vao);
        glGenBuffers(1, &m.Vbo);
        glGenBuffers(1, &m.Ebo);
        glBindVertexArray(m.Vao);
        glBindBuffer(GL_ARRAY_BUFFER, m.Vbo);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(data.Vertices.size() * sizeof(float)),
                     data.Vertices.data(), GL_STATIC_DRAW);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m.Ebo);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(data.Indices.size() * sizeof(std::uint16_t)),
                     data.Indices.data(), GL_STATIC_DRAW);
        const GLsizei stride = meshes::MeshData::kFloatsPerVertex * sizeof(float);
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, Offset(0));
        glEnableVertexAttribArray(1);
        glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, stride, Offset(3 * sizeof(float)));
        glEnableVertexAttribArray(2);
        glVertexAttribPointer(2, 1, GL_FLOAT, GL_FALSE, stride, Offset(6 * sizeof(float)));
        // These five advance once per instance instead of once per vertex. They get no pointer
        // here; drawMeshes sets it before each draw, as the offset into Instances changes from
        // frame to frame.
        for (GLuint a = 3; a <= 7; ++a) {
            glEnableVertexAttribArray(a);
            glVertexAttribDivisor(a, 1);
        }
        m.IndexCount = static_cast<GLsizei>(data.Indices.size());
    }

    // A VAO drawing a four-corner strip per instance, with instanceAttributes vec4s per instance.
    static GLuint CornerVao(GLuint& cornerBuffer, const float* corners, GLuint instanceBuffer, int instanceAttributes) {
        GLuint vao = 0;
        glGenVertexArrays(1, &vao);
        glBindVertexArray(vao);
        glGenBuffers(1, &cornerBuffer);
        glBindBuffer(GL_ARRAY_BUFFER, cornerBuffer);
        glBufferData(GL_ARRAY_BUFFER, 8 * sizeof(float), corners, GL_STATIC_DRAW);
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, Offset(0));
        glBindBuffer(GL_ARRAY_BUFFER, instanceBuffer);
        // Only the enables and divisors are fixed here. The pointers are set at draw time, by
        // PointCorners or by the glow branch of Submit.
        for (int a = 1; a <= instanceAttributes; ++a) {
            glEnableVertexAttribArray(static_cast<GLuint>(a));
            glVertexAttribDivisor(static_cast<GLuint>(a), 1);
        }
        return vao;
    }

    // Writes into whichever vertex array is bound, so bind LineVao or SpriteVao first. Attribute a
    // reads the vec4 at byte (a - 1) * 16 of each instance: 0, 16 and 32 for the three in use.
    // Reading starts at the front of the buffer.
    static void PointCorners(GLuint instanceBuffer, int instanceAttributes, std::size_t stride) {
        glBindBuffer(GL_ARRAY_BUFFER, instanceBuffer);
        for (int a = 1; a <= instanceAttributes; ++a)
            glVertexAttribPointer(static_cast<GLuint>(a), 4, GL_FLOAT, GL_FALSE, static_cast<GLsizei>(stride),
                                  Offset(static_cast<std::size_t>(a - 1) * 4 * sizeof(float)));
    }

    // Selects the program and sets the uniforms shared by the passes. Uniform values stay with
    // their program, so each program needs this once per Submit, and again only if the settings or
    // camera change.
    void Common(GlProgram& p, const RenderSettings& s, const RenderCamera& camera, const Matrix4& viewProjection) {
        p.Use();
        glUniformMatrix4fv(p.Uniform("uViewProjection"), 1, GL_FALSE, viewProjection.m);
        SetVec3(p, "uCameraPos", camera.Position);
        SetVec3(p, "uSunDir", s.SunDirection.Normalized());
        SetColor(p, "uSunColor", s.SunColor, s.SunIntensity);
        SetColor(p, "uSkyAmbient", s.SkyAmbient);
        SetColor(p, "uGroundAmbient", s.GroundAmbient);
        SetColor(p, "uSkyZenith", s.SkyZenith);
        SetColor(p, "uSkyHorizon", s.SkyHorizon);
        SetColor(p, "uGroundHorizon", s.GroundHorizon);
        // The third value is the limit BeginFrame gave the list for culling. The two agree only
        // while the fog settings and far plane stay unchanged between BeginFrame and EndFrame.
        glUniform3f(p.Uniform("uFog"), s.FogDensity, s.FogStart, DrawDistance(s, camera));
        glUniform1f(p.Uniform("uExposure"), s.Exposure);
    }
};

Renderer::Renderer(const RenderWindow& window) : Renderer(window.GlslVersionLine()) {}

Renderer::Renderer(const char* versionLine) : m_Gpu(std::make_unique<Gpu>(versionLine)) {}

// Defined here because unique_ptr can delete Gpu only where the struct is complete.
Renderer::~Renderer() = default;

DrawList& Renderer::BeginFrame(const RenderCamera& camera) {
    // A copy, so later changes to the caller's camera do not separate the view drawn from the view
    // the list was culled against.
    m_Camera = camera;
    m_List.Begin(camera);
    m_List.SetDrawDistance(DrawDistance(Settings, camera));
    return m_List;
}

void Renderer::EndFrame() { Submit(m_List, m_Camera); }

void Renderer::Finish() { glFinish(); }

void Renderer::Submit(const DrawList& list, const RenderCamera& camera) {
    Gpu& gpu = *m_Gpu;
    m_Stats = {};
    m_Stats.Culled = list.Culled();
    const Matrix4 viewProjection = camera.ViewProjectionMatrix();
    // Tangent of half the vertical field of view, which is half the view's height at distance 1:
    // about 0.577 for 60 degrees.
    const float tanY = std::tan(camera.FieldOfView * kDeg2Rad * 0.5f);

    glViewport(0, 0, camera.PixelWidth(), camera.PixelHeight());
    // glClear obeys the scissor test and the write masks, so state left by other GL code is reset
    // before it; otherwise parts of the buffers would keep their old contents.
    glDisable(GL_SCISSOR_TEST);
    glDepthMask(GL_TRUE);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glClearColor(Settings.SkyHorizon.r, Settings.SkyHorizon.g, Settings.SkyHorizon.b, 1.0f);
    glClearDepthf(1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

    glDisable(GL_BLEND);

    // Every shape instance of the frame goes into one buffer, opaque kinds first.
    constexpr int kinds = static_cast<int>(MeshKind::Count);
    std::size_t total = 0;
    for (int k = 0; k < kinds; ++k)
        total += list.Opaque(static_cast<MeshKind>(k)).size() + list.Blended(static_cast<MeshKind>(k)).size();
    // Offsets count instances, not bytes. They are filled only when total is above zero, and both
    // drawMeshes calls sit behind the same test. If the first three kinds hold 3, 0 and 2 opaque
    // shapes, their offsets are 0, 3 and 3.
    std::size_t opaqueOffset[kinds], blendedOffset[kinds];
    if (total > 0) {
        gpu.Instances.Reserve(total * sizeof(MeshInstance));
        std::size_t at = 0;
        // Appends v at the running position and returns where it started. It writes to the buffer
        // that Reserve left bound, so nothing else may be bound to GL_ARRAY_BUFFER in between.
        auto put = [&](const std::vector<MeshInstance>& v) {
            std::size_t start = at;
            if (!v.empty())
                glBufferSubData(GL_ARRAY_BUFFER, static_cast<GLintptr>(at * sizeof(MeshInstance)),
                                static_cast<GLsizeiptr>(v.size() * sizeof(MeshInstance)), v.data());
            at += v.size();
            return start;
        };
        // Opaque shapes nearest first, so the depth test throws away what they hide before shading it.
        const Vector3 eye = camera.Position;
        // The fourth element of each row is the instance's translation. Squared distance sorts the
        // same as distance and saves the root.
        auto far = [&](const MeshInstance& i) {
            return Vector3{i.Row0[3] - eye.x, i.Row1[3] - eye.y, i.Row2[3] - eye.z}.SqrMagnitude();
        };
        for (int k = 0; k < kinds; ++k) {
            const auto& v = list.Opaque(static_cast<MeshKind>(k));
            gpu.NearFirst.assign(v.begin(), v.end());
            std::sort(gpu.NearFirst.begin(), gpu.NearFirst.end(),
                      [&](const MeshInstance& a, const MeshInstance& b) { return far(a) < far(b); });
            opaqueOffset[k] = put(gpu.NearFirst);
        }
        // Blended shapes keep the order they have in the list.
        for (int k = 0; k < kinds; ++k) blendedOffset[k] = put(list.Blended(static_cast<MeshKind>(k)));
    }
    auto drawMeshes = [&](bool blended) {
        for (int k = 0; k < kinds; ++k) {
            const auto& v = blended ? list.Blended(static_cast<MeshKind>(k)) : list.Opaque(static_cast<MeshKind>(k));
            if (v.empty()) continue;
            const GpuMesh& mesh = gpu.Meshes[k];
            glBindVertexArray(mesh.Vao);
            glBindBuffer(GL_ARRAY_BUFFER, gpu.Instances.Id);
            std::size_t base = (blended ? blendedOffset[k] : opaqueOffset[k]) * sizeof(MeshInstance);
            // Points attributes 3 to 7 at the instance starting at byte at, one vec4 every 16
            // bytes. Moving the pointers selects the first instance, since core GL 3.3 and ES 3.0
            // have no draw call that takes one. The mesh's vertex array and the Instances buffer
            // must both be bound.
            auto point = [&](std::size_t at) {
                for (GLuint a = 0; a < 5; ++a)
                    glVertexAttribPointer(3 + a, 4, GL_FLOAT, GL_FALSE, sizeof(MeshInstance),
                                          Offset(at + a * 4 * sizeof(float)));
            };
            if (Instancing) {
                point(base);
                glDrawElementsInstanced(GL_TRIANGLES, mesh.IndexCount, GL_UNSIGNED_SHORT, nullptr,
                                        static_cast<GLsizei>(v.size()));
                ++m_Stats.DrawCalls;
            } else {
                // Repoints for each shape and draws a single instance, so 50 shapes cost 50 draw
                // calls here and one above.
                for (std::size_t i = 0; i < v.size(); ++i) {
                    point(base + i * sizeof(MeshInstance));
                    glDrawElementsInstanced(GL_TRIANGLES, mesh.IndexCount, GL_UNSIGNED_SHORT, nullptr, 1);
                }
                m_Stats.DrawCalls += static_cast<int>(v.size());
            }
            m_Stats.Instances += v.size();
        }
    };

    glEnable(GL_DEPTH_TEST);
    // Equality has to pass, because the sky lies on the far plane and the depth buffer was cleared
    // to that same 1.0.
    glDepthFunc(GL_LEQUAL);
    // Meshes are wound so that the standard cross product points outwards; in a left-handed
    // world that shows on screen as clockwise.
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    glFrontFace(GL_CW);
    // When no run is kept, the GPU copy is not synced either; the recorded cell versions let a
    // later frame catch up.
    if (list.Static() && !list.StaticRanges().empty()) {
        // The merged static shapes first: near cells of big buildings hide most of what follows.
        gpu.Common(gpu.Static, Settings, camera, viewProjection);
        if (gpu.StaticShapes.Draw(list) > 0) ++m_Stats.DrawCalls;
        m_Stats.Instances += list.StaticShapes();
    }
    if (total > 0) {
        // Also needed when only blended shapes exist, since the blended pass further down reuses
        // these uniforms.
        gpu.Common(gpu.Mesh, Settings, camera, viewProjection);
        drawMeshes(false);
    }

    const auto& lines = list.Lines();
    if (!lines.empty()) {
        // Strips are drawn whichever way they wind on screen.
        glDisable(GL_CULL_FACE);
        gpu.Common(gpu.Line, Settings, camera, viewProjection);
        // World size of one pixel at distance 1: with 60 degrees and 1080 rows, 2 * 0.577 / 1080
        // is about 0.00107 m.
        glUniform1f(gpu.Line.Uniform("uMetresPerPixel"), 2.0f * tanY / static_cast<float>(camera.PixelHeight()));
        // Bound before PointCorners, which would otherwise change the pointers of another vertex
        // array.
        glBindVertexArray(gpu.LineVao);
        gpu.Lines.Reserve(lines.size() * sizeof(LineInstance));
        glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(lines.size() * sizeof(LineInstance)), lines.data());
        Gpu::PointCorners(gpu.Lines.Id, 3, sizeof(LineInstance));
        glDrawArraysInstanced(GL_TRIANGLE_STRIP, 0, 4, static_cast<GLsizei>(lines.size()));
        ++m_Stats.DrawCalls;
        m_Stats.Instances += lines.size();
        glEnable(GL_CULL_FACE);
    }

    // Sky: one screen-covering triangle on the far plane, after the opaque shapes so the depth test
    // leaves it only the pixels they did not cover (most of a street view).
    glDepthMask(GL_FALSE);
    glDisable(GL_CULL_FACE);
    gpu.Common(gpu.Sky, Settings, camera, viewProjection);
    SetVec3(gpu.Sky, "uViewForward", camera.Forward());
    // Right and up are scaled to half the view's width and height at distance 1. For 60 degrees
    // and 16:9 that is 1.026 and 0.577.
    SetVec3(gpu.Sky, "uViewRight", camera.Right() * (tanY * camera.Aspect()));
    SetVec3(gpu.Sky, "uViewUp", camera.Up() * tanY);
    // The triangle uses no vertex attributes, but the core profile still requires a bound vertex
    // array.
    glBindVertexArray(gpu.EmptyVao);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    ++m_Stats.DrawCalls;
    glEnable(GL_CULL_FACE);

    glEnable(GL_BLEND);
    glDepthMask(GL_FALSE);
    if (total > 0) {
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        glEnable(GL_POLYGON_OFFSET_FILL);
        // Pulls blended shapes slightly towards the viewer in depth, so one lying flat on a
        // surface, such as a blob shadow, does not flicker against it.
        glPolygonOffset(-1.0f, -2.0f);
        // Use alone is enough, as the opaque pass has already set this program's uniforms for the
        // same camera.
        gpu.Mesh.Use();
        drawMeshes(true);
        glDisable(GL_POLYGON_OFFSET_FILL);
    }

    const auto& soft = list.SoftSprites();
    const auto& glow = list.GlowSprites();
    if (!soft.empty() || !glow.empty()) {
        glDisable(GL_CULL_FACE);
        gpu.Common(gpu.Sprite, Settings, camera, viewProjection);
        SetVec3(gpu.Sprite, "uViewRightUnit", camera.Right());
        SetVec3(gpu.Sprite, "uViewUpUnit", camera.Up());
        glBindVertexArray(gpu.SpriteVao);
        // Puffs blend over each other, so the farthest go first.
        gpu.Sorted.assign(soft.begin(), soft.end());
        Vector3 forward = camera.Forward();
        // Orders by depth along the view direction. The camera position can be left out because it
        // would shift both sides by the same amount.
        std::sort(gpu.Sorted.begin(), gpu.Sorted.end(), [&](const SpriteInstance& a, const SpriteInstance& b) {
            return Vector3::Dot(Vector3{a.Center[0], a.Center[1], a.Center[2]}, forward) >
                   Vector3::Dot(Vector3{b.Center[0], b.Center[1], b.Center[2]}, forward);
        });
        std::size_t count = soft.size() + glow.size();
        // One reservation serves both groups, soft first and glow behind it; a second Reserve
        // would throw away the soft sprites.
        gpu.Sprites.Reserve(count * sizeof(SpriteInstance));
        if (!soft.empty())
            glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(soft.size() * sizeof(SpriteInstance)),
                            gpu.Sorted.data());
        if (!glow.empty())
            glBufferSubData(GL_ARRAY_BUFFER, static_cast<GLintptr>(soft.size() * sizeof(SpriteInstance)),
                            static_cast<GLsizeiptr>(glow.size() * sizeof(SpriteInstance)), glow.data());
        if (!soft.empty()) {
            // Premultiplied blending: the source colour is added as it is, and only the background
            // is scaled by the remaining alpha.
            glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
            Gpu::PointCorners(gpu.Sprites.Id, 3, sizeof(SpriteInstance));
            glDrawArraysInstanced(GL_TRIANGLE_STRIP, 0, 4, static_cast<GLsizei>(soft.size()));
            ++m_Stats.DrawCalls;
        }
        if (!glow.empty()) {
            // Purely additive, so the result does not depend on order and the glow sprites are not
            // sorted.
            glBlendFunc(GL_ONE, GL_ONE);
            glBindBuffer(GL_ARRAY_BUFFER, gpu.Sprites.Id);
            // Glow instances start after the soft ones: with 10 soft sprites, at byte 10 *
            // sizeof(SpriteInstance). PointCorners takes no start offset, so the pointers are set
            // here.
            std::size_t base = soft.size() * sizeof(SpriteInstance);
            for (GLuint a = 1; a <= 3; ++a)
                glVertexAttribPointer(a, 4, GL_FLOAT, GL_FALSE, sizeof(SpriteInstance),
                                      Offset(base + (a - 1) * 4 * sizeof(float)));
            glDrawArraysInstanced(GL_TRIANGLE_STRIP, 0, 4, static_cast<GLsizei>(glow.size()));
            ++m_Stats.DrawCalls;
        }
        m_Stats.Instances += count;
    }

    // Hands back plain state for whatever draws next; with the depth mask left off, a later
    // glClear could not clear depth. The depth test itself stays enabled.
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
    glDisable(GL_CULL_FACE);
    glBindVertexArray(0);
    glUseProgram(0);
}

}  // namespace engine
