/*
 * Runs the ragdoll component in a small physics scene and checks both what it reports and what the
 * native world holds. The first test takes one figure from carried to limp and back to standing;
 * the second covers forces, deactivation and reactivation. Order matters, since each stage starts
 * from the state the previous one left.
 */
#include "engine/physics/ragdoll_skeleton.h"

#include <gtest/gtest.h>

#include "engine/physics/test_support/component_scene.h"

using namespace engine;
using engine::testing::PhysicsScene;

namespace {

// The name must equal the component's default LayerName, or Build() would fall back to the
// object's layer.
LayerTable WithRagdollLayer() {
    LayerTable t;
    t.SetName(14, "Ragdoll");
    return t;
}

}  // namespace

TEST(RagdollSkeleton, FollowsTheObjectUntilLimpThenFallsWhileTheObjectStays) {
    PhysicsScene s(WithRagdollLayer());
    s.Ground();
    Object* man = s.world.CreateObject("Man");
    auto* skeleton = man->AddComponent<RagdollSkeleton>();
    ASSERT_EQ(skeleton->BoneCount(), 11);
    EXPECT_EQ(skeleton->BoneName(0), "Pelvis");
    const int pelvis = skeleton->FindBone("Pelvis"), head = skeleton->FindBone("Head");
    ASSERT_NE(skeleton->Native(), nullptr);
    EXPECT_EQ(s.physics->Native().GetColliderLayer(skeleton->Native()->Collider(pelvis)), 14);

    man->GetTransform().SetPosition({3, 0, 0});
    s.Run(2);
    EXPECT_NEAR(skeleton->BonePosition(pelvis).x, 3.0f, 1e-4f);
    // BonePosition was computed from the object's transform; this asks the body itself, which gets
    // to x = 3 only by being carried there.
    EXPECT_NEAR(s.physics->Native().GetPosition(skeleton->Native()->Body(pelvis)).x, 3.0f, 1e-3f)
        << "the kinematic bones were carried along";
    EXPECT_GT(skeleton->BonePosition(head).y, 1.5f);

    skeleton->SetRagdoll(true);
    EXPECT_TRUE(skeleton->IsRagdoll());
    s.Run(150);
    EXPECT_LT(skeleton->BonePosition(head).y, 0.6f) << "the body collapsed";
    EXPECT_GT(skeleton->BonePosition(pelvis).y, 0.0f) << "onto the ground, not through it";
    EXPECT_NEAR(man->GetTransform().Position().x, 3.0f, 1e-6f);
    EXPECT_NEAR(man->GetTransform().Position().y, 0.0f, 1e-6f);

    // Queries leave the bones out: a ray down through the body meets the ground.
    RayHit hit;
    const Vector3 above = skeleton->BonePosition(pelvis) + Vector3::Up() * 5.0f;
    ASSERT_TRUE(s.physics->Raycast(above, Vector3::Down(), hit));
    EXPECT_EQ(hit.collider->GetObject()->Name(), "Ground");
    EXPECT_TRUE(s.physics->OverlapSphere(skeleton->BonePosition(pelvis), 0.05f).empty());

    skeleton->SetRagdoll(false);
    // Nothing has run since the switch: the head is at the object's y of 0 plus its rest height of
    // 1.68.
    EXPECT_NEAR(skeleton->BonePosition(head).y, 1.68f, 1e-3f) << "standing again at the object";
    EXPECT_EQ(s.world.ComponentFaults(), 0);
}

TEST(RagdollSkeleton, AForceThrowsALimpBodyAndLeavingTheWorldFreesTheBones) {
    PhysicsScene s;
    s.Ground();
    Object* man = s.world.CreateObject("Man");
    auto* skeleton = man->AddComponent<RagdollSkeleton>();
    // AddForce returns early while the figure is not limp, so this 20 m/s must leave no trace.
    skeleton->AddForce({20, 0, 0}, ForceMode::VelocityChange);
    s.Run(10);
    EXPECT_NEAR(skeleton->BonePosition(0).x, 0.0f, 1e-4f) << "a standing body is carried, not pushed";

    skeleton->SetRagdoll(true);
    skeleton->AddForce({6, 4, 0}, ForceMode::VelocityChange);
    s.Run(20);
    EXPECT_GT(skeleton->BonePosition(0).x, 1.0f);
    EXPECT_GT(skeleton->BoneVelocity(0).x, 2.0f);

    man->SetActive(false);
    EXPECT_EQ(skeleton->Native(), nullptr);
    // This asks the native world, where the bones' colliders live, so a count of one shows they
    // are gone.
    EXPECT_EQ(s.physics->Native().OverlapSphere({0, 1, 0}, 50).size(), 1u) << "only the ground is left";
    man->SetActive(true);
    ASSERT_NE(skeleton->Native(), nullptr);
    // The flag outlives the bodies, and Build() passes it to the new ragdoll.
    EXPECT_TRUE(skeleton->IsRagdoll()) << "comes back limp";
}
