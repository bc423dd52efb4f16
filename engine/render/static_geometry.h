#pragma once
// Shapes that never move (buildings, ground, kerbs, covers), merged once into vertex and index
// arrays per cell of the ground plan, so a frame draws all of them from standing buffers in one
// call instead of placing every shape again. Inside a cell the shapes are grouped by surface
// pattern. CPU only: the Renderer keeps the GPU copy and uploads only cells that changed; the
// DrawList picks, every frame, which cells and shapes the camera sees.

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "engine/render/draw_list.h"
#include "engine/render/frustum.h"

namespace engine {

/// One merged vertex: what the mesh shader's vertex stage would work out from a shape's placement,
/// worked out once and packed into four attributes (the software rasteriser pays per attribute).
struct StaticVertex {
    float Position[4];  ///< World [m]; w: the shape's size along its own x [m]
    float Normal[4];    ///< World, not normalised; w: size along y
    float Local[4];     ///< In the shape's own axes, in metres (what the surface patterns read); w: size along z
    /// Colour (rgb, 8 bits each) and emission (top 8 bits); unit mesh normal (signed 8 bits each) and
    /// pattern (top 8 bits); the shape centre's whole metres on x and z (16 bits each); gloss (8 bits).
    std::uint32_t Packed[4];
};

class StaticGeometry {
public:
    using Key = std::uint64_t;

    /// cellSize [m]: the side of the ground plan's square cells.
    explicit StaticGeometry(float cellSize = 32.0f);

    /// Adds the shape under key, or moves it there when the key is already held. Shapes seen
    /// through (alpha under 1, shadows) are refused and return false: they must be drawn far to near.
    bool Add(Key key, Shape shape, const Matrix4& world, const Color& color, const Surface& surface = {},
             float capsuleStretch = 0.0f);
    /// Adds every opaque shape a list holds (a list filled with no camera holds all it was given),
    /// under keys firstKey, firstKey + 1...; returns how many.
    std::size_t AddList(const DrawList& list, Key firstKey);
    /// Takes the shape out; false when the key is not held.
    bool Remove(Key key);
    bool Contains(Key key) const { return m_Entries.count(key) != 0; }
    std::size_t Size() const { return m_Entries.size(); }
    void Clear();

    /// One shape inside its cell's arrays.
    struct Item {
        Key Owner = 0;
        Vector3 Center;
        float Radius = 0.0f;  ///< Bounding sphere [m], as the frame's culling measures shapes
        float Thickness = 0.0f;  ///< Its thinnest side [m] (a plane's narrower side): far details go when under a pixel
        std::uint32_t FirstIndex = 0, IndexCount = 0;
        /// A box's six faces (six indices each, in order) have planes from FirstFace in its cell's
        /// FacePlanes, so a frame can leave out the faces turned away from the camera; 0 for other shapes.
        std::uint32_t FirstFace = 0, Faces = 0;
    };
    struct Cell {
        int X = 0, Z = 0;
        Vector3 Center;       ///< Middle of the cell on the ground [m]: its place in near-first order
        Vector3 BoundsCenter; ///< Sphere round every shape of the cell
        float BoundsRadius = 0.0f;
        std::vector<Key> Members;
        std::vector<Item> Items;  ///< Grouped by pattern, after Build
        std::vector<StaticVertex> Vertices;
        std::vector<std::uint32_t> Indices;  ///< Into this cell's Vertices
        /// Face planes: outward normal (not normalised) and offset; the camera sees a face when
        /// Dot(normal, eye) + offset > 0.
        std::vector<Plane> FacePlanes;
        std::uint32_t Version = 0;  ///< Grows whenever the arrays are built again
        bool Dirty = true;
    };

    /// Builds the arrays of every cell whose shapes changed since the last Build.
    void Build();
    const std::vector<Cell>& Cells() const { return m_Cells; }
    /// Different for every geometry made in the process, so a GPU copy knows whose it holds.
    std::uint64_t Id() const { return m_Id; }
    /// Grows when a cell is added (the GPU copy must be laid out again).
    std::uint32_t LayoutVersion() const { return m_LayoutVersion; }

private:
    struct Entry {
        Shape Kind = Shape::Box;
        Matrix4 World;
        Color Tint;
        Surface Look;
        float Stretch = 0.0f;
        std::uint32_t CellIndex = 0;
    };
    std::uint32_t CellFor(const Vector3& center);
    void Append(Cell& cell, Key key, const Entry& e);

    float m_CellSize;
    std::uint64_t m_Id;
    std::uint32_t m_LayoutVersion = 0;
    std::unordered_map<Key, Entry> m_Entries;
    std::vector<Cell> m_Cells;
    std::unordered_map<std::int64_t, std::uint32_t> m_CellIndex;
};

}  // namespace engine
