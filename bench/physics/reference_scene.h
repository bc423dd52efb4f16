#pragma once
// The solids of a Bullet world as exact shapes, for judging the answers of ours and of Bullet's own
// queries against brute force (engine/physics/test_support/reference_solid.h).

#include <btBulletDynamicsCommon.h>

#include <unordered_map>
#include <vector>

#include "engine/physics/test_support/reference_solid.h"

namespace bench {

using engine::testing::Dvec;
using engine::testing::ReferenceSolid;

class ReferenceScene {
public:
    /// Every box, sphere and capsule of the world (compound parts too), each named by its collider.
    explicit ReferenceScene(const btCollisionWorld& world);

    /// The solid of a collider, or null for shapes it does not know (meshes).
    const ReferenceSolid* Find(int collider) const;
    /// The same box with its edges and corners rounded by Bullet's collision margin, as Bullet's GJK sees it.
    const ReferenceSolid* Rounded(int collider) const;
    /// Solids whose bounds meet the given box.
    void Near(const Dvec& min, const Dvec& max, std::vector<const ReferenceSolid*>& out) const;

    /// The collider behind a shape Bullet hands back (a compound's part included).
    static int ColliderOf(const btCollisionShape* shape) { return shape ? shape->getUserIndex() : -1; }

private:
    void Add(const btCollisionShape& shape, const btTransform& frame);

    std::vector<ReferenceSolid> m_Solids, m_Rounded;
    std::vector<Dvec> m_Min, m_Max;
    std::unordered_map<int, size_t> m_Index;
};

}  // namespace bench
