#pragma once
// Vertex data of the renderer's unit shapes (private to engine/render). A vertex is
// position (3), normal (3) and capsule side (1: +1 upper half, -1 lower half, 0 otherwise).

#include <cstdint>
#include <vector>

namespace engine::meshes {

struct MeshData {
    static constexpr int kFloatsPerVertex = 7;
    std::vector<float> Vertices;
    std::vector<std::uint16_t> Indices;

    int VertexCount() const { return static_cast<int>(Vertices.size()) / kFloatsPerVertex; }
};

/// Cube from -0.5 to 0.5.
MeshData Box();
/// Sphere of diameter 1.
MeshData Sphere(int segments, int rings);
/// Sphere of radius 1 split at the equator; the halves move apart by the capsule stretch.
MeshData Capsule(int segments, int ringsPerHalf);
/// Closed cylinder of diameter 1 and height 1 along y.
MeshData Cylinder(int segments);
/// 1x1 square in xz facing +y.
MeshData Plane();

}  // namespace engine::meshes
