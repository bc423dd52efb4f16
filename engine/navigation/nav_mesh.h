#pragma once
// The navigation mesh of a scene: built once at load from the static colliders, then queried for
// nearest points, paths, random points and its triangulation. Main thread only.

#include <functional>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "engine/math/vector.h"
#include "engine/navigation/nav_types.h"

namespace engine {

class NavMesh {
public:
    /// Builds the mesh; throws NavigationError on bad input or settings. With a cache folder the mesh
    /// is read from the file its inputs and settings name there when that file is sound, and built and
    /// written there otherwise (a stale or damaged file is rebuilt, never trusted).
    NavMesh(const NavBuildInput& input, const NavBuildSettings& settings, const std::filesystem::path& cacheDir = {});
    ~NavMesh();
    NavMesh(const NavMesh&) = delete;
    NavMesh& operator=(const NavMesh&) = delete;

    /// Index of a named area, -1 when unknown.
    int AreaIndex(std::string_view name) const;
    /// Name of an area ("" out of range).
    const std::string& AreaName(int area) const;
    int AreaCount() const;
    /// Cost per metre of an area [1 = plain ground].
    float AreaCost(int area) const;
    /// Changes an area's cost for later searches (crowds pick it up on their next update).
    void SetAreaCost(int area, float cost);

    /// Nearest mesh point within maxDistance [m] on the given areas; none when nothing is that close.
    std::optional<Vector3> FindNearestPoint(const Vector3& point, float maxDistance,
                                            NavAreaMask areaMask = kAllNavAreas) const;
    /// Same, also giving the area of the polygon found; false (outputs untouched) when nothing is that close.
    bool FindNearestPoint(const Vector3& point, float maxDistance, NavAreaMask areaMask, Vector3& found, int& area) const;
    /// True when a mesh point of the given areas lies within the query box around point.
    bool IsOnMesh(const Vector3& point, NavAreaMask areaMask = kAllNavAreas) const;
    /// Path between two points; either end further than QueryExtents() from the mesh makes it invalid.
    NavPath CalculatePath(const Vector3& from, const Vector3& to, NavAreaMask areaMask = kAllNavAreas) const;
    /// Same, reusing out's corner storage; returns true unless the path is invalid.
    bool CalculatePath(const Vector3& from, const Vector3& to, NavAreaMask areaMask, NavPath& out) const;
    /// Uniformly random point over the surface of the given areas; random() must return values in [0, 1).
    std::optional<Vector3> RandomPoint(NavAreaMask areaMask, const std::function<float()>& random) const;
    /// Triangles of the walkable surface with their areas (computed once).
    const NavTriangulation& Triangulation() const;
    /// Corners of the box around all mesh vertices; both zero for an empty mesh.
    Vector3 BoundsMin() const;
    Vector3 BoundsMax() const;

    /// Half size of the box in which path ends and agents look for the mesh [m].
    Vector3 QueryExtents() const;

    const NavBuildSettings& Settings() const;
    const NavBuildStats& Stats() const;
    /// True when the mesh came from the disk cache rather than a build.
    bool FromCache() const;

    struct Impl;
    /// For the crowd and benchmarks inside this folder (see nav_mesh_detour.h).
    Impl& Internal() const { return *m_Impl; }

private:
    std::unique_ptr<Impl> m_Impl;
};

}  // namespace engine
