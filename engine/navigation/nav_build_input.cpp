/*
 * Turns quads and yawed boxes into indexed triangles appended to the shared vertex and index
 * lists.
 */
#include "engine/math/quaternion.h"
#include "engine/navigation/nav_types.h"

namespace engine {

void NavBuildInput::AddQuad(const Vector3& a, const Vector3& b, const Vector3& c, const Vector3& d) {
    // Read before the insert, so the indices point at the new corners. With 4 vertices present,
    // the triangles are 4, 5, 6 and 4, 6, 7.
    const int base = static_cast<int>(Vertices.size());
    Vertices.insert(Vertices.end(), {a, b, c, d});
    Indices.insert(Indices.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
}

void NavBuildInput::AddBoxSurfaces(const NavBox& box) {
    const Quaternion turn = Quaternion::Euler(0, box.Yaw, 0);
    const Vector3 h = box.Size * 0.5f;
    // Signs of -1 or 1 pick a corner, which is turned about the box centre and then moved into
    // place.
    auto corner = [&](float sx, float sy, float sz) { return box.Center + turn * Vector3{sx * h.x, sy * h.y, sz * h.z}; };
    // Top first, then the four sides; the underside is not added.
    AddQuad(corner(-1, 1, -1), corner(-1, 1, 1), corner(1, 1, 1), corner(1, 1, -1));
    AddQuad(corner(-1, -1, -1), corner(1, -1, -1), corner(1, 1, -1), corner(-1, 1, -1));
    AddQuad(corner(1, -1, -1), corner(1, -1, 1), corner(1, 1, 1), corner(1, 1, -1));
    AddQuad(corner(1, -1, 1), corner(-1, -1, 1), corner(-1, 1, 1), corner(1, 1, 1));
    AddQuad(corner(-1, -1, 1), corner(-1, -1, -1), corner(-1, 1, -1), corner(-1, 1, 1));
}

}  // namespace engine
