/*
 * Keeps a humanoid ragdoll in line with a component's settings and switches it between carried and
 * limp. Enabling hands the component to the PhysicsSystem; Build() needs m_System set and makes
 * the bodies from the cached description. Pose queries work from that description and the object's
 * transform, and turn to the bodies only while limp.
 */
#include "engine/physics/ragdoll_skeleton.h"

#include "engine/core/object.h"
#include "engine/core/world.h"
#include "engine/physics/physics_system.h"

namespace engine {

const RagdollDesc& RagdollSkeleton::Desc() const {
    // The cache is keyed on the raw fields, before clamping, so a Height of 0 builds a 0.1 m
    // figure once and not on every call.
    if (m_DescHeight != Height || m_DescMass != Mass) {
        m_Desc = RagdollDesc::Humanoid(Height > 0.1f ? Height : 0.1f, Mass > 0.1f ? Mass : 0.1f);
        m_DescHeight = Height;
        m_DescMass = Mass;
    }
    return m_Desc;
}

void RagdollSkeleton::OnEnable() {
    if (PhysicsSystem* system = PhysicsSystem::Of(GetWorld())) system->AddRagdoll(*this);
}

void RagdollSkeleton::OnDisable() {
    if (m_System) m_System->RemoveRagdoll(*this);
}

void RagdollSkeleton::Build() {
    // The old bones leave the world before the new ones are made, so the two sets do not overlap.
    m_Ragdoll.reset();
    RagdollDesc desc = Desc();
    const int layer = m_System->NameToLayer(LayerName);
    desc.Layer = layer >= 0 ? layer : GetObject()->Layer();
    const Transform& t = GetTransform();
    m_Ragdoll = std::make_unique<Ragdoll>(m_System->Native(), desc, t.Position(), t.Rotation(), m_Limp);
    m_Ragdoll->SetUserData(&m_Owner);
    m_SyncedCount = t.ChangeCount();
}

void RagdollSkeleton::SetRagdoll(bool limp) {
    if (m_Limp == limp) return;
    m_Limp = limp;
    // Without bodies only the flag changes; a later Build() passes it on and starts limp if it is
    // set.
    if (!m_Ragdoll) return;
    if (limp)
        m_Ragdoll->SetDynamic(true);
    else
        Build();  // back in the standing pose, with no velocity for the jump
}

void RagdollSkeleton::AddForce(const Vector3& force, ForceMode mode) {
    if (!m_Ragdoll || !m_Limp) return;
    PhysicsWorld& w = m_System->Native();
    // Each bone gets the full force, not a share: 10 N on eleven bones adds up to 110 N.
    for (int i = 0; i < m_Ragdoll->BoneCount(); ++i) w.AddForce(m_Ragdoll->Body(i), force, mode);
}

int RagdollSkeleton::BoneCount() const { return static_cast<int>(Desc().Bones.size()); }

std::string_view RagdollSkeleton::BoneName(int bone) const {
    const auto& bones = Desc().Bones;
    if (bone < 0 || bone >= static_cast<int>(bones.size())) return {};
    return bones[static_cast<size_t>(bone)].Name;
}

int RagdollSkeleton::FindBone(std::string_view name) const {
    const auto& bones = Desc().Bones;
    for (size_t i = 0; i < bones.size(); ++i)
        if (bones[i].Name == name) return static_cast<int>(i);
    return -1;
}

Vector3 RagdollSkeleton::BonePosition(int bone) const {
    if (bone < 0 || bone >= BoneCount()) return GetTransform().Position();
    if (m_Ragdoll && m_Limp) return m_Ragdoll->BonePosition(bone);
    const Transform& t = GetTransform();
    return t.Position() + t.Rotation() * Desc().Bones[static_cast<size_t>(bone)].Position;
}

Quaternion RagdollSkeleton::BoneRotation(int bone) const {
    if (bone < 0 || bone >= BoneCount()) return GetTransform().Rotation();
    if (m_Ragdoll && m_Limp) return m_Ragdoll->BoneRotation(bone);
    return GetTransform().Rotation() * Desc().Bones[static_cast<size_t>(bone)].Rotation;
}

Vector3 RagdollSkeleton::BoneVelocity(int bone) const {
    // There is no test of m_Limp here, so a carried bone reports the velocity of its body too.
    if (!m_Ragdoll || bone < 0 || bone >= m_Ragdoll->BoneCount()) return {};
    return m_System->Native().GetLinearVelocity(m_Ragdoll->Body(bone));
}

}  // namespace engine
