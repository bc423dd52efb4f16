/*
 * Builds a jointed figure out of physics bodies and keeps the handles needed to steer or remove
 * it. Humanoid() fills a description in the figure's own frame; the constructor turns each entry
 * into a body, a collider and, for a bone with a parent, a joint, all placed by one root pose.
 * From then on the other methods work through the handles in m_Bones. Destroy() is the common way
 * out for the destructor, move assignment and a failed build.
 */
#include "engine/physics/ragdoll.h"

#include <utility>

namespace engine {

// The figure is laid out for 1.8 m and scaled by s, so a height of 0.9 gives s = 0.5 and puts the
// pelvis at 0.49. Lengths scale, while angles and mass shares do not: at 70 kg the chest weighs
// 0.28 * 70 = 19.6 kg whatever the height.
RagdollDesc RagdollDesc::Humanoid(float height, float mass) {
    const float s = height / 1.8f;
    RagdollDesc d;
    // Returns the new bone's index, which later calls pass as their parent. That keeps parents
    // ahead of their children, as the constructor demands.
    auto add = [&](const char* name, int parent, Vector3 position, ColliderDesc collider, float share) {
        RagdollBone b;
        b.Name = name;
        b.Parent = parent;
        b.Position = position * s;
        b.Collider = collider;
        b.Collider.Radius *= s;
        b.Collider.Height *= s;
        b.Collider.Size = b.Collider.Size * s;
        b.Mass = mass * share;
        d.Bones.push_back(b);
        return static_cast<int>(d.Bones.size()) - 1;
    };
    auto cone = [&](int bone, Vector3 pivot, Vector3 axis, float swing1, float swing2, float twist) {
        RagdollBone& b = d.Bones[bone];
        b.Joint = JointType::ConeTwist;
        b.JointPivot = pivot * s;
        b.JointAxis = axis;
        b.JointNormal = Vector3::Forward();
        b.SwingSpan1 = swing1;
        b.SwingSpan2 = swing2;
        b.TwistSpan = twist;
    };
    auto hinge = [&](int bone, Vector3 pivot, float lower, float upper) {
        RagdollBone& b = d.Bones[bone];
        b.Joint = JointType::Hinge;
        b.JointPivot = pivot * s;
        b.JointAxis = Vector3::Right();
        b.JointNormal = Vector3::Forward();
        b.LowerLimit = lower;
        b.UpperLimit = upper;
    };
    const Vector3 zero;
    const int pelvis = add("Pelvis", -1, {0, 0.98f, 0}, ColliderDesc::Capsule(zero, 0.15f, 0.36f, Axis::X), 0.16f);
    const int chest = add("Chest", pelvis, {0, 1.30f, 0}, ColliderDesc::Capsule(zero, 0.17f, 0.50f), 0.28f);
    cone(chest, {0, 1.12f, 0}, Vector3::Up(), 25, 25, 20);
    const int head = add("Head", chest, {0, 1.68f, 0}, ColliderDesc::Sphere(zero, 0.11f), 0.07f);
    cone(head, {0, 1.56f, 0}, Vector3::Up(), 40, 40, 45);
    for (float side : {-1.0f, 1.0f}) {
        const bool left = side < 0;
        const int upperArm = add(left ? "LeftUpperArm" : "RightUpperArm", chest, {0.26f * side, 1.32f, 0},
                                 ColliderDesc::Capsule(zero, 0.05f, 0.30f), 0.035f);
        cone(upperArm, {0.26f * side, 1.47f, 0}, Vector3::Down(), 80, 80, 40);
        const int forearm = add(left ? "LeftForearm" : "RightForearm", upperArm, {0.26f * side, 1.02f, 0},
                                ColliderDesc::Capsule(zero, 0.05f, 0.30f), 0.025f);
        // The elbow lies midway between the two bone centres: 1.32 - 0.15 = 1.17 and 1.02 + 0.15 =
        // 1.17. Elbow and knee share one hinge axis, so the opposite signs of their ranges make
        // them fold in opposite directions.
        hinge(forearm, {0.26f * side, 1.17f, 0}, -140, 0);
        const int thigh = add(left ? "LeftThigh" : "RightThigh", pelvis, {0.10f * side, 0.70f, 0},
                              ColliderDesc::Capsule(zero, 0.07f, 0.45f), 0.12f);
        cone(thigh, {0.10f * side, 0.92f, 0}, Vector3::Down(), 60, 30, 15);
        const int shin = add(left ? "LeftShin" : "RightShin", thigh, {0.10f * side, 0.25f, 0},
                             ColliderDesc::Capsule(zero, 0.06f, 0.45f), 0.06f);
        hinge(shin, {0.10f * side, 0.48f, 0}, 0, 140);
    }
    return d;
}

Ragdoll::Ragdoll(PhysicsWorld& world, const RagdollDesc& desc, const Vector3& position, const Quaternion& rotation,
                 bool dynamic)
    : m_World(&world), m_Dynamic(dynamic) {
    const Quaternion root = rotation.Normalized();
    m_Bones.reserve(desc.Bones.size());
    // The destructor does not run when a constructor throws, so the catch block has to release the
    // bones stored so far.
    try {
        for (size_t i = 0; i < desc.Bones.size(); ++i) {
            const RagdollBone& def = desc.Bones[i];
            // The joint looks its parent up in m_Bones, so the parent must be built already: bone
            // 2 may name 0 or 1, but not 2 or 3. A negative parent passes and gets no joint.
            if (def.Parent >= static_cast<int>(i))
                throw PhysicsError("ragdoll bone '" + def.Name + "' names a parent that does not come before it");
            if (def.Collider.Shape == ShapeType::Mesh)
                throw PhysicsError("ragdoll bone '" + def.Name + "' cannot have a mesh collider");
            Bone bone;
            bone.Name = def.Name;
            bone.LocalPosition = def.Position;
            bone.LocalRotation = def.Rotation.Normalized();
            BodyDesc body;
            body.Type = dynamic ? BodyType::Dynamic : BodyType::Kinematic;
            body.Position = position + root * def.Position;
            body.Rotation = root * bone.LocalRotation;
            body.Mass = def.Mass;
            body.LinearDamping = desc.LinearDamping;
            body.AngularDamping = desc.AngularDamping;
            bone.Body = world.CreateBody(body);
            ColliderDesc collider = def.Collider;
            collider.Layer = desc.Layer;
            collider.Trigger = false;
            bone.Collider = world.CreateCollider(collider, bone.Body);
            if (def.Parent >= 0) {
                JointDesc joint;
                joint.Type = def.Joint;
                joint.BodyA = m_Bones[def.Parent].Body;
                joint.BodyB = bone.Body;
                // Pivot and axes go through the same root pose as the bodies, so parent and child
                // meet at the joint from the start.
                joint.Pivot = position + root * def.JointPivot;
                joint.Axis = root * def.JointAxis;
                joint.Normal = root * def.JointNormal;
                joint.SwingSpan1 = def.SwingSpan1;
                joint.SwingSpan2 = def.SwingSpan2;
                joint.TwistSpan = def.TwistSpan;
                joint.LowerLimit = def.LowerLimit;
                joint.UpperLimit = def.UpperLimit;
                bone.Joint = world.CreateJoint(joint);
            }
            m_Bones.push_back(bone);
        }
    } catch (...) {
        Destroy();
        throw;
    }
}

Ragdoll::~Ragdoll() { Destroy(); }

// Taking the world pointer leaves the source with null, so its destructor returns early and the
// bones are released once, by the new owner.
Ragdoll::Ragdoll(Ragdoll&& other) noexcept
    : m_World(std::exchange(other.m_World, nullptr)), m_Bones(std::move(other.m_Bones)), m_Dynamic(other.m_Dynamic) {
    other.m_Bones.clear();
}

Ragdoll& Ragdoll::operator=(Ragdoll&& other) noexcept {
    if (this != &other) {
        // The bones held so far must leave the world before their handles are overwritten. The
        // self check above keeps a self-move from destroying its own bones.
        Destroy();
        m_World = std::exchange(other.m_World, nullptr);
        m_Bones = std::move(other.m_Bones);
        other.m_Bones.clear();
        m_Dynamic = other.m_Dynamic;
    }
    return *this;
}

// Clearing m_Bones leaves a second call nothing to destroy, and a moved-from ragdoll has no world
// and returns at once.
void Ragdoll::Destroy() {
    if (!m_World) return;
    // Colliders first: a destroyed body would leave them behind as static colliders.
    for (Bone& bone : m_Bones) m_World->DestroyCollider(bone.Collider);
    for (Bone& bone : m_Bones) m_World->DestroyBody(bone.Body);
    m_Bones.clear();
}

void Ragdoll::SetDynamic(bool dynamic) {
    m_Dynamic = dynamic;
    // Body() hands out the body handles, so other code may have destroyed a bone; dead ones are
    // skipped.
    for (Bone& bone : m_Bones)
        if (m_World->IsAlive(bone.Body)) m_World->SetBodyType(bone.Body, dynamic ? BodyType::Dynamic : BodyType::Kinematic);
}

void Ragdoll::SetCollidersEnabled(bool enabled) {
    for (Bone& bone : m_Bones)
        if (m_World->IsAlive(bone.Collider)) m_World->SetColliderEnabled(bone.Collider, enabled);
}

// Targets come from the stored rest pose, not from where the bones are now, so errors do not build
// up over many calls. The offsets are combined as in the constructor.
void Ragdoll::MoveKinematic(const Vector3& position, const Quaternion& rotation) {
    const Quaternion root = rotation.Normalized();
    for (Bone& bone : m_Bones)
        if (m_World->IsAlive(bone.Body))
            m_World->MoveKinematic(bone.Body, position + root * bone.LocalPosition, root * bone.LocalRotation);
}

void Ragdoll::SetUserData(void* userData) {
    for (Bone& bone : m_Bones) {
        if (m_World->IsAlive(bone.Body)) m_World->SetBodyUserData(bone.Body, userData);
        if (m_World->IsAlive(bone.Collider)) m_World->SetColliderUserData(bone.Collider, userData);
    }
}

int Ragdoll::FindBone(std::string_view name) const {
    for (size_t i = 0; i < m_Bones.size(); ++i)
        if (m_Bones[i].Name == name) return static_cast<int>(i);
    return -1;
}

// at() throws std::out_of_range for a bad index, including the -1 of a failed FindBone, which
// turns into a huge unsigned value.
Vector3 Ragdoll::BonePosition(int bone) const { return m_World->GetPosition(m_Bones.at(bone).Body); }

Quaternion Ragdoll::BoneRotation(int bone) const { return m_World->GetRotation(m_Bones.at(bone).Body); }

}  // namespace engine
