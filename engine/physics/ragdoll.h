#pragma once
// A ragdoll: bone bodies joined by cone-twist and hinge joints, built from a description.
// It starts kinematic (carried by code, e.g. with the living character) and goes limp with
// SetDynamic(true). It is built on PhysicsWorld's public interface only; the world must outlive it.

#include <string>
#include <string_view>
#include <vector>

#include "engine/physics/physics_world.h"

namespace engine {

struct RagdollBone {
    std::string Name;
    /// Index of an earlier bone, or -1 for the root bone (which has no joint).
    int Parent = -1;
    /// Bone frame relative to the ragdoll's pose [m].
    Vector3 Position;
    Quaternion Rotation;
    /// Capsule, box or sphere, in the bone's frame.
    ColliderDesc Collider;
    /// [kg, > 0]
    float Mass = 1.0f;
    JointType Joint = JointType::ConeTwist;
    /// Joint to the parent, in the ragdoll's frame: pivot [m], twist or hinge axis, swing normal.
    Vector3 JointPivot;
    Vector3 JointAxis{0, 1, 0};
    Vector3 JointNormal{0, 0, 1};
    /// Cone-twist limits [deg].
    float SwingSpan1 = 30.0f;
    float SwingSpan2 = 30.0f;
    float TwistSpan = 20.0f;
    /// Hinge limits [deg].
    float LowerLimit = 0.0f;
    float UpperLimit = 120.0f;
};

struct RagdollDesc {
    std::vector<RagdollBone> Bones;
    /// Fractions of velocity lost per second [0..1]; limbs settle instead of flailing.
    float LinearDamping = 0.05f;
    float AngularDamping = 0.85f;
    /// Layer of every bone collider [0..31].
    int Layer = 0;

    /// An eleven-bone standing figure with its feet at the origin, facing +z: pelvis, chest, head,
    /// upper and lower arms, thighs and shins. Sizes scale with height [m]; mass is shared by bone.
    static RagdollDesc Humanoid(float height = 1.8f, float mass = 70.0f);
};

class Ragdoll {
public:
    /// Builds the bones at this pose, kinematic unless dynamic.
    Ragdoll(PhysicsWorld& world, const RagdollDesc& desc, const Vector3& position, const Quaternion& rotation,
            bool dynamic = false);
    ~Ragdoll();
    Ragdoll(const Ragdoll&) = delete;
    Ragdoll& operator=(const Ragdoll&) = delete;
    Ragdoll(Ragdoll&& other) noexcept;
    Ragdoll& operator=(Ragdoll&& other) noexcept;

    /// Limp (dynamic) or carried by code (kinematic); bones keep their current velocity when let go.
    void SetDynamic(bool dynamic);
    void SetCollidersEnabled(bool enabled);
    /// Carries every kinematic bone to its place in the figure at this pose over the next step.
    void MoveKinematic(const Vector3& position, const Quaternion& rotation);
    /// Sets UserData on every bone body and collider.
    void SetUserData(void* userData);

    int BoneCount() const { return static_cast<int>(m_Bones.size()); }
    /// Index of a bone by name, or -1.
    int FindBone(std::string_view name) const;
    BodyHandle Body(int bone) const { return m_Bones.at(bone).Body; }
    ColliderHandle Collider(int bone) const { return m_Bones.at(bone).Collider; }
    /// Joint to the parent; null for the root.
    JointHandle Joint(int bone) const { return m_Bones.at(bone).Joint; }
    Vector3 BonePosition(int bone) const;
    Quaternion BoneRotation(int bone) const;

private:
    struct Bone {
        std::string Name;
        BodyHandle Body;
        ColliderHandle Collider;
        JointHandle Joint;
        Vector3 LocalPosition;
        Quaternion LocalRotation;
    };
    void Destroy();

    PhysicsWorld* m_World = nullptr;
    std::vector<Bone> m_Bones;
    bool m_Dynamic = false;
};

}  // namespace engine
