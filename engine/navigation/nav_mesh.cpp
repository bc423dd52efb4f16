/*
 * Turns build input into a Detour mesh, or loads that mesh from a cache file, then answers point,
 * path, random-point and triangulation queries on it. The constructor fills one Impl that the
 * methods share: mesh, query object, area costs, polygon list and scratch buffers. Searches build
 * a fresh filter from the current costs, so a changed cost counts from the next call. Path
 * searches write into the shared buffers, and RandomPoint and Triangulation keep their tables
 * after first use, so even const methods change state and must not overlap.
 */
#include "engine/navigation/nav_mesh.h"

#include <algorithm>
#include <chrono>
#include <cmath>

#include <DetourCommon.h>

#include "engine/log/log.h"
#include "engine/navigation/nav_mesh_builder.h"
#include "engine/navigation/nav_mesh_cache.h"
#include "engine/navigation/nav_mesh_detour.h"

namespace engine {

namespace {

constexpr int kMaxPathPolys = 2048;
constexpr int kMaxCorners = 2048;

Vector3 ToVector(const float* v) { return {v[0], v[1], v[2]}; }

// Fans the polygon out from its first corner and sums the triangles. dtTriArea2D works in the xz
// plane and gives twice the area, so a 2 x 3 rectangle yields 6 + 6 = 12. RandomPoint only
// compares these values with each other, so the factor cancels out.
float PolySurface(const dtMeshTile& tile, const dtPoly& poly) {
    float area = 0;
    const float* a = &tile.verts[poly.verts[0] * 3];
    for (int i = 2; i < poly.vertCount; ++i)
        area += std::fabs(dtTriArea2D(a, &tile.verts[poly.verts[i - 1] * 3], &tile.verts[poly.verts[i] * 3]));
    return area;
}

// Detail triangles number the polygon's own corners first and the extra detail vertices after
// them. With 4 corners, idx 3 is the last corner and idx 5 is detailVerts entry vertBase + 1.
const float* DetailVertex(const dtMeshTile& tile, const dtPoly& poly, const dtPolyDetail& pd, unsigned char idx) {
    if (idx < poly.vertCount) return &tile.verts[poly.verts[idx] * 3];
    return &tile.detailVerts[(pd.vertBase + idx - poly.vertCount) * 3];
}

}  // namespace

float NavPath::Length() const {
    float length = 0;
    for (size_t i = 1; i < Corners.size(); ++i) length += Vector3::Distance(Corners[i - 1], Corners[i]);
    return length;
}

void NavMesh::Impl::MakeFilter(NavAreaMask mask, dtQueryFilter& filter) const {
    // Detour lets a polygon through when its flags share a bit with the include flags. Flags are
    // 16 bits wide, so higher mask bits are dropped here, and a mask of 0 matches nothing.
    filter.setIncludeFlags(static_cast<unsigned short>(mask & 0xFFFFu));
    filter.setExcludeFlags(0);
    for (size_t i = 0; i < AreaCosts.size(); ++i) filter.setAreaCost(static_cast<int>(i), AreaCosts[i]);
}

NavMesh::NavMesh(const NavBuildInput& input, const NavBuildSettings& settings, const std::filesystem::path& cacheDir)
    : m_Impl(std::make_unique<Impl>()) {
    Impl& m = *m_Impl;
    m.Settings = settings;
    m.AreaNames = NavAreaNames(settings);
    // Three fixed costs come first, so the first area from the settings gets cost index 3.
    // AreaNames must keep the same order and length, because AreaCount() is taken from the names
    // but also guards access to the costs.
    m.AreaCosts = {1.0f, 1.0f, 2.0f};
    for (const NavAreaDef& def : settings.Areas) {
        // Written as a negated comparison so that NaN is refused along with zero and negative
        // costs.
        if (!(def.Cost > 0)) throw NavigationError("navigation settings: area '" + def.Name + "' needs a cost > 0");
        m.AreaCosts.push_back(def.Cost);
    }
    if (cacheDir.empty()) {
        m.Mesh.reset(BuildDetourNavMesh(input, settings, m.AreaNames, m.Stats));
    } else {
        const auto begin = std::chrono::steady_clock::now();
        const std::uint64_t key = NavMeshCache::Key(input, settings, m.AreaNames);
        const std::filesystem::path file = NavMeshCache::FileFor(cacheDir, key);
        m.Mesh.reset(NavMeshCache::Load(file, key, m.Stats));
        // A null mesh from Load means there was no usable file, and the else branch below then
        // builds as if without a cache.
        m.FromCache = m.Mesh != nullptr;
        if (m.FromCache) {
            // On a cache hit BuildMs holds the time for computing the key and loading, since the
            // clock started before both.
            m.Stats.BuildMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - begin).count();
            Log().info("navigation: {} tiles, {} polygons from the cache in {:.0f} ms", m.Stats.Tiles, m.Stats.Polygons,
                       m.Stats.BuildMs);
        } else {
            m.Mesh.reset(BuildDetourNavMesh(input, settings, m.AreaNames, m.Stats));
            // A failed write only costs a rebuild next time; the mesh just built is used either
            // way.
            if (!NavMeshCache::Save(file, key, *m.Mesh))
                Log().warn("navigation: could not write the cache {}", file.string());
        }
    }
    // The query keeps a pointer to the mesh, so the mesh has to exist first. MaxSearchNodes limits
    // how far one search can spread; a search that runs out of nodes ends in a partial path.
    m.Query.reset(dtAllocNavMeshQuery());
    if (!m.Query || dtStatusFailed(m.Query->init(m.Mesh.get(), settings.MaxSearchNodes)))
        throw NavigationError("navigation: out of memory for the query");
    // Allocated once and reused by every CalculatePath call, so searches need no buffers of their
    // own. A corner takes three floats, hence the factor 3 below.
    m.PathPolys.resize(kMaxPathPolys);
    m.PathCorners.resize(static_cast<size_t>(kMaxCorners) * 3);
    // Half sizes with a lower limit: a radius of 0.4 gives max(1, 0.8) = 1, a radius of 0.75 gives
    // 1.5.
    m.Extents[0] = m.Extents[2] = std::max(1.0f, settings.AgentRadius * 2.0f);
    m.Extents[1] = std::max(2.0f, settings.AgentHeight);

    const dtNavMesh& mesh = *m.Mesh;
    // The box starts inside out, so the first vertex sets both ends, and lo stays above hi if
    // there are no vertices.
    float lo[3] = {1e30f, 1e30f, 1e30f}, hi[3] = {-1e30f, -1e30f, -1e30f};
    for (int t = 0; t < mesh.getMaxTiles(); ++t) {
        const dtMeshTile* tile = mesh.getTile(t);
        // getTile also returns unused slots, which have no header.
        if (!tile || !tile->header) continue;
        for (int i = 0; i < tile->header->vertCount; ++i) {
            dtVmin(lo, &tile->verts[i * 3]);
            dtVmax(hi, &tile->verts[i * 3]);
        }
        // Detail vertices follow the ground more closely and can lie above or below the polygon
        // corners, so they count too.
        for (int i = 0; i < tile->header->detailVertCount; ++i) {
            dtVmin(lo, &tile->detailVerts[i * 3]);
            dtVmax(hi, &tile->detailVerts[i * 3]);
        }
        // The base reference has polygon index 0 in its low bits, so OR-ing in i gives the full
        // reference of polygon i.
        const dtPolyRef base = mesh.getPolyRefBase(tile);
        for (int i = 0; i < tile->header->polyCount; ++i) {
            const dtPoly& poly = tile->polys[i];
            // Off-mesh links are polygons too, but they have no surface to pick points on.
            if (poly.getType() != DT_POLYTYPE_GROUND) continue;
            m.Polys.push_back({base | static_cast<dtPolyRef>(i), PolySurface(*tile, poly), poly.getArea()});
        }
    }
    // One axis is enough to test, as all three are updated together. Without vertices the bounds
    // keep their initial values.
    if (lo[0] <= hi[0]) {
        m.BoundsMin = ToVector(lo);
        m.BoundsMax = ToVector(hi);
    }
}

NavMesh::~NavMesh() = default;

int NavMesh::AreaIndex(std::string_view name) const {
    const auto& names = m_Impl->AreaNames;
    for (size_t i = 0; i < names.size(); ++i)
        if (names[i] == name) return static_cast<int>(i);
    return -1;
}

const std::string& NavMesh::AreaName(int area) const {
    // Static, so the returned reference stays valid after the call.
    static const std::string none;
    const auto& names = m_Impl->AreaNames;
    return area >= 0 && area < static_cast<int>(names.size()) ? names[static_cast<size_t>(area)] : none;
}

int NavMesh::AreaCount() const { return static_cast<int>(m_Impl->AreaNames.size()); }

float NavMesh::AreaCost(int area) const {
    // 0 cannot be mistaken for a real cost, because the constructor and SetAreaCost accept only
    // values above 0.
    if (area < 0 || area >= AreaCount()) return 0;
    return m_Impl->AreaCosts[static_cast<size_t>(area)];
}

void NavMesh::SetAreaCost(int area, float cost) {
    if (area < 0 || area >= AreaCount())
        throw NavigationError("navigation: no area " + std::to_string(area) + " to set a cost on");
    if (!(cost > 0)) throw NavigationError("navigation: area cost must be > 0");
    m_Impl->AreaCosts[static_cast<size_t>(area)] = cost;
    // Filters here read the costs anew per search; the counter lets holders of longer-lived copies
    // notice the change.
    ++m_Impl->CostVersion;
}

std::optional<Vector3> NavMesh::FindNearestPoint(const Vector3& point, float maxDistance, NavAreaMask areaMask) const {
    Vector3 found;
    int area = 0;
    if (!FindNearestPoint(point, maxDistance, areaMask, found, area)) return std::nullopt;
    return found;
}

bool NavMesh::FindNearestPoint(const Vector3& point, float maxDistance, NavAreaMask areaMask, Vector3& found,
                               int& area) const {
    // Also turns away NaN, which would slip past a plain maxDistance < 0 test.
    if (!(maxDistance >= 0)) return false;
    dtQueryFilter filter;
    m_Impl->MakeFilter(areaMask, filter);
    // A distance of 0 still needs a box with some size to find a polygon; the check after the
    // search then applies the real limit.
    const float r = std::max(maxDistance, 1e-3f);
    const float ext[3] = {r, r, r};
    dtPolyRef ref = 0;
    float nearest[3];
    m_Impl->Query->findNearestPoly(&point.x, ext, &filter, &ref, nearest);
    if (!ref) return false;
    const Vector3 hit = ToVector(nearest);
    // The search works with a box, not a sphere. With maxDistance 2, a hit 1.5 away on each axis
    // is inside the box but about 2.6 away, so it is refused here.
    if (Vector3::Distance(hit, point) > maxDistance) return false;
    unsigned char polyArea = 0;
    m_Impl->Mesh->getPolyArea(ref, &polyArea);
    found = hit;
    area = polyArea;
    return true;
}

bool NavMesh::IsOnMesh(const Vector3& point, NavAreaMask areaMask) const {
    dtQueryFilter filter;
    m_Impl->MakeFilter(areaMask, filter);
    dtPolyRef ref = 0;
    float nearest[3];
    // Same box as for the ends in CalculatePath, so a point accepted here also finds its polygon
    // there with the same mask.
    m_Impl->Query->findNearestPoly(&point.x, m_Impl->Extents, &filter, &ref, nearest);
    return ref != 0;
}

NavPath NavMesh::CalculatePath(const Vector3& from, const Vector3& to, NavAreaMask areaMask) const {
    NavPath path;
    CalculatePath(from, to, areaMask, path);
    return path;
}

bool NavMesh::CalculatePath(const Vector3& from, const Vector3& to, NavAreaMask areaMask, NavPath& out) const {
    // Set before any early return, so a failed search never leaves an old path in out. clear()
    // keeps the capacity for the next call.
    out.Status = NavPathStatus::Invalid;
    out.Corners.clear();
    const Impl& m = *m_Impl;
    dtQueryFilter filter;
    m.MakeFilter(areaMask, filter);
    dtPolyRef startRef = 0, endRef = 0;
    float startPos[3], endPos[3];
    m.Query->findNearestPoly(&from.x, m.Extents, &filter, &startRef, startPos);
    if (!startRef) return false;
    m.Query->findNearestPoly(&to.x, m.Extents, &filter, &endRef, endPos);
    if (!endRef) return false;

    int polyCount = 0;
    // An unreachable target is not a failure: Detour then returns the corridor to the polygon it
    // got closest with.
    if (dtStatusFailed(m.Query->findPath(startRef, endRef, startPos, endPos, &filter, m.PathPolys.data(), &polyCount,
                                         kMaxPathPolys)) ||
        polyCount == 0)
        return false;
    int cornerCount = 0;
    // Pulls the polygon corridor tight into corner points. The two null arguments are per-corner
    // flags and polygon references, which are not needed.
    if (dtStatusFailed(m.Query->findStraightPath(startPos, endPos, m.PathPolys.data(), polyCount, m.PathCorners.data(), nullptr,
                                                 nullptr, &cornerCount, kMaxCorners)) ||
        cornerCount == 0)
        return false;
    out.Corners.reserve(static_cast<size_t>(cornerCount));
    for (int i = 0; i < cornerCount; ++i) out.Corners.push_back(ToVector(&m.PathCorners[static_cast<size_t>(i) * 3]));
    // The corridor ends in endRef only if the target was reached. One cut off at kMaxPathPolys
    // therefore also counts as Partial.
    out.Status = m.PathPolys[static_cast<size_t>(polyCount - 1)] == endRef ? NavPathStatus::Complete : NavPathStatus::Partial;
    return true;
}

std::optional<Vector3> NavMesh::RandomPoint(NavAreaMask areaMask, const std::function<float()>& random) const {
    const Impl& m = *m_Impl;
    // Running sums per mask, built on first use and kept, since the polygon list is only filled in
    // the constructor. Polygons outside the mask repeat the previous sum: areas 2, 1 (excluded), 3
    // give 2, 2, 5.
    auto it = m.Cumulative.find(areaMask);
    if (it == m.Cumulative.end()) {
        std::vector<float> sums(m.Polys.size());
        float total = 0;
        for (size_t i = 0; i < m.Polys.size(); ++i) {
            if (areaMask & (1u << m.Polys[i].AreaIndex)) total += m.Polys[i].Area;
            sums[i] = total;
        }
        it = m.Cumulative.emplace(areaMask, std::move(sums)).first;
    }
    const std::vector<float>& sums = it->second;
    if (sums.empty() || sums.back() <= 0) return std::nullopt;

    // Staying below 1 keeps pick under the total, so upper_bound finds an entry even if random()
    // returns 1.
    auto unit = [&] { return std::clamp(random(), 0.0f, 0.99999f); };
    const float pick = unit() * sums.back();
    // Finds the first sum above pick. With sums 2, 2, 5 a pick of 1.9 gives index 0 and a pick of
    // 2 gives index 2; the excluded polygon can never be first.
    const size_t index = std::min(static_cast<size_t>(std::upper_bound(sums.begin(), sums.end(), pick) - sums.begin()),
                                  sums.size() - 1);
    const dtPolyRef ref = m.Polys[index].Ref;
    const dtMeshTile* tile = nullptr;
    const dtPoly* poly = nullptr;
    // The reference came from this same mesh in the constructor, so Detour's validity check can be
    // skipped.
    m.Mesh->getTileAndPolyByRefUnsafe(ref, &tile, &poly);
    float verts[3 * DT_VERTS_PER_POLYGON];
    float areas[DT_VERTS_PER_POLYGON];
    for (int i = 0; i < poly->vertCount; ++i) dtVcopy(&verts[i * 3], &tile->verts[poly->verts[i] * 3]);
    const float s = unit(), t = unit();
    float point[3];
    dtRandomPointInConvexPoly(verts, poly->vertCount, areas, s, t, point);
    // The point lies on the flat polygon, while the detail mesh has the finer height. The flat
    // height remains if the lookup fails.
    float height = point[1];
    m.Query->getPolyHeight(ref, point, &height);
    point[1] = height;
    return ToVector(point);
}

const NavTriangulation& NavMesh::Triangulation() const {
    const Impl& m = *m_Impl;
    if (m.Triangles) return *m.Triangles;
    // Filled locally and stored only when complete, so an exception on the way leaves no
    // half-built result behind.
    auto tri = std::make_unique<NavTriangulation>();
    const dtNavMesh& mesh = *m.Mesh;
    for (int t = 0; t < mesh.getMaxTiles(); ++t) {
        const dtMeshTile* tile = mesh.getTile(t);
        if (!tile || !tile->header) continue;
        for (int i = 0; i < tile->header->polyCount; ++i) {
            const dtPoly& poly = tile->polys[i];
            if (poly.getType() != DT_POLYTYPE_GROUND) continue;
            const dtPolyDetail& pd = tile->detailMeshes[i];
            // Detail vertices are shared within one polygon only.
            const int base = static_cast<int>(tri->Vertices.size());
            // Corners first, then extra vertices: the numbering the detail triangles use, so base
            // + d[k] hits the right one.
            const int count = poly.vertCount + pd.vertCount;
            for (int k = 0; k < count; ++k)
                tri->Vertices.push_back(ToVector(DetailVertex(*tile, poly, pd, static_cast<unsigned char>(k))));
            for (int j = 0; j < pd.triCount; ++j) {
                // A detail triangle takes four bytes: three vertex numbers and a byte of edge
                // flags, which is not read.
                const unsigned char* d = &tile->detailTris[(pd.triBase + static_cast<unsigned int>(j)) * 4];
                for (int k = 0; k < 3; ++k) tri->Indices.push_back(base + d[k]);
                tri->Areas.push_back(poly.getArea());
            }
        }
    }
    m.Triangles = std::move(tri);
    return *m.Triangles;
}

Vector3 NavMesh::BoundsMin() const { return m_Impl->BoundsMin; }
Vector3 NavMesh::BoundsMax() const { return m_Impl->BoundsMax; }

Vector3 NavMesh::QueryExtents() const { return ToVector(m_Impl->Extents); }

const NavBuildSettings& NavMesh::Settings() const { return m_Impl->Settings; }
const NavBuildStats& NavMesh::Stats() const { return m_Impl->Stats; }
bool NavMesh::FromCache() const { return m_Impl->FromCache; }

}  // namespace engine
