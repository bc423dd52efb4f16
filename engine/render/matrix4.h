#pragma once
// 4x4 matrices for placing shapes and projecting them: column-major (the layout GL takes),
// column vectors, so a point is transformed as M * p.

#include "engine/math/quaternion.h"
#include "engine/math/vector.h"

namespace engine {

struct Vector4 {
    float x = 0, y = 0, z = 0, w = 0;
};

struct Matrix4 {
    float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

    static Matrix4 Identity() { return {}; }
    /// Element at row, column.
    float& At(int row, int col) { return m[col * 4 + row]; }
    float At(int row, int col) const { return m[col * 4 + row]; }

    /// Translation * rotation * scale.
    static Matrix4 TRS(const Vector3& position, const Quaternion& rotation, const Vector3& scale);
    /// Left-handed perspective: view-space +z goes into the screen, depth maps to -1..1.
    /// fieldOfView is vertical [deg]; near and far [m] must be positive with near < far.
    static Matrix4 Perspective(float fieldOfView, float aspect, float nearClip, float farClip);
    /// World-to-camera matrix of a camera placed at position with rotation (no scale).
    static Matrix4 View(const Vector3& position, const Quaternion& rotation);

    Matrix4 operator*(const Matrix4& o) const;
    Vector4 operator*(const Vector4& v) const;
    /// Full transform with the perspective divide.
    Vector3 MultiplyPoint(const Vector3& p) const;
    /// Transform of a direction (no translation).
    Vector3 MultiplyVector(const Vector3& v) const;
    Vector3 GetColumn3(int col) const { return {m[col * 4], m[col * 4 + 1], m[col * 4 + 2]}; }
    /// General inverse; identity when the matrix is singular.
    Matrix4 Inverse() const;
};

}  // namespace engine
