#pragma once
// Bullet's tree broadphase, which also files every rigid body's bounds in a coarse grid over the
// ground plane. A look along a street for cars and people (layers that only bodies are on) walks a
// few grid cells of bodies instead of the whole tree, whose leaves are mostly the city's standalone
// colliders. Every bounds change goes through setAabb, and every object in or out through
// createProxy and destroyProxy, so the grid never lags the tree.

#include <btBulletCollisionCommon.h>

#include <cstdint>
#include <vector>

namespace engine::detail {

class BodyBroadphase final : public btDbvtBroadphase {
public:
    /// Side of a grid cell [m]: a street look-ahead of 10–25 m covers a few.
    static constexpr float kCell = 8.0f;
    /// A body spanning more cells than this is kept on one list looked at by every walk.
    static constexpr int kMaxCells = 16;
    /// A walk over more cells than this goes through the tree instead.
    static constexpr int kMaxWalkCells = 48;

    btBroadphaseProxy* createProxy(const btVector3& aabbMin, const btVector3& aabbMax, int shapeType, void* userPtr,
                                   int collisionFilterGroup, int collisionFilterMask, btDispatcher* dispatcher) override;
    void destroyProxy(btBroadphaseProxy* proxy, btDispatcher* dispatcher) override;
    void setAabb(btBroadphaseProxy* proxy, const btVector3& aabbMin, const btVector3& aabbMax,
                 btDispatcher* dispatcher) override;

    /// The layers (filter groups) some collider without a body is on.
    std::uint32_t StandaloneGroups() const;
    /// As rayTest, but over the rigid bodies only: every body whose bounds, widened by [aabbMin,
    /// aabbMax], the ray meets is handed to the callback (not in the tree's order), until it returns
    /// false. False, handing over nothing, when the ray is too long for the grid: ask the tree then.
    bool RayTestBodies(const btVector3& rayFrom, const btVector3& rayTo, btBroadphaseRayCallback& callback,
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
    std::vector<btBroadphaseProxy*> m_Standalone;
    mutable std::uint32_t m_StandaloneGroups = 0;
    mutable bool m_StandaloneDirty = false;
    std::uint32_t m_Stamp = 0;
};

}  // namespace engine::detail
