/*
 * Keeps shapes by key and bakes them into vertex and index arrays, one set per square cell of the
 * ground plan. Add and Remove only update the entries and mark the cell dirty; the arrays change
 * when Build runs, which calls Append for each member of a dirty cell. Build therefore has to
 * follow any change before the cells are read. The cell's version tells a reader that its arrays
 * are new, while the layout version tells it that the set of cells is.
 */
#include "engine/render/static_geometry.h"

#include <algorithm>
#include <atomic>
#include <cmath>

#include "engine/render/mesh_builder.h"

namespace engine {

namespace {

// Atomic, so geometries made on different threads still get different ids.
std::atomic<std::uint64_t> g_NextId{1};

// The unit meshes at the detail a near shape gets (merged shapes keep it at every distance).
const meshes::MeshData& UnitMesh(Shape shape) {
    // Built once, on the first call, and kept for the life of the process, so the returned
    // references stay valid.
    static const meshes::MeshData box = meshes::Box(), sphere = meshes::Sphere(20, 14),
                                  capsule = meshes::Capsule(16, 5), cylinder = meshes::Cylinder(20),
                                  plane = meshes::Plane();
    switch (shape) {
        case Shape::Sphere: return sphere;
        case Shape::Capsule: return capsule;
        case Shape::Cylinder: return cylinder;
        case Shape::Plane: return plane;
        case Shape::Box: break;
    }
    return box;
}

void Put(float* out, const Vector3& v, float w) {
    out[0] = v.x;
    out[1] = v.y;
    out[2] = v.z;
    out[3] = w;
}

std::uint32_t Unorm8(float v) { return static_cast<std::uint32_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); }
std::uint32_t Snorm8(float v) {
    // The mask stops a negative value's sign bits from spilling into the neighbouring bytes: -1
    // becomes -127, stored as 129.
    return static_cast<std::uint32_t>(std::lround(std::clamp(v, -1.0f, 1.0f) * 127.0f)) & 0xffu;
}
std::uint32_t Whole16(float v) {
    // Floor rather than truncation, so -0.5 becomes -1, stored as 65535, which matches the floor
    // the window and tile patterns apply.
    return static_cast<std::uint32_t>(static_cast<int>(std::floor(std::clamp(v, -32768.0f, 32767.0f)))) & 0xffffu;
}

}  // namespace

StaticGeometry::StaticGeometry(float cellSize) : m_CellSize(std::max(cellSize, 1.0f)), m_Id(g_NextId++) {}

std::uint32_t StaticGeometry::CellFor(const Vector3& center) {
    // Floor keeps cells the same size across zero: with 32 m cells, x = -5 falls in cell -1, not
    // 0.
    const int x = static_cast<int>(std::floor(center.x / m_CellSize));
    const int z = static_cast<int>(std::floor(center.z / m_CellSize));
    // x fills the upper half and z the lower. Without the unsigned cast a negative z would extend
    // its sign into x's half.
    const std::int64_t key = (static_cast<std::int64_t>(x) << 32) ^ static_cast<std::uint32_t>(z);
    // The stored index is the place the new cell is about to take. Cells leave only in Clear, so
    // indices held by entries stay valid even when a cell runs empty.
    auto [it, fresh] = m_CellIndex.try_emplace(key, static_cast<std::uint32_t>(m_Cells.size()));
    if (fresh) {
        Cell c;
        c.X = x;
        c.Z = z;
        c.Center = {(static_cast<float>(x) + 0.5f) * m_CellSize, 0.0f, (static_cast<float>(z) + 0.5f) * m_CellSize};
        m_Cells.push_back(std::move(c));
        ++m_LayoutVersion;
    }
    return it->second;
}

// The refusal comes before Remove, so a refused call leaves any shape already held under the key
// as it was. The cell is chosen by the shape's centre alone; a large shape may reach far beyond
// it.
bool StaticGeometry::Add(Key key, Shape shape, const Matrix4& world, const Color& color, const Surface& surface,
                         float capsuleStretch) {
    if (color.a < 0.999f || surface.Pattern == SurfacePattern::Shadow) return false;
    Remove(key);
    Entry e{shape, world, color, surface, capsuleStretch, CellFor({world.m[12], world.m[13], world.m[14]})};
    // Taken only after CellFor has run, because a new cell can move the whole vector.
    Cell& cell = m_Cells[e.CellIndex];
    cell.Members.push_back(key);
    cell.Dirty = true;
    m_Entries.emplace(key, e);
    return true;
}

// Keys advance only for shapes that were accepted, so they run without gaps: three accepted from
// 100 take 100, 101 and 102. Shapes already held under those keys are replaced.
std::size_t StaticGeometry::AddList(const DrawList& list, Key firstKey) {
    std::size_t added = 0;
    for (int k = 0; k < static_cast<int>(MeshKind::Count); ++k) {
        const auto kind = static_cast<MeshKind>(k);
        Shape shape = Shape::Box;
        switch (kind) {
            case MeshKind::Sphere:
            case MeshKind::SphereLow: shape = Shape::Sphere; break;
            case MeshKind::Capsule:
            case MeshKind::CapsuleLow: shape = Shape::Capsule; break;
            case MeshKind::Cylinder:
            case MeshKind::CylinderLow: shape = Shape::Cylinder; break;
            case MeshKind::Plane: shape = Shape::Plane; break;
            default: break;
        }
        for (const MeshInstance& i : list.Opaque(kind)) {
            Matrix4 world;
            for (int col = 0; col < 4; ++col) {
                world.At(0, col) = i.Row0[col];
                world.At(1, col) = i.Row1[col];
                world.At(2, col) = i.Row2[col];
                // Instances store three rows; the fourth of a placement matrix is 0, 0, 0, 1.
                world.At(3, col) = col == 3 ? 1.0f : 0.0f;
            }
            const Surface surface{static_cast<SurfacePattern>(static_cast<int>(i.Params[1] + 0.5f)), i.Params[2],
                                  i.Params[3]};
            if (Add(firstKey + added, shape, world, {i.Rgba[0], i.Rgba[1], i.Rgba[2], i.Rgba[3]}, surface, i.Params[0]))
                ++added;
        }
    }
    return added;
}

bool StaticGeometry::Remove(Key key) {
    auto it = m_Entries.find(key);
    if (it == m_Entries.end()) return false;
    Cell& cell = m_Cells[it->second.CellIndex];
    std::erase(cell.Members, key);
    cell.Dirty = true;
    m_Entries.erase(it);
    return true;
}

void StaticGeometry::Clear() {
    m_Entries.clear();
    m_Cells.clear();
    m_CellIndex.clear();
    // The version goes up instead of back to 0, so a copy made before the clear cannot match by
    // chance.
    ++m_LayoutVersion;
}

// Does on the CPU what kMeshVertex does per instance, then records an Item for the shape. The
// order of calls sets the order in the cell's arrays, which Build relies on for its grouping by
// pattern.
void StaticGeometry::Append(Cell& cell, Key key, const Entry& e) {
    const meshes::MeshData& mesh = UnitMesh(e.Kind);
    const Matrix4& w = e.World;
    const Vector3 c0 = w.GetColumn3(0), c1 = w.GetColumn3(1), c2 = w.GetColumn3(2);
    const Vector3 scale{c0.Magnitude(), c1.Magnitude(), c2.Magnitude()};
    const Vector3 origin{w.m[12], w.m[13], w.m[14]};
    const Vector3 inverseSquare{1.0f / std::max(scale.x * scale.x, 1e-10f), 1.0f / std::max(scale.y * scale.y, 1e-10f),
                                1.0f / std::max(scale.z * scale.z, 1e-10f)};
    const float stretch = e.Kind == Shape::Capsule ? e.Stretch : 0.0f;
    // Mesh indices count from 0 in each unit mesh, so they are shifted by the vertices already
    // present: after 24 vertices, index 3 becomes 27.
    const auto base = static_cast<std::uint32_t>(cell.Vertices.size());
    const int count = mesh.VertexCount();
    for (int i = 0; i < count; ++i) {
        const float* src = &mesh.Vertices[static_cast<std::size_t>(i) * meshes::MeshData::kFloatsPerVertex];
        // As the instanced vertex stage does: the capsule's halves pushed apart, then placed.
        const Vector3 local{src[0], src[1] + src[6] * stretch, src[2]};
        const Vector3 normal{src[3], src[4], src[5]};
        StaticVertex v;
        Put(v.Position, w.MultiplyPoint3x4(local), scale.x);
        // Inverse transpose of rotation times scale, without a matrix inverse.
        Put(v.Normal, w.MultiplyVector(Vector3::Scale(normal, inverseSquare)), scale.y);
        Put(v.Local, Vector3::Scale(local, scale), scale.z);
        // This byte order is the one kStaticVertex unpacks.
        v.Packed[0] = Unorm8(e.Tint.r) | Unorm8(e.Tint.g) << 8 | Unorm8(e.Tint.b) << 16 | Unorm8(e.Look.Emission) << 24;
        v.Packed[1] = Snorm8(normal.x) | Snorm8(normal.y) << 8 | Snorm8(normal.z) << 16 |
                      static_cast<std::uint32_t>(e.Look.Pattern) << 24;
        v.Packed[2] = Whole16(origin.x) | Whole16(origin.z) << 16;
        v.Packed[3] = Unorm8(e.Look.Gloss);
        cell.Vertices.push_back(v);
    }
    Item item;
    item.Owner = key;
    item.Center = origin;
    item.Radius = ShapeRadius(e.Kind, w, stretch);
    switch (e.Kind) {
        case Shape::Plane: item.Thickness = std::min(scale.x, scale.z); break;
        // MergeInto scales a capsule by its radius, so the doubled scale is its diameter.
        case Shape::Capsule: item.Thickness = 2.0f * std::min({scale.x, scale.y, scale.z}); break;
        default: item.Thickness = std::min({scale.x, scale.y, scale.z}); break;
    }
    if (e.Kind == Shape::Box && mesh.Indices.size() == 36) {
        // The unit box's faces in its own order: +x, -x, +y, -y, +z, -z.
        const Vector3 axes[6] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
        item.FirstFace = static_cast<std::uint32_t>(cell.FacePlanes.size());
        item.Faces = 6;
        for (const Vector3& a : axes) {
            const Vector3 n = w.MultiplyVector(Vector3::Scale(a, inverseSquare));
            // The offset makes the plane pass through the face's middle. For a 2 m box at the
            // origin the +x face gets normal 0.5 and offset -0.5, so an eye at x = 3 yields 1, in
            // front, and one at x = 0 yields -0.5, behind.
            cell.FacePlanes.push_back({n, -Vector3::Dot(n, w.MultiplyPoint3x4(a * 0.5f))});
        }
    }
    item.FirstIndex = static_cast<std::uint32_t>(cell.Indices.size());
    for (std::uint16_t index : mesh.Indices) cell.Indices.push_back(base + index);
    item.IndexCount = static_cast<std::uint32_t>(mesh.Indices.size());
    cell.Items.push_back(item);
}

void StaticGeometry::Build() {
    for (Cell& cell : m_Cells) {
        if (!cell.Dirty) continue;
        cell.Dirty = false;
        ++cell.Version;
        cell.Items.clear();
        cell.Vertices.clear();
        cell.Indices.clear();
        cell.FacePlanes.clear();
        // One pattern after another, so a cell's facades, paving and asphalt each lie together.
        std::vector<std::pair<const Entry*, Key>> order;
        order.reserve(cell.Members.size());
        // The pointers hold because m_Entries does not change during Build. at() throws if a
        // member had no entry, so Members and m_Entries must be kept in step.
        for (Key k : cell.Members) order.emplace_back(&m_Entries.at(k), k);
        // Stable, so shapes of one pattern keep their order in Members from one build to the next.
        std::stable_sort(order.begin(), order.end(), [](const auto& a, const auto& b) {
            return a.first->Look.Pattern < b.first->Look.Pattern;
        });
        for (const auto& [entry, key] : order) Append(cell, key, *entry);
        // The cell's sphere holds every shape's sphere.
        Vector3 lo{1e30f, 1e30f, 1e30f}, hi{-1e30f, -1e30f, -1e30f};
        for (const Item& i : cell.Items) {
            lo = Vector3::Min(lo, i.Center - Vector3::One() * i.Radius);
            hi = Vector3::Max(hi, i.Center + Vector3::One() * i.Radius);
        }
        // With no items lo and hi are still inside out, so an emptied cell falls back to its
        // middle and a radius of 0.
        cell.BoundsCenter = cell.Items.empty() ? cell.Center : (lo + hi) * 0.5f;
        // Half the diagonal of the box round all the spheres, which may be larger than the
        // tightest sphere but leaves none outside.
        cell.BoundsRadius = cell.Items.empty() ? 0.0f : (hi - lo).Magnitude() * 0.5f;
    }
}

}  // namespace engine
