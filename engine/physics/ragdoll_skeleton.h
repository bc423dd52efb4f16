#pragma once
// A character's ragdoll as a component: eleven bone bodies (RagdollDesc::Humanoid) standing at the
// object's pose, feet at its origin, facing its forward.
//
// While not limp the bones are kinematic and follow the object (they push loose props as the
// character walks). SetRagdoll(true) lets them go: they keep their current velocity and fall. The
// object itself stays where it is (its own colliders are the game's business); the renderer draws a
// limp figure from BonePosition/BoneRotation. SetRagdoll(false) rebuilds the bones in the standing
// pose at the object. Bones collide on the layer named LayerName (the object's layer when that name
// is unknown); they have no Collider, so queries and trigger/collision events leave them out.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "engine/core/component.h"
#include "engine/physics/physics_owner.h"
#include "engine/physics/ragdoll.h"

namespace engine {

class PhysicsSystem;

class RagdollSkeleton final : public Component {
    TETHER_COMPONENT(RagdollSkeleton)
public:
    /// Standing height [m].
    float Height = 1.8f;
    /// Whole body [kg].
    float Mass = 70.0f;
    std::string LayerName = "Ragdoll";
    void Describe(FieldVisitor& v) override {
        v.Field("Height", Height);
        v.Field("Mass", Mass);
        v.Field("LayerName", LayerName);
    }

    /// Limp (bodies fall freely) or carried along with the object.
    void SetRagdoll(bool limp);
    bool IsRagdoll() const { return m_Limp; }
    /// Pushes every bone ([N], [m/s²], [N·s] or [m/s] by mode); only a limp body moves.
    void AddForce(const Vector3& force, ForceMode mode = ForceMode::Force);

    int BoneCount() const;
    std::string_view BoneName(int bone) const;
    /// Index of a bone by name ("Pelvis", "Head", "LeftShin"...), or -1.
    int FindBone(std::string_view name) const;
    /// World pose of a bone [m]: from the physics world while limp, from the object otherwise.
    Vector3 BonePosition(int bone) const;
    Quaternion BoneRotation(int bone) const;
    /// Velocity of a bone [m/s] (0 without physics).
    Vector3 BoneVelocity(int bone) const;
    /// The bodies, while in a world with a physics system; null otherwise.
    const Ragdoll* Native() const { return m_Ragdoll.get(); }

    void OnEnable() override;
    void OnDisable() override;

private:
    friend class PhysicsSystem;
    const RagdollDesc& Desc() const;
    void Build();

    mutable RagdollDesc m_Desc;
    mutable float m_DescHeight = -1.0f, m_DescMass = -1.0f;
    std::unique_ptr<Ragdoll> m_Ragdoll;
    bool m_Limp = false;
    PhysicsSystem* m_System = nullptr;
    int m_SystemIndex = -1;
    std::uint32_t m_SyncedCount = 0;
    detail::PhysicsOwner m_Owner{detail::PhysicsOwner::Kind::Ragdoll, this};
};

}  // namespace engine
