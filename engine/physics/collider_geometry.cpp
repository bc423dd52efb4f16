/*
 * Turns a collider's described shape and its object's pose into world-space bounds, nearest points
 * and triangles. ScaleShape comes first: it folds the object's scale into the sizes, and the other
 * functions take its result and apply only rotation and position. Meshes are the exception, their
 * vertices being scaled each time they are read. No state is kept between calls, and triangles are
 * appended to the caller's arrays, so several shapes can share one pair.
 */
#include "engine/physics/collider_geometry.h"

#include <algorithm>
#include <cmath>

namespace engine::detail {

namespace {

// Thinner shapes than this make the physics library misbehave (a plane of zero thickness is common).
constexpr float kMinExtent = 1e-3f;
// Points per ring, so 45 degrees apart. A round solid gets 34 vertices: four rings of 8 and two
// single poles.
constexpr int kSegments = 8;

Vector3 Abs(const Vector3& v) { return {std::abs(v.x), std::abs(v.y), std::abs(v.z)}; }

int AxisIndex(Axis a) { return a == Axis::X ? 0 : (a == Axis::Y ? 1 : 2); }

Vector3 Unit(int axis) {
    Vector3 v;
    v[axis] = 1.0f;
    return v;
}

// End points of a capsule's inner segment, in world space.
void CapsuleSegment(const ScaledShape& s, const Vector3& position, const Quaternion& rotation, Vector3& a, Vector3& b) {
    // Half the length between the cap centres: height 2 and radius 0.5 give 0.5. A height below
    // twice the radius gives 0, so both ends meet at the centre and the capsule acts as a sphere.
    const float half = std::max(0.0f, s.Height * 0.5f - s.Radius);
    const Vector3 axis = rotation * Unit(AxisIndex(s.CapsuleAxis));
    const Vector3 c = position + rotation * s.Center;
    a = c + axis * half;
    b = c - axis * half;
}

Vector3 ClosestOnSegment(const Vector3& a, const Vector3& b, const Vector3& p) {
    const Vector3 ab = b - a;
    const float len2 = ab.SqrMagnitude();
    // Ends less than a millionth apart count as one point, which also keeps the division below
    // from dividing by zero.
    if (len2 < 1e-12f) return a;
    const float t = std::clamp(Vector3::Dot(p - a, ab) / len2, 0.0f, 1.0f);
    return a + ab * t;
}

Vector3 OutOfSphere(const Vector3& centre, float radius, const Vector3& p) {
    const Vector3 d = p - centre;
    const float m = d.Magnitude();
    // Points inside come back unchanged. This also catches p at the centre itself, where the
    // division below would have a zero length.
    if (m <= radius) return p;
    return centre + d * (radius / m);
}

// Adds a triangle of a convex solid, turned so its normal points away from the solid's centre.
void AddOutward(std::vector<int>& indices, const std::vector<Vector3>& vertices, const Vector3& centre, int a, int b,
                int c) {
    const Vector3& va = vertices[static_cast<size_t>(a)];
    const Vector3& vb = vertices[static_cast<size_t>(b)];
    const Vector3& vc = vertices[static_cast<size_t>(c)];
    const Vector3 n = Vector3::Cross(vb - va, vc - va);
    if (n.SqrMagnitude() < 1e-16f) return;  // a pole's degenerate corner
    const Vector3 outward = (va + vb + vc) / 3.0f - centre;
    // The solid is convex and the centre lies inside it, so an outward normal agrees with the
    // direction from the centre to the triangle. Swapping two corners reverses the normal, which
    // lets callers pass corners in either winding.
    if (Vector3::Dot(n, outward) < 0) std::swap(b, c);
    indices.insert(indices.end(), {a, b, c});
}

// Rings of points around a local axis (a sphere stretched by `stretch` along it), poles included.
void AppendRound(const Vector3& centre, const Quaternion& rotation, int axis, float radius, float stretch,
                 std::vector<Vector3>& vertices, std::vector<int>& indices) {
    const Vector3 up = rotation * Unit(axis);
    const Vector3 side1 = rotation * Unit((axis + 1) % 3);
    const Vector3 side2 = rotation * Unit((axis + 2) % 3);
    // The array may already hold other shapes. Ring starts are stored relative to this base, and
    // the lambda below adds it back.
    const int base = static_cast<int>(vertices.size());
    // Latitudes from the top pole down; the equator appears twice, once per cap, around the cylinder.
    const float lat[] = {0.0f, kPi * 0.25f, kPi * 0.5f, kPi * 0.5f, kPi * 0.75f, kPi};
    // Moves the upper three rings up and the lower three down. With radius 0.5 and stretch 0.5 the
    // rings lie at 1.0, 0.85, 0.5, -0.5, -0.85 and -1.0 along the axis.
    const float offset[] = {stretch, stretch, stretch, -stretch, -stretch, -stretch};
    const int rings = 6;
    std::vector<int> first(rings);
    for (int r = 0; r < rings; ++r) {
        first[static_cast<size_t>(r)] = static_cast<int>(vertices.size()) - base;
        const float y = std::cos(lat[r]) * radius + offset[r];
        const float w = std::sin(lat[r]) * radius;
        const bool pole = r == 0 || r == rings - 1;
        for (int k = 0; k < (pole ? 1 : kSegments); ++k) {
            const float a = 2.0f * kPi * static_cast<float>(k) / kSegments;
            vertices.push_back(centre + up * y + side1 * (std::cos(a) * w) + side2 * (std::sin(a) * w));
        }
    }
    // Index of a ring's k-th point. The modulo joins point 8 back to point 0 to close the ring,
    // while a pole gives its single vertex for every k, so one of the two triangles per step there
    // is degenerate and AddOutward drops it.
    auto at = [&](int ring, int k) {
        const bool pole = ring == 0 || ring == rings - 1;
        return base + first[static_cast<size_t>(ring)] + (pole ? 0 : (k % kSegments));
    };
    for (int r = 0; r + 1 < rings; ++r) {
        if (stretch == 0.0f && r == 2) continue;  // a sphere's doubled equator makes no band
        for (int k = 0; k < kSegments; ++k) {
            AddOutward(indices, vertices, centre, at(r, k), at(r + 1, k), at(r + 1, k + 1));
            AddOutward(indices, vertices, centre, at(r, k), at(r + 1, k + 1), at(r, k + 1));
        }
    }
}

}  // namespace

// Values other than 0 and 2 fall back to Y.
Axis CapsuleAxisOf(int direction) { return direction == 0 ? Axis::X : (direction == 2 ? Axis::Z : Axis::Y); }

ScaledShape ScaleShape(const ColliderShape& shape, const Vector3& lossyScale) {
    ScaledShape s;
    const Vector3 a = Abs(lossyScale);
    s.Type = shape.Type;
    // The centre keeps the sign of the scale while the sizes use its absolute value. A scale of -2
    // on x moves a centre at x = 1 to -2, yet a box of width 1 becomes 2 wide.
    s.Center = Vector3::Scale(shape.Center, lossyScale);
    s.Scale = lossyScale;
    s.Mesh = shape.Mesh;
    switch (shape.Type) {
        case ShapeType::Box: s.Size = Vector3::Max(Abs(Vector3::Scale(shape.Size, a)), Vector3::One() * kMinExtent); break;
        case ShapeType::Sphere: s.Radius = std::max(std::abs(shape.Radius) * std::max({a.x, a.y, a.z}), kMinExtent); break;
        case ShapeType::Capsule: {
            s.CapsuleAxis = CapsuleAxisOf(shape.Direction);
            const int k = AxisIndex(s.CapsuleAxis);
            // Height has no minimum here because its users clamp the half length at 0. With the
            // axis on y and scale (2, 3, 1), height 2 becomes 6, and radius 0.5 becomes 1 from the
            // larger cross scale, 2.
            s.Height = std::abs(shape.Height) * a[k];
            s.Radius = std::max(std::abs(shape.Radius) * std::max(a[(k + 1) % 3], a[(k + 2) % 3]), kMinExtent);
            break;
        }
        case ShapeType::Mesh: break;
    }
    return s;
}

void ShapeBounds(const ScaledShape& s, const Vector3& position, const Quaternion& rotation, Vector3& min, Vector3& max) {
    // Starts inside out, so the first point grown sets both corners.
    min = Vector3::One() * INFINITY;
    max = Vector3::One() * -INFINITY;
    auto grow = [&](const Vector3& p, float r) {
        min = Vector3::Min(min, p - Vector3::One() * r);
        max = Vector3::Max(max, p + Vector3::One() * r);
    };
    switch (s.Type) {
        case ShapeType::Box: {
            const Vector3 h = s.Size * 0.5f;
            // The three low bits of i choose the signs: 5 is binary 101, giving +x, -y, +z.
            for (int i = 0; i < 8; ++i) {
                const Vector3 corner{(i & 1) ? h.x : -h.x, (i & 2) ? h.y : -h.y, (i & 4) ? h.z : -h.z};
                grow(position + rotation * (s.Center + corner), 0);
            }
            break;
        }
        case ShapeType::Sphere: grow(position + rotation * s.Center, s.Radius); break;
        case ShapeType::Capsule: {
            Vector3 a, b;
            CapsuleSegment(s, position, rotation, a, b);
            // Boxing the two end spheres is enough, since the cylinder between them lies within
            // their joint box.
            grow(a, s.Radius);
            grow(b, s.Radius);
            break;
        }
        case ShapeType::Mesh:
            if (s.Mesh)
                for (const Vector3& v : s.Mesh->Vertices) grow(position + rotation * Vector3::Scale(s.Scale, v), 0);
            break;
    }
    // One axis is enough to test, because each grow call sets all three. A null mesh also ends
    // here, as a zero-size box at the object's position.
    if (min.x > max.x) min = max = position;  // an empty mesh
}

Vector3 ShapeClosestPoint(const ScaledShape& s, const Vector3& position, const Quaternion& rotation, const Vector3& p) {
    switch (s.Type) {
        case ShapeType::Box: {
            // Undoing the pose leaves p relative to the box's centre with the box's axes aligned,
            // so the nearest point is a clamp per axis.
            const Vector3 local = rotation.Inverse() * (p - position) - s.Center;
            const Vector3 h = s.Size * 0.5f;
            const Vector3 clamped{std::clamp(local.x, -h.x, h.x), std::clamp(local.y, -h.y, h.y),
                                  std::clamp(local.z, -h.z, h.z)};
            // An unchanged point is inside or on the surface; returning p itself avoids rounding
            // from rotating there and back.
            if (clamped == local) return p;
            return position + rotation * (s.Center + clamped);
        }
        case ShapeType::Sphere: return OutOfSphere(position + rotation * s.Center, s.Radius, p);
        case ShapeType::Capsule: {
            Vector3 a, b;
            CapsuleSegment(s, position, rotation, a, b);
            // A capsule is every point within the radius of its segment, so the nearest segment
            // point serves as a sphere's centre.
            return OutOfSphere(ClosestOnSegment(a, b, p), s.Radius, p);
        }
        case ShapeType::Mesh: {
            Vector3 min, max;
            ShapeBounds(s, position, rotation, min, max);
            return Vector3::Max(min, Vector3::Min(max, p));
        }
    }
    return p;
}

void AppendTriangles(const ScaledShape& s, const Vector3& position, const Quaternion& rotation,
                     std::vector<Vector3>& vertices, std::vector<int>& indices) {
    switch (s.Type) {
        case ShapeType::Box: {
            const Vector3 h = s.Size * 0.5f;
            const Vector3 centre = position + rotation * s.Center;
            // One quad per face: n = u × v points out, corners go -u-v, +u-v, +u+v, -u+v.
            for (int axis = 0; axis < 3; ++axis) {
                for (float sign : {1.0f, -1.0f}) {
                    int ui = (axis + 1) % 3, vi = (axis + 2) % 3;
                    // Swapping u and v on the negative side keeps u × v outward: y × z gives +x, z
                    // × y gives -x.
                    if (sign < 0) std::swap(ui, vi);
                    const Vector3 n = rotation * (Unit(axis) * (sign * h[axis]));
                    const Vector3 u = rotation * (Unit(ui) * h[ui]);
                    const Vector3 v = rotation * (Unit(vi) * h[vi]);
                    const int base = static_cast<int>(vertices.size());
                    vertices.push_back(centre + n - u - v);
                    vertices.push_back(centre + n + u - v);
                    vertices.push_back(centre + n + u + v);
                    vertices.push_back(centre + n - u + v);
                    indices.insert(indices.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
                }
            }
            break;
        }
        case ShapeType::Sphere:
            // With zero stretch the caps meet, so any axis would do for the sphere; y puts the
            // poles at top and bottom.
            AppendRound(position + rotation * s.Center, rotation, 1, s.Radius, 0.0f, vertices, indices);
            break;
        case ShapeType::Capsule:
            AppendRound(position + rotation * s.Center, rotation, AxisIndex(s.CapsuleAxis), s.Radius,
                        std::max(0.0f, s.Height * 0.5f - s.Radius), vertices, indices);
            break;
        case ShapeType::Mesh: {
            if (!s.Mesh) break;
            // Taken before the vertices go in, so the mesh's own indices shift past what is there:
            // after one box's 24 vertices, index 0 becomes 24.
            const int base = static_cast<int>(vertices.size());
            for (const Vector3& v : s.Mesh->Vertices) vertices.push_back(position + rotation * Vector3::Scale(s.Scale, v));
            for (uint32_t i : s.Mesh->Indices) indices.push_back(base + static_cast<int>(i));
            break;
        }
    }
}

}  // namespace engine::detail
