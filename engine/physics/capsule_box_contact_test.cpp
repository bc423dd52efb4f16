// The closed-form capsule/box contact against Bullet's own general search, pose by pose: a character
// standing on a slab, hovering just over it, sunk into it, against a wall's side, over an edge and a
// corner, on a box turned about the vertical, and inside a box; a tilted capsule takes Bullet's own
// search. Each pose is run through two bare collision worlds, one with our pair algorithm, and their
// deepest contacts compared.

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <btBulletCollisionCommon.h>

#include "engine/physics/capsule_box_contact.h"

namespace {

struct Pose {
    std::string Name;
    btVector3 CapsuleCentre;
    btQuaternion CapsuleTurn;
    btVector3 BoxCentre;
    btQuaternion BoxTurn;
    btVector3 BoxHalf;
};

struct Found {
    bool Touching = false;
    btScalar Distance = 0;
    btVector3 Normal{0, 0, 0};  // on the box, towards the capsule
    btVector3 OnBox{0, 0, 0};
};

// One pair in a bare collision world; ours or Bullet's algorithm for it.
Found Collide(const Pose& p, bool ours, bool capsuleFirst) {
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher(&config);
    engine::detail::CapsuleBoxAlgorithm::CreateFunc a, b;
    if (ours) {
        EXPECT_TRUE(engine::detail::UseCapsuleBoxContacts(dispatcher, config, a, b));
    }
    btDbvtBroadphase broadphase;
    btCollisionWorld world(&dispatcher, &broadphase, &config);

    btCapsuleShape capsuleShape(0.3f, 1.2f);  // 1.8 m tall, as the game's characters
    btBoxShape boxShape(p.BoxHalf);
    btCollisionObject capsule, box;
    capsule.setCollisionShape(&capsuleShape);
    capsule.setWorldTransform(btTransform(p.CapsuleTurn, p.CapsuleCentre));
    box.setCollisionShape(&boxShape);
    box.setWorldTransform(btTransform(p.BoxTurn, p.BoxCentre));
    // The order decides which body the pair algorithm meets first.
    if (capsuleFirst) {
        world.addCollisionObject(&capsule);
        world.addCollisionObject(&box);
    } else {
        world.addCollisionObject(&box);
        world.addCollisionObject(&capsule);
    }
    world.performDiscreteCollisionDetection();

    Found f;
    for (int m = 0; m < dispatcher.getNumManifolds(); ++m) {
        const btPersistentManifold* manifold = dispatcher.getManifoldByIndexInternal(m);
        const bool boxIsB = manifold->getBody1() == &box;
        for (int i = 0; i < manifold->getNumContacts(); ++i) {
            const btManifoldPoint& pt = manifold->getContactPoint(i);
            if (f.Touching && pt.getDistance() >= f.Distance) continue;
            f.Touching = true;
            f.Distance = pt.getDistance();
            f.Normal = boxIsB ? pt.m_normalWorldOnB : -pt.m_normalWorldOnB;
            f.OnBox = boxIsB ? pt.getPositionWorldOnB() : pt.getPositionWorldOnA();
        }
    }
    world.removeCollisionObject(&capsule);
    world.removeCollisionObject(&box);
    return f;
}

TEST(CapsuleBoxContact, AnswersAsBulletsOwnSearchDoes) {
    const btQuaternion none = btQuaternion::getIdentity();
    const btQuaternion turned(btVector3(0, 1, 0), 0.6f);
    const btQuaternion tilted(btVector3(1, 0, 0), 0.4f);
    const btVector3 slab(5, 0.5f, 5);
    // The capsule's centre is 0.9 m above its feet; the slab's top is at y = 0.5.
    const std::vector<Pose> poses = {
        {"standing on a slab", {1, 1.39f, 0.5f}, none, {0, 0, 0}, none, slab},
        {"hovering a hair over it", {1, 1.41f, -2}, none, {0, 0, 0}, none, slab},
        {"sunk a few centimetres", {-3, 1.35f, 2}, none, {0, 0, 0}, none, slab},
        {"past the edge, over the side", {5.1f, 1.38f, 0}, none, {0, 0, 0}, none, slab},
        {"over a corner", {5.15f, 1.39f, 5.12f}, none, {0, 0, 0}, none, slab},
        {"against a wall's side", {0, 1.2f, -0.79f}, none, {0, 2, 0}, none, {4, 2, 0.5f}},
        {"pressed into a wall's side", {0, 1.2f, -0.75f}, none, {0, 2, 0}, none, {4, 2, 0.5f}},
        {"on a box turned about the vertical", {0.8f, 1.395f, 0.4f}, turned, {0, 0, 0}, turned, slab},
        {"standing on a turned box", {2.2f, 1.39f, -1}, none, {0, 0, 0}, turned, slab},
        {"deep inside a box", {0.2f, 1.0f, 0.1f}, none, {0, 0, 0}, none, {1, 1, 1}},
        {"under a low ceiling", {0, 0.2f, 0}, none, {0, 2.15f, 0}, none, {3, 0.5f, 3}},
        {"tilted, leaning on a slab", {0.5f, 1.1f, 0}, tilted, {0, 0, 0}, none, slab},
    };
    for (const Pose& p : poses) {
        for (bool capsuleFirst : {true, false}) {
            SCOPED_TRACE(p.Name + (capsuleFirst ? " (capsule first)" : " (box first)"));
            const Found bullet = Collide(p, false, capsuleFirst);
            const Found ours = Collide(p, true, capsuleFirst);
            ASSERT_EQ(ours.Touching, bullet.Touching);
            if (!bullet.Touching) continue;
            EXPECT_NEAR(ours.Distance, bullet.Distance, 2e-3f);
            EXPECT_GT(ours.Normal.dot(bullet.Normal), 0.999f)
                << "ours " << ours.Normal.x() << " " << ours.Normal.y() << " " << ours.Normal.z() << ", Bullet's "
                << bullet.Normal.x() << " " << bullet.Normal.y() << " " << bullet.Normal.z();
            // Side by side the contact may sit anywhere along the shared height.
            const btVector3 off = ours.OnBox - bullet.OnBox;
            EXPECT_LT((off - bullet.Normal * off.dot(bullet.Normal)).length(), p.Name.find("side") != std::string::npos ? 1.3f : 2e-2f);
        }
    }
}

}  // namespace
