/*
 * Keeps each transform's local placement as the source and derives the world placement from it on
 * demand. Setters store local values and mark the subtree dirty; world getters recompute through
 * the parents, and world setters first convert into the parent's space. One invariant carries the
 * scheme: everything below a dirty transform is dirty too.
 */
#include "engine/core/transform.h"

#include <algorithm>

#include "engine/core/object.h"
#include "engine/core/world.h"

namespace engine {

namespace {
// Gives 0 on an axis whose divisor is nearly zero, so a flattened parent still yields finite local
// values: (2, 3, 4) by (2, 0, 4) is (1, 0, 1).
Vector3 SafeDivide(const Vector3& a, const Vector3& b) {
    auto d = [](float x, float y) { return std::abs(y) > 1e-8f ? x / y : 0.0f; };
    return {d(a.x, b.x), d(a.y, b.y), d(a.z, b.z)};
}
}  // namespace

void Transform::MarkDirty() {
    if (m_Dirty) return;  // children of a dirty transform are dirty already
    m_Dirty = true;
    ++m_ChangeCount;
    for (Transform* c : m_Children) c->MarkDirty();
}

void Transform::Recompute() const {
    if (!m_Dirty) return;
    if (m_Parent) {
        // The parent must be settled first, because the lines below read its cached world fields
        // directly.
        m_Parent->Recompute();
        m_WorldRotation = (m_Parent->m_WorldRotation * m_LocalRotation).Normalized();
        m_WorldScale = Vector3::Scale(m_Parent->m_WorldScale, m_LocalScale);
        // Scale applies before rotation and translation: under an unrotated parent at (10, 0, 0)
        // with scale 2, local (1, 0, 0) lands at (12, 0, 0).
        m_WorldPosition =
            m_Parent->m_WorldPosition + m_Parent->m_WorldRotation * Vector3::Scale(m_Parent->m_WorldScale, m_LocalPosition);
    } else {
        m_WorldRotation = m_LocalRotation;
        m_WorldScale = m_LocalScale;
        m_WorldPosition = m_LocalPosition;
    }
    m_Dirty = false;
}

Vector3 Transform::Position() const {
    Recompute();
    return m_WorldPosition;
}

Quaternion Transform::Rotation() const {
    Recompute();
    return m_WorldRotation;
}

Vector3 Transform::LossyScale() const {
    Recompute();
    return m_WorldScale;
}

void Transform::SetPosition(const Vector3& p) {
    SetLocalPosition(m_Parent ? m_Parent->InverseTransformPoint(p) : p);
}

void Transform::SetRotation(const Quaternion& q) {
    // World rotation is parent times local, so the parent's inverse goes on the left.
    SetLocalRotation(m_Parent ? (m_Parent->Rotation().Inverse() * q).Normalized() : q.Normalized());
}

void Transform::SetPositionAndRotation(const Vector3& p, const Quaternion& q) {
    SetPosition(p);
    SetRotation(q);
}

void Transform::SetLocalPosition(const Vector3& p) {
    m_LocalPosition = p;
    m_Dirty = false;  // force the propagation below even if already dirty
    MarkDirty();
}

void Transform::SetLocalRotation(const Quaternion& q) {
    m_LocalRotation = q;
    // Without this, MarkDirty would return early and not count a change made before the last one
    // was read.
    m_Dirty = false;
    MarkDirty();
}

void Transform::SetLocalScale(const Vector3& s) {
    m_LocalScale = s;
    m_Dirty = false;
    MarkDirty();
}

void Transform::SetForward(const Vector3& direction) {
    // A squared length below 1e-12 is a length below 1e-6, too short to give a direction, so the
    // rotation is kept.
    if (direction.SqrMagnitude() < 1e-12f) return;
    SetRotation(Quaternion::LookRotation(direction));
}

Vector3 Transform::TransformPoint(const Vector3& p) const {
    Recompute();
    return m_WorldPosition + m_WorldRotation * Vector3::Scale(m_WorldScale, p);
}

Vector3 Transform::InverseTransformPoint(const Vector3& p) const {
    Recompute();
    // Undoes TransformPoint in reverse order: translation, rotation, then scale.
    return SafeDivide(m_WorldRotation.Inverse() * (p - m_WorldPosition), m_WorldScale);
}

Vector3 Transform::TransformVector(const Vector3& v) const {
    Recompute();
    return m_WorldRotation * Vector3::Scale(m_WorldScale, v);
}

void Transform::LookAt(const Vector3& point, const Vector3& worldUp) {
    Vector3 d = point - Position();
    if (d.SqrMagnitude() < 1e-12f) return;
    SetRotation(Quaternion::LookRotation(d, worldUp));
}

void Transform::SetParent(Transform* parent, bool worldPositionStays) {
    if (parent == m_Parent || parent == this) return;
    if (parent && parent->IsChildOf(this)) return;  // would make a cycle
    // Read while the old parent is still linked; after the switch these values could no longer be
    // derived.
    Vector3 wp = Position();
    Quaternion wr = Rotation();
    Vector3 ws = LossyScale();
    if (m_Parent) {
        auto& siblings = m_Parent->m_Children;
        siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
    }
    m_Parent = parent;
    if (parent) parent->m_Children.push_back(this);
    if (worldPositionStays) {
        if (parent) {
            m_LocalPosition = parent->InverseTransformPoint(wp);
            m_LocalRotation = (parent->Rotation().Inverse() * wr).Normalized();
            m_LocalScale = SafeDivide(ws, parent->LossyScale());
        } else {
            m_LocalPosition = wp;
            m_LocalRotation = wr;
            m_LocalScale = ws;
        }
    }
    m_Dirty = false;
    MarkDirty();
    // Comes last, once links and placement are final, because the active state depends on the new
    // parent.
    if (Object* o = GetObject()) o->RefreshHierarchyActive();
}

Transform* Transform::GetChild(int index) const {
    if (index < 0 || index >= ChildCount()) return nullptr;
    return m_Children[static_cast<std::size_t>(index)];
}

// Each part is matched against direct children only, so "Arm/Hand" needs a child Arm that has a
// child Hand. The first live match is taken and not revisited if a later part fails.
Transform* Transform::Find(std::string_view path) const {
    const Transform* at = this;
    while (!path.empty()) {
        std::size_t slash = path.find('/');
        std::string_view part = path.substr(0, slash);
        const Transform* next = nullptr;
        for (Transform* c : at->m_Children)
            if (c->GetObject()->Name() == part && !c->GetObject()->IsDestroyed()) {
                next = c;
                break;
            }
        if (!next) return nullptr;
        at = next;
        if (slash == std::string_view::npos) break;
        path.remove_prefix(slash + 1);
    }
    // An empty path never leaves this transform and gives nullptr, not the transform itself.
    return at == this ? nullptr : const_cast<Transform*>(at);
}

Transform* Transform::Root() {
    Transform* t = this;
    while (t->m_Parent) t = t->m_Parent;
    return t;
}

// The walk starts at this transform, so it counts as its own child; a null ancestor gives false.
bool Transform::IsChildOf(const Transform* ancestor) const {
    for (const Transform* t = this; t; t = t->m_Parent)
        if (t == ancestor) return true;
    return false;
}

}  // namespace engine
