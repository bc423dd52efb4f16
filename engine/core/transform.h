#pragma once
// Placement of an object in the hierarchy. Every object has exactly one, made with it.

#include <cstdint>
#include <string_view>
#include <vector>

#include "engine/core/component.h"
#include "engine/math/quaternion.h"

namespace engine {

class Transform final : public Component {
    TETHER_COMPONENT(Transform)
public:
    // World placement.
    Vector3 Position() const;
    void SetPosition(const Vector3& p);
    Quaternion Rotation() const;
    void SetRotation(const Quaternion& q);
    /// Euler angles of the world rotation [deg].
    Vector3 EulerAngles() const { return Rotation().EulerAngles(); }
    void SetEulerAngles(const Vector3& e) { SetRotation(Quaternion::Euler(e)); }
    void SetPositionAndRotation(const Vector3& p, const Quaternion& q);
    /// Product of the scales up the hierarchy (ignores skew).
    Vector3 LossyScale() const;

    // Placement relative to the parent.
    const Vector3& LocalPosition() const { return m_LocalPosition; }
    void SetLocalPosition(const Vector3& p);
    const Quaternion& LocalRotation() const { return m_LocalRotation; }
    void SetLocalRotation(const Quaternion& q);
    Vector3 LocalEulerAngles() const { return m_LocalRotation.EulerAngles(); }
    void SetLocalEulerAngles(const Vector3& e) { SetLocalRotation(Quaternion::Euler(e)); }
    const Vector3& LocalScale() const { return m_LocalScale; }
    void SetLocalScale(const Vector3& s);

    Vector3 Forward() const { return Rotation() * Vector3::Forward(); }
    Vector3 Right() const { return Rotation() * Vector3::Right(); }
    Vector3 Up() const { return Rotation() * Vector3::Up(); }
    /// Turns the object so its forward axis is along direction (up as close to worldUp as possible).
    void SetForward(const Vector3& direction);

    /// Local point to world.
    Vector3 TransformPoint(const Vector3& p) const;
    Vector3 InverseTransformPoint(const Vector3& p) const;
    /// Local direction to world (rotation only).
    Vector3 TransformDirection(const Vector3& d) const { return Rotation() * d; }
    Vector3 InverseTransformDirection(const Vector3& d) const { return Rotation().Inverse() * d; }
    /// Local vector to world (rotation and scale).
    Vector3 TransformVector(const Vector3& v) const;

    void Translate(const Vector3& delta) { SetPosition(Position() + delta); }
    /// Rotates about a world axis through the object [deg].
    void Rotate(const Vector3& axis, float angleDeg) { SetRotation(Quaternion::AngleAxis(angleDeg, axis) * Rotation()); }
    /// Turns forward towards a world point.
    void LookAt(const Vector3& point, const Vector3& worldUp = Vector3::Up());

    // Hierarchy.
    Transform* Parent() const { return m_Parent; }
    /// Re-parents; with worldPositionStays the world placement is kept, otherwise the local one.
    void SetParent(Transform* parent, bool worldPositionStays = true);
    int ChildCount() const { return static_cast<int>(m_Children.size()); }
    Transform* GetChild(int index) const;
    const std::vector<Transform*>& Children() const { return m_Children; }
    /// A descendant by name or by a path of names separated by '/'; nullptr when absent.
    Transform* Find(std::string_view path) const;
    Transform* Root();
    bool IsChildOf(const Transform* ancestor) const;

    /// Grows whenever the world placement may have changed (this transform's own change or an
    /// ancestor's), so systems can spot moved objects without comparing poses. Reading it settles
    /// the placement, which makes the next change sure to bump it again.
    std::uint32_t ChangeCount() const {
        Recompute();
        return m_ChangeCount;
    }

private:
    friend class Object;
    friend class World;
    void MarkDirty();
    void Recompute() const;

    Vector3 m_LocalPosition;
    Quaternion m_LocalRotation;
    Vector3 m_LocalScale = Vector3::One();
    Transform* m_Parent = nullptr;
    std::vector<Transform*> m_Children;

    mutable bool m_Dirty = true;
    std::uint32_t m_ChangeCount = 0;
    mutable Vector3 m_WorldPosition;
    mutable Quaternion m_WorldRotation;
    mutable Vector3 m_WorldScale = Vector3::One();
};

}  // namespace engine
