#pragma once
// Contacts between an upright capsule and a box standing square under it: every character on the
// city's ground and kerbs, every step. Bullet answers such a pair with its general convex search
// (GJK, a few thousand instructions a pair); for this case the closest points have a closed form:
// a vertical segment against a box whose own up is vertical. Any other pose (a tilted ragdoll bone,
// a rolled car) goes through that same general search, so every answer stays Bullet's own.
// Private to engine/physics (names Bullet types).

#include <BulletCollision/BroadphaseCollision/btCollisionAlgorithm.h>
#include <BulletCollision/CollisionDispatch/btActivatingCollisionAlgorithm.h>
#include <BulletCollision/CollisionDispatch/btCollisionCreateFunc.h>

class btCollisionDispatcher;
class btDefaultCollisionConfiguration;
class btPersistentManifold;

namespace engine::detail {

class CapsuleBoxAlgorithm final : public btActivatingCollisionAlgorithm {
public:
    CapsuleBoxAlgorithm(const btCollisionAlgorithmConstructionInfo& ci, const btCollisionObjectWrapper* body0,
                        const btCollisionObjectWrapper* body1);
    ~CapsuleBoxAlgorithm() override;

    void processCollision(const btCollisionObjectWrapper* body0, const btCollisionObjectWrapper* body1,
                          const btDispatcherInfo& info, btManifoldResult* result) override;
    btScalar calculateTimeOfImpact(btCollisionObject*, btCollisionObject*, const btDispatcherInfo&,
                                   btManifoldResult*) override {
        return 1;
    }
    void getAllContactManifolds(btManifoldArray& manifolds) override;

    struct CreateFunc final : btCollisionAlgorithmCreateFunc {
        btCollisionAlgorithm* CreateCollisionAlgorithm(btCollisionAlgorithmConstructionInfo& ci,
                                                       const btCollisionObjectWrapper* body0,
                                                       const btCollisionObjectWrapper* body1) override;
    };

private:
    btPersistentManifold* m_Manifold = nullptr;
    bool m_OwnManifold = false;
};

/// Hands capsule/box pairs (both orders; the algorithm finds which is which) to CapsuleBoxAlgorithm. The functions must outlive the
/// dispatcher's use of them. Leaves Bullet's own in place (and returns false) when the dispatcher's
/// pool cannot hold the algorithm.
bool UseCapsuleBoxContacts(btCollisionDispatcher& dispatcher, btDefaultCollisionConfiguration& config,
                           CapsuleBoxAlgorithm::CreateFunc& capsuleFirst, CapsuleBoxAlgorithm::CreateFunc& boxFirst);

}  // namespace engine::detail
