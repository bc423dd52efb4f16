/*
 * Generates the triangle meshes of the unit shapes as flat float vertices and 16-bit indices. Each
 * public function fills a local Builder and returns its MeshData; Sphere and Capsule only list
 * rows of polar angles and leave the grid to Revolve. Vertices have to be added before the
 * triangles that use them, because Triangle reads positions and normals back from the buffer to
 * settle the winding.
 */
#include "engine/render/mesh_builder.h"

#include <cmath>
#include <utility>

#include "engine/math/vector.h"

namespace engine::meshes {

namespace {

struct Builder {
    MeshData Mesh;

    std::uint16_t Vertex(const Vector3& p, const Vector3& n, float side = 0.0f) {
        // Taken before the insert, so the first vertex gets 0. Indices are 16 bits wide, so a mesh
        // has to stay within 65536 vertices.
        auto index = static_cast<std::uint16_t>(Mesh.VertexCount());
        Mesh.Vertices.insert(Mesh.Vertices.end(), {p.x, p.y, p.z, n.x, n.y, n.z, side});
        return index;
    }
    Vector3 Position(std::uint16_t i) const {
        const float* v = &Mesh.Vertices[static_cast<std::size_t>(i) * MeshData::kFloatsPerVertex];
        // Shifts a capsule half by its side, up 1 or down 1, for the winding test only. Unshifted,
        // the two equator rows would coincide and Triangle would drop the wall between them as
        // degenerate.
        return {v[0], v[1] + v[6], v[2]};
    }
    Vector3 Normal(std::uint16_t i) const {
        const float* v = &Mesh.Vertices[static_cast<std::size_t>(i) * MeshData::kFloatsPerVertex];
        return {v[3], v[4], v[5]};
    }
    // Every triangle is wound so that (b - a) x (c - a) points out along the vertex normals;
    // degenerate ones (at poles) are dropped.
    void Triangle(std::uint16_t a, std::uint16_t b, std::uint16_t c) {
        Vector3 cross = Vector3::Cross(Position(b) - Position(a), Position(c) - Position(a));
        // A small threshold instead of zero, because sin(kPi) in float is not exactly 0 and
        // corners at the lower pole only nearly coincide.
        if (cross.SqrMagnitude() < 1e-14f) return;
        if (Vector3::Dot(cross, Normal(a) + Normal(b) + Normal(c)) < 0) std::swap(b, c);
        Mesh.Indices.insert(Mesh.Indices.end(), {a, b, c});
    }
    void Quad(std::uint16_t a, std::uint16_t b, std::uint16_t c, std::uint16_t d) {
        Triangle(a, b, c);
        Triangle(a, c, d);
    }
};

// Rows of a sphere-like grid: each row is a polar angle and a capsule side.
MeshData Revolve(int segments, const std::vector<std::pair<float, float>>& rows, float radius) {
    Builder b;
    // The extra column repeats the first one after a full turn, so the last quad of a row needs no
    // wrap-around. With 4 segments the stride is 5, and r = 1, s = 3 joins vertices 8, 13, 14 and
    // 9.
    int stride = segments + 1;
    for (const auto& [phi, side] : rows) {
        for (int s = 0; s <= segments; ++s) {
            float theta = 2.0f * kPi * static_cast<float>(s) / static_cast<float>(segments);
            Vector3 n{std::sin(phi) * std::cos(theta), std::cos(phi), std::sin(phi) * std::sin(theta)};
            b.Vertex(n * radius, n, side);
        }
    }
    for (int r = 0; r + 1 < static_cast<int>(rows.size()); ++r)
        for (int s = 0; s < segments; ++s) {
            auto i0 = static_cast<std::uint16_t>(r * stride + s);
            auto i1 = static_cast<std::uint16_t>((r + 1) * stride + s);
            b.Quad(i0, i1, static_cast<std::uint16_t>(i1 + 1), static_cast<std::uint16_t>(i0 + 1));
        }
    return b.Mesh;
}

}  // namespace

MeshData Box() {
    Builder b;
    const Vector3 normals[6] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    for (const Vector3& n : normals) {
        // Two axes spanning the face.
        Vector3 u = std::abs(n.y) > 0.5f ? Vector3{1, 0, 0} : Vector3{0, 1, 0};
        // If u were parallel to n this product would be zero and the face would collapse, hence
        // the different axis for top and bottom.
        Vector3 v = Vector3::Cross(n, u);
        Vector3 c = n * 0.5f;
        std::uint16_t i0 = b.Vertex(c - u * 0.5f - v * 0.5f, n);
        std::uint16_t i1 = b.Vertex(c + u * 0.5f - v * 0.5f, n);
        std::uint16_t i2 = b.Vertex(c + u * 0.5f + v * 0.5f, n);
        std::uint16_t i3 = b.Vertex(c - u * 0.5f + v * 0.5f, n);
        b.Quad(i0, i1, i2, i3);
    }
    return b.Mesh;
}

MeshData Sphere(int segments, int rings) {
    std::vector<std::pair<float, float>> rows;
    for (int r = 0; r <= rings; ++r) rows.push_back({kPi * static_cast<float>(r) / static_cast<float>(rings), 0.0f});
    return Revolve(segments, rows, 0.5f);
}

MeshData Capsule(int segments, int ringsPerHalf) {
    std::vector<std::pair<float, float>> rows;
    for (int r = 0; r <= ringsPerHalf; ++r)
        rows.push_back({0.5f * kPi * static_cast<float>(r) / static_cast<float>(ringsPerHalf), 1.0f});
    // The equator is listed a second time with side -1. With ringsPerHalf = 2 the upper rows are
    // at 0, 45 and 90 degrees and the lower at 90, 135 and 180; the quads between the two 90
    // degree rows form the straight wall.
    for (int r = 0; r <= ringsPerHalf; ++r)
        rows.push_back({0.5f * kPi * (1.0f + static_cast<float>(r) / static_cast<float>(ringsPerHalf)), -1.0f});
    return Revolve(segments, rows, 1.0f);
}

MeshData Cylinder(int segments) {
    Builder b;
    for (int s = 0; s < segments; ++s) {
        float t0 = 2.0f * kPi * static_cast<float>(s) / static_cast<float>(segments);
        float t1 = 2.0f * kPi * static_cast<float>(s + 1) / static_cast<float>(segments);
        Vector3 n0{std::cos(t0), 0, std::sin(t0)}, n1{std::cos(t1), 0, std::sin(t1)};
        Vector3 up{0, 0.5f, 0};
        std::uint16_t a = b.Vertex(n0 * 0.5f - up, n0), c = b.Vertex(n1 * 0.5f - up, n1);
        std::uint16_t d = b.Vertex(n1 * 0.5f + up, n1), e = b.Vertex(n0 * 0.5f + up, n0);
        b.Quad(a, c, d, e);
    }
    for (float y : {0.5f, -0.5f}) {
        Vector3 n{0, y * 2, 0};
        std::uint16_t center = b.Vertex({0, y, 0}, n);
        std::uint16_t previous = 0;
        for (int s = 0; s <= segments; ++s) {
            float t = 2.0f * kPi * static_cast<float>(s) / static_cast<float>(segments);
            std::uint16_t i = b.Vertex({0.5f * std::cos(t), y, 0.5f * std::sin(t)}, n);
            // The first rim point only sets previous; the one at s = segments lies on it again and
            // closes the fan.
            if (s > 0) b.Triangle(center, previous, i);
            previous = i;
        }
    }
    return b.Mesh;
}

MeshData Plane() {
    Builder b;
    Vector3 n{0, 1, 0};
    std::uint16_t i0 = b.Vertex({-0.5f, 0, -0.5f}, n), i1 = b.Vertex({0.5f, 0, -0.5f}, n);
    std::uint16_t i2 = b.Vertex({0.5f, 0, 0.5f}, n), i3 = b.Vertex({-0.5f, 0, 0.5f}, n);
    b.Quad(i0, i1, i2, i3);
    return b.Mesh;
}

}  // namespace engine::meshes
