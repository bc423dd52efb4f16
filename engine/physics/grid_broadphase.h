#pragma once
// Bullet's tree broadphase, which also files every object's bounds in a coarse grid over the ground
// plane. A short cast (a walker's ground ray and headroom sweep, a car's look-ahead along its street)
// looks at the few objects filed in the cells it crosses instead of walking the whole tree, whose
// slab test per node cannot skip what the cast does not look for. Every bounds change goes through
// setAabb, and every object in or out through createProxy and destroyProxy, so the grid never lags
// the tree.

#include <btBulletCollisionCommon.h>

#include <cstdint>
#include <vector>

namespace engine::detail {

class GridBroadphase final : public btDbvtBroadphase {
public:
    /// Side of a grid cell [m]: a street look-ahead of 10–25 m covers a few.
    static constexpr float kCell = 8.0f;
    /// An object spanning more cells than this (the city's ground) is kept on one list that every
    /// walk looks at; a block or a wall along the city's edge is filed cell by cell.
    static constexpr int kMaxCells = 128;
    /// A walk over more cells than this goes through the tree instead.
    static constexpr int kMaxWalkCells = 48;

    btBroadphaseProxy* createProxy(const btVector3& aabbMin, const btVector3& aabbMax, int shapeType, void* userPtr,
                                   int collisionFilterGroup, int collisionFilterMask, btDispatcher* dispatcher) override;
    void destroyProxy(btBroadphaseProxy* proxy, btDispatcher* dispatcher) override;
    void setAabb(btBroadphaseProxy* proxy, const btVector3& aabbMin, const btVector3& aabbMax,
                 btDispatcher* dispatcher) override;

    /// As rayTest, over the grid: every object whose bounds, widened by [aabbMin, aabbMax], the ray
    /// meets is handed to the callback (not in the tree's order, so only a tie between two objects
    /// at the very same distance could end otherwise), until it returns false. False, handing over
    /// nothing, when the ray crosses too many cells: ask the tree then.
    bool RayTestGrid(const btVector3& rayFrom, const btVector3& rayTo, btBroadphaseRayCallback& callback,
                     const btVector3& aabbMin, const btVector3& aabbMax);

private:
    struct Member {
        btBroadphaseProxy* Proxy = nullptr;
        int X0 = 0, Z0 = 0, X1 = -1, Z1 = -1;  // cells it is filed in; X1 < X0: the large list
        std::uint32_t Stamp = 0;
    };
    static int CellOf(float v);
    static std::size_t Bucket(int x, int z);
    void File(int member, const btVector3& aabbMin, const btVector3& aabbMax);
    void Unfile(int member);

    std::vector<Member> m_Members;
    std::vector<std::vector<int>> m_Buckets = std::vector<std::vector<int>>(4096);
    std::vector<int> m_Large;
    std::uint32_t m_Stamp = 0;
};

}  // namespace engine::detail
