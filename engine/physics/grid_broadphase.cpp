/*
 * Keeps a second index of Bullet's proxies beside the tree, hashed by ground cell, for short
 * casts. Each proxy has a number, its place in m_Members, which is also stored on its collision
 * object and listed in the buckets or in m_Large. The create, destroy and move overrides update
 * tree and grid together, with File and Unfile as matching halves. RayTestGrid reads the lists and
 * stamps members so that each is tested once per walk.
 */
#include "engine/physics/grid_broadphase.h"

#include <LinearMath/btAabbUtil2.h>

#include <algorithm>

namespace engine::detail {

namespace {

// The member an object is filed as, kept on the object itself (-1: none).
int MemberOf(const btBroadphaseProxy* proxy) {
    // The cast requires every proxy's client object to be a btCollisionObject. User index 3
    // belongs to this class while the object is filed; another writer would break the link.
    return static_cast<const btCollisionObject*>(proxy->m_clientObject)->getUserIndex3();
}

void SetMemberOf(btBroadphaseProxy* proxy, int member) {
    static_cast<btCollisionObject*>(proxy->m_clientObject)->setUserIndex3(member);
}

// Removes one occurrence only. Two cells of a member may share a bucket, which then lists it
// twice, and Unfile comes by once per cell. Order is not kept, since the last entry fills the gap.
void EraseValue(std::vector<int>& list, int value) {
    auto it = std::find(list.begin(), list.end(), value);
    if (it == list.end()) return;
    *it = list.back();
    list.pop_back();
}

}  // namespace

int GridBroadphase::CellOf(float v) {
    // Asked four times on every bounds change: a floor by hand, without a call into the maths
    // library. Far outside any city (or not a number) the cells are clamped: such a body is still
    // filed, only more crowded.
    if (!(v > -1.0e6f)) v = -1.0e6f;
    if (!(v < 1.0e6f)) v = 1.0e6f;
    // The cast truncates towards zero, so negative fractions need one less: v = -3 gives c =
    // -0.375 and i = 0, hence cell -1, while v = -8 gives exactly -1 and stays.
    const float c = v * (1.0f / kCell);
    const int i = static_cast<int>(c);
    return i - (c < static_cast<float>(i) ? 1 : 0);
}

// The mask must match the 4096 buckets. Unsigned arithmetic lets negative cells wrap in a defined
// way. Distant cells may share a bucket; the bounds test in RayTestGrid sorts out the strangers.
std::size_t GridBroadphase::Bucket(int x, int z) {
    const auto h = static_cast<std::uint32_t>(x) * 73856093u ^ static_cast<std::uint32_t>(z) * 19349663u;
    return h & 4095u;
}

void GridBroadphase::File(int member, const btVector3& aabbMin, const btVector3& aabbMax) {
    Member& m = m_Members[static_cast<std::size_t>(member)];
    const int x0 = CellOf(aabbMin.x()), x1 = CellOf(aabbMax.x());
    const int z0 = CellOf(aabbMin.z()), z1 = CellOf(aabbMax.z());
    // An object 80 m square spans 11 by 11 cells, 121, and is filed cell by cell; one 100 m square
    // spans at least 13 by 13, 169, and goes on the large list.
    if (static_cast<long>(x1 - x0 + 1) * (z1 - z0 + 1) > kMaxCells) {
        m.X0 = 0;
        m.X1 = -1;
        m_Large.push_back(member);
        return;
    }
    m.X0 = x0;
    m.X1 = x1;
    m.Z0 = z0;
    m.Z1 = z1;
    for (int x = x0; x <= x1; ++x)
        for (int z = z0; z <= z1; ++z) m_Buckets[Bucket(x, z)].push_back(member);
}

// Works from the stored cell range, not the proxy's bounds, because setAabb has already changed
// those when it calls this.
void GridBroadphase::Unfile(int member) {
    const Member& m = m_Members[static_cast<std::size_t>(member)];
    if (m.X1 < m.X0) {
        EraseValue(m_Large, member);
        return;
    }
    for (int x = m.X0; x <= m.X1; ++x)
        for (int z = m.Z0; z <= m.Z1; ++z) EraseValue(m_Buckets[Bucket(x, z)], member);
}

btBroadphaseProxy* GridBroadphase::createProxy(const btVector3& aabbMin, const btVector3& aabbMax, int shapeType,
                                               void* userPtr, int collisionFilterGroup, int collisionFilterMask,
                                               btDispatcher* dispatcher) {
    btBroadphaseProxy* proxy = btDbvtBroadphase::createProxy(aabbMin, aabbMax, shapeType, userPtr, collisionFilterGroup,
                                                             collisionFilterMask, dispatcher);
    const int member = static_cast<int>(m_Members.size());
    m_Members.push_back({proxy});
    SetMemberOf(proxy, member);
    File(member, aabbMin, aabbMax);
    return proxy;
}

// Fills the hole with the last member to keep numbers dense. Destroying 1 of 0..4 unfiles 4 under
// its old number, copies it to place 1 and files it again as 1.
void GridBroadphase::destroyProxy(btBroadphaseProxy* proxy, btDispatcher* dispatcher) {
    const int member = MemberOf(proxy);
    if (member >= 0 && member < static_cast<int>(m_Members.size()) &&
        m_Members[static_cast<std::size_t>(member)].Proxy == proxy) {
        Unfile(member);
        const int last = static_cast<int>(m_Members.size()) - 1;
        if (member != last) {
            // The last member takes the freed place: it is filed again under its new number.
            Unfile(last);
            m_Members[static_cast<std::size_t>(member)] = m_Members.back();
            SetMemberOf(m_Members[static_cast<std::size_t>(member)].Proxy, member);
            const btBroadphaseProxy* moved = m_Members[static_cast<std::size_t>(member)].Proxy;
            m_Members.pop_back();
            File(member, moved->m_aabbMin, moved->m_aabbMax);
        } else {
            m_Members.pop_back();
        }
        SetMemberOf(proxy, -1);
    }
    // Comes last because the base class frees the proxy, which is still read above.
    btDbvtBroadphase::destroyProxy(proxy, dispatcher);
}

void GridBroadphase::setAabb(btBroadphaseProxy* proxy, const btVector3& aabbMin, const btVector3& aabbMax,
                             btDispatcher* dispatcher) {
    btDbvtBroadphase::setAabb(proxy, aabbMin, aabbMax, dispatcher);
    const int member = MemberOf(proxy);
    if (member < 0 || member >= static_cast<int>(m_Members.size())) return;
    const Member& m = m_Members[static_cast<std::size_t>(member)];
    if (m.Proxy != proxy) return;
    // A walker crosses a cell border every few seconds: most moves leave the filing as it is.
    if (m.X1 >= m.X0 && CellOf(aabbMin.x()) == m.X0 && CellOf(aabbMax.x()) == m.X1 && CellOf(aabbMin.z()) == m.Z0 &&
        CellOf(aabbMax.z()) == m.Z1)
        return;
    // Members of the large list get here on every move, as they may have shrunk enough for the
    // cells.
    Unfile(member);
    File(member, aabbMin, aabbMax);
}

bool GridBroadphase::RayTestGrid(const btVector3& rayFrom, const btVector3& rayTo, btBroadphaseRayCallback& callback,
                                 const btVector3& aabbMin, const btVector3& aabbMax) {
    btVector3 lo = rayFrom, hi = rayFrom;
    lo.setMin(rayTo);
    hi.setMax(rayTo);
    lo += aabbMin;
    hi += aabbMax;
    const int x0 = CellOf(lo.x()), x1 = CellOf(hi.x()), z0 = CellOf(lo.z()), z1 = CellOf(hi.z());
    // Counts the whole rectangle around the cast, not just the cells on its line. A thin diagonal
    // over 40 m by 40 m takes 36 cells and is walked; 56 m by 56 m takes 64 and is refused.
    if (static_cast<long>(x1 - x0 + 1) * (z1 - z0 + 1) > kMaxWalkCells) return false;
    // On wrap-around old stamps could match a new walk and hide members, so all are cleared; 0
    // stays reserved for "not visited".
    if (++m_Stamp == 0) {
        for (Member& m : m_Members) m.Stamp = 0;
        m_Stamp = 1;
    }
    // The tree's own test of a leaf: the ray against the bounds widened by the swept shape's box.
    auto visit = [&](int member) {
        Member& m = m_Members[static_cast<std::size_t>(member)];
        if (m.Stamp == m_Stamp) return true;
        m.Stamp = m_Stamp;
        // Growing the bounds lets the swept box be tested as a plain ray: bounds 4..6 and a shape
        // of -1..1 give 3..7.
        const btVector3 bounds[2] = {m.Proxy->m_aabbMin - aabbMax, m.Proxy->m_aabbMax - aabbMin};
        btScalar tmin = 1.0f;
        if (!btRayAabb2(rayFrom, callback.m_rayDirectionInverse, callback.m_signs, bounds, tmin, 0.0f,
                        callback.m_lambda_max))
            return true;
        return callback.process(m.Proxy);
    };
    // Large members are in no bucket, so they are visited separately. When the callback stops the
    // walk the result is still true, as the query has been answered and the tree must not repeat
    // it.
    for (int member : m_Large)
        if (!visit(member)) return true;
    for (int x = x0; x <= x1; ++x)
        for (int z = z0; z <= z1; ++z)
            for (int member : m_Buckets[Bucket(x, z)])
                if (!visit(member)) return true;
    return true;
}

}  // namespace engine::detail
