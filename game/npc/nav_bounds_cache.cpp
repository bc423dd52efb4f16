/*
 * Keeps a box around the navigation mesh and, for each search radius in use, a grid over that box
 * whose cells record how low and how high the "Ped" triangles reachable from them lie. The public
 * queries all go through Refresh first, which drops the box and the grids when the navigation
 * build count changes. MapFor then builds a grid the first time its radius is asked for. Wherever
 * the grid cannot decide, MayFindPed answers true, which leaves the decision to the real mesh
 * search.
 */
#include "game/npc/nav_bounds_cache.h"

#include <algorithm>
#include <cmath>

#include "engine/navigation/navigation.h"
#include "engine/navigation/navigation_system.h"

namespace game {

using engine::Vector3;

namespace {
// Nearest points on a polygon's rim take their height from its corners, which may stand off the
// detail triangles by up to the detail sampling error: far more than that is allowed for [m].
constexpr float kHeightSlack = 2.0f;
constexpr int kMaxCellsPerSide = 512;
// Search distances with a map of their own; others search the mesh every time.
constexpr std::size_t kMaxMaps = 4;
}  // namespace

bool NavBoundsCache::Get(engine::World& world, Vector3& min, Vector3& max) {
    Refresh(world);
    min = m_Min;
    max = m_Max;
    return m_Valid;
}

int NavBoundsCache::PedArea(engine::World& world) {
    Refresh(world);
    return m_PedArea;
}

bool NavBoundsCache::MayFindPed(engine::World& world, const Vector3& point, float radius) {
    Refresh(world);
    if (!m_Valid || m_PedArea < 0) return true;
    const Map* map = MapFor(world, radius);
    if (!map) return true;
    const int x = CellOf(*map, point.x, m_Min.x, map->Columns), z = CellOf(*map, point.z, m_Min.z, map->Rows);
    if (x < 0 || z < 0) return true;  // outside the map: ask the mesh
    const Cell& c = map->Cells[static_cast<std::size_t>(z * map->Columns + x)];
    // A cell that no "Ped" triangle reaches still holds Low = infinity and High = -infinity, so
    // the first test fails and the point is turned away. Otherwise the height must fit: with
    // radius 1 and a cell from 0 to 0.2, y may lie between -3 and 3.2.
    return c.Low <= c.High && point.y >= c.Low - radius - kHeightSlack && point.y <= c.High + radius + kHeightSlack;
}

void NavBoundsCache::Refresh(engine::World& world) {
    auto* nav = engine::NavigationSystem::Of(world);
    const int build = nav ? nav->BuildCount() : -1;
    // Only a valid result is kept: while the mesh is empty, each call measures again even if the
    // build count has not moved.
    if (m_Valid && build == m_Build) return;
    m_Build = build;
    m_Valid = false;
    // The grids are laid out from m_Min and filled for one area index, so they cannot outlive
    // either. Pointers handed out by MapFor die here.
    m_Maps.clear();
    m_PedArea = engine::Navigation::GetAreaFromName(world, "Ped");
    const engine::NavTriangulation mesh = engine::Navigation::CalculateTriangulation(world);
    if (mesh.Vertices.empty()) return;
    m_Min = Vector3{INFINITY, INFINITY, INFINITY};
    m_Max = Vector3{-INFINITY, -INFINITY, -INFINITY};
    for (const Vector3& v : mesh.Vertices) {
        m_Min = Vector3::Min(m_Min, v);
        m_Max = Vector3::Max(m_Max, v);
    }
    m_Valid = true;
}

int NavBoundsCache::CellOf(const Map& map, float v, float origin, int count) const {
    const float f = (v - origin) / map.CellSize;
    // Written as a negation so that NaN is rejected too. A point on the box's far edge can give f
    // == count, for example 10 / 1 with 10 columns, and counts as outside.
    if (!(f >= 0.0f) || f >= static_cast<float>(count)) return -1;
    return std::min(static_cast<int>(f), count - 1);
}

const NavBoundsCache::Map* NavBoundsCache::MapFor(engine::World& world, float radius) {
    for (const Map& m : m_Maps)
        if (m.Radius == radius) return &m;
    // The pointer returned must be used at once: adding a map for another radius may move the
    // vector's elements.
    if (!(radius > 0.0f) || m_Maps.size() >= kMaxMaps) return nullptr;
    Map& map = m_Maps.emplace_back();
    map.Radius = radius;
    const float width = m_Max.x - m_Min.x, depth = m_Max.z - m_Min.z;
    // Cells are at least one radius wide, and larger on big meshes to cap the grid. A box of 1000
    // by 200 with radius 1 gets cells of 1.953, hence 512 columns and 103 rows.
    map.CellSize = std::max({radius, width / kMaxCellsPerSide, depth / kMaxCellsPerSide});
    map.Columns = std::max(1, static_cast<int>(std::ceil(width / map.CellSize)));
    map.Rows = std::max(1, static_cast<int>(std::ceil(depth / map.CellSize)));
    map.Cells.assign(static_cast<std::size_t>(map.Columns * map.Rows), Cell{INFINITY, -INFINITY});
    const engine::NavTriangulation mesh = engine::Navigation::CalculateTriangulation(world);
    for (std::size_t t = 0; t < mesh.Areas.size(); ++t) {
        if (mesh.Areas[t] != m_PedArea) continue;
        Vector3 lo{INFINITY, INFINITY, INFINITY}, hi{-INFINITY, -INFINITY, -INFINITY};
        for (std::size_t k = 0; k < 3; ++k) {
            const Vector3& v = mesh.Vertices[static_cast<std::size_t>(mesh.Indices[t * 3 + k])];
            lo = Vector3::Min(lo, v);
            hi = Vector3::Max(hi, v);
        }
        // Every cell a point within radius of the triangle can fall in.
        const float cell = map.CellSize;
        // With cell size 1 and radius 1, a triangle spanning 3.2 to 4.5 from the box's edge marks
        // columns 2 to 5. The clamps drop the part that hangs over the grid.
        const int x0 = std::max(0, static_cast<int>(std::floor((lo.x - radius - m_Min.x) / cell)));
        const int x1 = std::min(map.Columns - 1, static_cast<int>(std::floor((hi.x + radius - m_Min.x) / cell)));
        const int z0 = std::max(0, static_cast<int>(std::floor((lo.z - radius - m_Min.z) / cell)));
        const int z1 = std::min(map.Rows - 1, static_cast<int>(std::floor((hi.z + radius - m_Min.z) / cell)));
        for (int z = z0; z <= z1; ++z)
            for (int x = x0; x <= x1; ++x) {
                Cell& c = map.Cells[static_cast<std::size_t>(z * map.Columns + x)];
                // The whole triangle's height range goes into each cell, even where a slope is
                // lower or higher there. That only widens the range, so no reachable ground is
                // lost.
                c.Low = std::min(c.Low, lo.y);
                c.High = std::max(c.High, hi.y);
            }
    }
    return &map;
}

}  // namespace game
