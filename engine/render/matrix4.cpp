#include "engine/render/matrix4.h"

#include <cmath>
#include <cstring>

#include <glm/ext/matrix_clip_space.hpp>
#include <glm/gtc/quaternion.hpp>
#include <glm/gtc/type_ptr.hpp>
#include <glm/mat4x4.hpp>

// GLM does the arithmetic; its types stay in this file. Both GLM and Matrix4 are column-major with
// column vectors, so a conversion is a plain copy of the 16 floats.

namespace engine {

namespace {
glm::mat4 ToGlm(const Matrix4& a) { return glm::make_mat4(a.m); }
glm::vec3 ToGlm(const Vector3& v) { return {v.x, v.y, v.z}; }
glm::quat ToGlm(const Quaternion& q) { return {q.w, q.x, q.y, q.z}; }  // GLM takes w first
Vector3 FromGlm(const glm::vec3& v) { return {v.x, v.y, v.z}; }
Matrix4 FromGlm(const glm::mat4& g) {
    Matrix4 r;
    std::memcpy(r.m, glm::value_ptr(g), sizeof r.m);
    return r;
}
}  // namespace

Matrix4 Matrix4::TRS(const Vector3& p, const Quaternion& q, const Vector3& s) {
    glm::mat4 r = glm::mat4_cast(ToGlm(q));
    r[0] *= s.x;
    r[1] *= s.y;
    r[2] *= s.z;
    r[3] = glm::vec4(ToGlm(p), 1);
    return FromGlm(r);
}

Matrix4 Matrix4::Perspective(float fieldOfView, float aspect, float nearClip, float farClip) {
    return FromGlm(glm::perspectiveLH_NO(fieldOfView * kDeg2Rad, aspect, nearClip, farClip));
}

Matrix4 Matrix4::View(const Vector3& position, const Quaternion& rotation) {
    // Inverse of a rigid placement: rotate by the inverse rotation, then undo the translation.
    glm::mat4 r = glm::mat4_cast(glm::inverse(ToGlm(rotation)));
    r[3] = glm::vec4(glm::mat3(r) * -ToGlm(position), 1);
    return FromGlm(r);
}

Matrix4 Matrix4::operator*(const Matrix4& o) const { return FromGlm(ToGlm(*this) * ToGlm(o)); }

Vector4 Matrix4::operator*(const Vector4& v) const {
    glm::vec4 r = ToGlm(*this) * glm::vec4(v.x, v.y, v.z, v.w);
    return {r.x, r.y, r.z, r.w};
}

Vector3 Matrix4::MultiplyPoint(const Vector3& p) const {
    glm::vec4 r = ToGlm(*this) * glm::vec4(ToGlm(p), 1);
    float w = std::abs(r.w) > 1e-12f ? r.w : 1e-12f;
    return FromGlm(glm::vec3(r) / w);
}

Vector3 Matrix4::MultiplyPoint3x4(const Vector3& p) const {
    return FromGlm(glm::vec3(ToGlm(*this) * glm::vec4(ToGlm(p), 1)));
}

Vector3 Matrix4::MultiplyVector(const Vector3& v) const { return FromGlm(glm::mat3(ToGlm(*this)) * ToGlm(v)); }

Matrix4 Matrix4::Inverse() const {
    glm::mat4 g = ToGlm(*this);
    // glm::inverse divides by the determinant unchecked: a singular matrix would give infinities.
    float det = glm::determinant(g);
    if (!std::isfinite(det) || std::abs(det) < 1e-30f) return Identity();
    return FromGlm(glm::inverse(g));
}

}  // namespace engine
