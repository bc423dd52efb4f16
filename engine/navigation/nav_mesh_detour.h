#pragma once
// Private to engine/navigation (and its benchmark): the Detour objects behind a NavMesh.
// Needs the Recast include directory, which only this folder's targets get.

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include <DetourNavMesh.h>
#include <DetourNavMeshQuery.h>

#include "engine/navigation/nav_mesh.h"

namespace engine {

struct DetourMeshDeleter {
    void operator()(dtNavMesh* p) const { dtFreeNavMesh(p); }
};
struct DetourQueryDeleter {
    void operator()(dtNavMeshQuery* p) const { dtFreeNavMeshQuery(p); }
};

struct NavMesh::Impl {
    NavBuildSettings Settings;
    NavBuildStats Stats;
    bool FromCache = false;
    std::vector<std::string> AreaNames;
    std::vector<float> AreaCosts;
    /// Raised by every cost change so crowds know to refresh their filters.
    int CostVersion = 0;
    std::unique_ptr<dtNavMesh, DetourMeshDeleter> Mesh;
    std::unique_ptr<dtNavMeshQuery, DetourQueryDeleter> Query;
    float Extents[3] = {1.0f, 2.0f, 1.0f};
    Vector3 BoundsMin, BoundsMax;

    /// Triangulation, built on first request.
    mutable std::unique_ptr<NavTriangulation> Triangles;

    struct PolyArea {
        dtPolyRef Ref;
        float Area;
        int AreaIndex;
    };
    /// Every polygon with its surface, and per mask the running sum for random picks.
    std::vector<PolyArea> Polys;
    mutable std::unordered_map<NavAreaMask, std::vector<float>> Cumulative;

    /// Scratch of the mesh-wide path query.
    mutable std::vector<dtPolyRef> PathPolys;
    mutable std::vector<float> PathCorners;

    /// A filter allowing the masked areas with the mesh's current costs.
    void MakeFilter(NavAreaMask mask, dtQueryFilter& filter) const;
};

inline const dtNavMesh& DetourMesh(const NavMesh& mesh) { return *mesh.Internal().Mesh; }

}  // namespace engine
