#include "engine/physics/capsule_box_contact.h"

#include <btBulletCollisionCommon.h>

#include <BulletCollision/CollisionDispatch/btCollisionObjectWrapper.h>
#include <BulletCollision/NarrowPhaseCollision/btGjkEpaPenetrationDepthSolver.h>
#include <BulletCollision/NarrowPhaseCollision/btGjkPairDetector.h>
#include <BulletCollision/NarrowPhaseCollision/btVoronoiSimplexSolver.h>
#include <LinearMath/btPoolAllocator.h>

#include <cmath>
#include <new>

namespace engine::detail {

namespace {

// How near to parallel the capsule's axis and the box's up must be for the closed form: within about
// a tenth of a degree, where the tilt moves a character capsule's ends by a millimetre.
constexpr btScalar kParallel = btScalar(1) - btScalar(1e-6);

const btCapsuleShape* AsCapsule(const btCollisionShape* s) {
    return s->getShapeType() == CAPSULE_SHAPE_PROXYTYPE ? static_cast<const btCapsuleShape*>(s) : nullptr;
}

struct Contact {
    btVector3 Normal;   // from the box towards the capsule
    btVector3 OnBox;    // on the box's surface (its margin included)
    btScalar Distance;  // between the surfaces, below 0 when they overlap
};

// The closest points of a capsule whose axis is parallel to the box's own up axis. Bullet's general
// search sees a capsule as its segment grown by the radius and a box as its inner box grown by its
// margin (rounded edges), so this is measured the same way: segment against inner box, less both.
bool UprightContact(const btCapsuleShape& capsule, const btTransform& capsuleAt, const btBoxShape& box,
                    const btTransform& boxAt, Contact& out) {
    const int up = capsule.getUpAxis();
    const btVector3 axis = capsuleAt.getBasis().getColumn(up);
    const btVector3 boxUp = boxAt.getBasis().getColumn(1);
    if (std::abs(axis.dot(boxUp)) < kParallel) return false;

    // In the box's frame the segment runs along y at one (x, z).
    const btTransform toBox = boxAt.inverse();
    const btVector3 centre = toBox * capsuleAt.getOrigin();
    const btScalar half = capsule.getHalfHeight();
    const btScalar y0 = centre.y() - half, y1 = centre.y() + half;
    const btVector3 h = box.getHalfExtentsWithoutMargin();
    const btScalar grow = capsule.getRadius() + box.getMargin();

    const btScalar x = centre.x(), z = centre.z();
    const btScalar cx = btMax(-h.x(), btMin(h.x(), x)), cz = btMax(-h.z(), btMin(h.z(), z));
    btScalar segY, boxY;
    if (y0 > h.y()) {
        segY = y0, boxY = h.y();
    } else if (y1 < -h.y()) {
        segY = y1, boxY = -h.y();
    } else {
        // Side by side: any height they share is as near; the middle of it keeps the contact steady.
        segY = boxY = (btMax(y0, -h.y()) + btMin(y1, h.y())) * btScalar(0.5);
    }
    const btVector3 gap(x - cx, segY - boxY, z - cz);
    const btScalar length = gap.length();
    btVector3 normal, onInner;
    btScalar distance;
    if (length > SIMD_EPSILON) {
        normal = gap / length;
        onInner = btVector3(cx, boxY, cz);
        distance = length - grow;
    } else {
        // The axis runs through the inner box: out by the shortest way, along one of its axes.
        const btScalar pushes[6] = {h.x() - x, x + h.x(), h.z() - z, z + h.z(), h.y() - y0, y1 + h.y()};
        int best = 0;
        for (int i = 1; i < 6; ++i)
            if (pushes[i] < pushes[best]) best = i;
        static const btVector3 kAxes[6] = {btVector3(1, 0, 0), btVector3(-1, 0, 0), btVector3(0, 0, 1),
                                           btVector3(0, 0, -1), btVector3(0, 1, 0), btVector3(0, -1, 0)};
        normal = kAxes[best];
        switch (best) {
            case 0: onInner = btVector3(h.x(), segY, z); break;
            case 1: onInner = btVector3(-h.x(), segY, z); break;
            case 2: onInner = btVector3(x, segY, h.z()); break;
            case 3: onInner = btVector3(x, segY, -h.z()); break;
            case 4: onInner = btVector3(x, h.y(), z); break;
            default: onInner = btVector3(x, -h.y(), z); break;
        }
        distance = -pushes[best] - grow;
    }
    out.Normal = boxAt.getBasis() * normal;
    out.OnBox = boxAt * (onInner + normal * box.getMargin());
    out.Distance = distance;
    return true;
}

}  // namespace

CapsuleBoxAlgorithm::CapsuleBoxAlgorithm(const btCollisionAlgorithmConstructionInfo& ci,
                                         const btCollisionObjectWrapper* body0, const btCollisionObjectWrapper* body1)
    : btActivatingCollisionAlgorithm(ci, body0, body1) {
    if (m_dispatcher->needsCollision(body0->getCollisionObject(), body1->getCollisionObject())) {
        m_Manifold = m_dispatcher->getNewManifold(body0->getCollisionObject(), body1->getCollisionObject());
        m_OwnManifold = true;
    }
}

CapsuleBoxAlgorithm::~CapsuleBoxAlgorithm() {
    if (m_OwnManifold && m_Manifold) m_dispatcher->releaseManifold(m_Manifold);
}

void CapsuleBoxAlgorithm::getAllContactManifolds(btManifoldArray& manifolds) {
    if (m_Manifold && m_OwnManifold) manifolds.push_back(m_Manifold);
}

void CapsuleBoxAlgorithm::processCollision(const btCollisionObjectWrapper* body0, const btCollisionObjectWrapper* body1,
                                           const btDispatcherInfo& info, btManifoldResult* result) {
    if (!m_Manifold) return;
    result->setPersistentManifold(m_Manifold);

    const btCapsuleShape* capsule0 = AsCapsule(body0->getCollisionShape());
    const btCollisionObjectWrapper* capsuleWrap = capsule0 ? body0 : body1;
    const btCollisionObjectWrapper* boxWrap = capsule0 ? body1 : body0;
    const auto* capsule = static_cast<const btCapsuleShape*>(capsuleWrap->getCollisionShape());
    const auto* box = static_cast<const btBoxShape*>(boxWrap->getCollisionShape());

    Contact c;
    if (UprightContact(*capsule, capsuleWrap->getWorldTransform(), *box, boxWrap->getWorldTransform(), c)) {
        if (c.Distance < m_Manifold->getContactBreakingThreshold()) {
            // The result wants the normal on its second body and the point on that body.
            if (boxWrap == body1)
                result->addContactPoint(c.Normal, c.OnBox, c.Distance);
            else
                result->addContactPoint(-c.Normal, c.OnBox + c.Normal * c.Distance, c.Distance);
        }
    } else {
        // Bullet's general search, as its convex pair algorithm runs it for a capsule.
        const auto* shape0 = static_cast<const btConvexShape*>(body0->getCollisionShape());
        const auto* shape1 = static_cast<const btConvexShape*>(body1->getCollisionShape());
        btVoronoiSimplexSolver simplex;
        btGjkEpaPenetrationDepthSolver depth;
        btGjkPairDetector gjk(shape0, shape1, &simplex, &depth);
        btGjkPairDetector::ClosestPointInput input;
        const btScalar reach = shape0->getMargin() + shape1->getMargin() + m_Manifold->getContactBreakingThreshold();
        input.m_maximumDistanceSquared = reach * reach;
        input.m_transformA = body0->getWorldTransform();
        input.m_transformB = body1->getWorldTransform();
        gjk.getClosestPoints(input, *result, info.m_debugDraw);
    }
    result->refreshContactPoints();
}

btCollisionAlgorithm* CapsuleBoxAlgorithm::CreateFunc::CreateCollisionAlgorithm(btCollisionAlgorithmConstructionInfo& ci,
                                                                              const btCollisionObjectWrapper* body0,
                                                                              const btCollisionObjectWrapper* body1) {
    void* memory = ci.m_dispatcher1->allocateCollisionAlgorithm(sizeof(CapsuleBoxAlgorithm));
    return new (memory) CapsuleBoxAlgorithm(ci, body0, body1);
}

bool UseCapsuleBoxContacts(btCollisionDispatcher& dispatcher, btDefaultCollisionConfiguration& config,
                           CapsuleBoxAlgorithm::CreateFunc& capsuleFirst, CapsuleBoxAlgorithm::CreateFunc& boxFirst) {
    // The dispatcher places algorithms in fixed-size pool slots.
    const btPoolAllocator* pool = config.getCollisionAlgorithmPool();
    if (!pool || pool->getElementSize() < static_cast<int>(sizeof(CapsuleBoxAlgorithm))) return false;
    dispatcher.registerCollisionCreateFunc(CAPSULE_SHAPE_PROXYTYPE, BOX_SHAPE_PROXYTYPE, &capsuleFirst);
    dispatcher.registerCollisionCreateFunc(BOX_SHAPE_PROXYTYPE, CAPSULE_SHAPE_PROXYTYPE, &boxFirst);
    return true;
}

}  // namespace engine::detail
