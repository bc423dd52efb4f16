/*
 * Bakes a triangle soup, obstacle boxes and area volumes into a tiled Detour navigation mesh.
 * BuildDetourNavMesh validates the input, turns boxes into footprints, fixes the grid and sorts
 * triangles into tiles; worker threads then run BuildTile, which takes one tile through Recast's
 * stages to a block of Detour data. The workers share read-only data and write to separate result
 * slots, so the finished tiles are added to the mesh on the calling thread after the join. A
 * failed tile fails the whole build with a NavigationError, while a tile without walkable ground
 * is simply left out.
 */
#include "engine/navigation/nav_mesh_builder.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <memory>
#include <thread>

#include <DetourAlloc.h>
#include <DetourNavMesh.h>
#include <DetourNavMeshBuilder.h>
#include <Recast.h>

#include "engine/log/log.h"
#include "engine/math/quaternion.h"

namespace engine {

namespace {

// Recast area ids: 0 is "nothing", RC_WALKABLE_AREA is plain ground; a marked area i is i + 1.
unsigned char RecastAreaOf(int area) { return static_cast<unsigned char>(area + 1); }
// Area 4 is stored as 5 and comes back as 4. Plain ground has Recast's own id, 63, which the
// subtraction would turn into 62, so it is mapped by itself.
int AreaOfRecast(unsigned char id) { return id == RC_WALKABLE_AREA ? kNavAreaWalkable : id - 1; }

// Keeps Recast's error lines; worker threads must not log while a test captures the log.
class BuildContext final : public rcContext {
public:
    BuildContext() : rcContext(true) { enableTimer(false); }
    std::vector<std::string> Errors;

protected:
    void doLog(const rcLogCategory category, const char* msg, const int len) override {
        // The text is built from the given length. Other categories, such as progress lines, are
        // dropped; Fail quotes the last line kept.
        if (category == RC_LOG_ERROR || category == RC_LOG_WARNING) Errors.emplace_back(msg, static_cast<size_t>(len));
    }
};

// Recast objects must go back through its own free functions, not delete. With these deleters
// every early return in BuildTile releases what it holds.
struct HeightfieldDeleter { void operator()(rcHeightfield* p) const { rcFreeHeightField(p); } };
struct CompactDeleter { void operator()(rcCompactHeightfield* p) const { rcFreeCompactHeightfield(p); } };
struct ContourDeleter { void operator()(rcContourSet* p) const { rcFreeContourSet(p); } };
struct PolyMeshDeleter { void operator()(rcPolyMesh* p) const { rcFreePolyMesh(p); } };
struct DetailDeleter { void operator()(rcPolyMeshDetail* p) const { rcFreePolyMeshDetail(p); } };

struct Footprint {
    float Corners[12];  // four xz corners (y unused by the markers)
    // Bounds of the turned box, for the quick test in Overlaps.
    float MinX, MaxX, MinZ, MaxZ;
    float HMin, HMax;
    unsigned char AreaId;
};

// Turns the box about the vertical axis only and lists its corners in order round the edge, as
// Recast's polygon test needs. A box of size (4, 2, 7) at z = 11.5 without yaw covers x -2..2 and
// z 8..15. The heights come from the caller, since obstacles and volumes use different ones.
Footprint MakeFootprint(const NavBox& box, float hmin, float hmax, unsigned char areaId) {
    Footprint f{};
    const Quaternion turn = Quaternion::Euler(0, box.Yaw, 0);
    const float hx = box.Size.x * 0.5f, hz = box.Size.z * 0.5f;
    const Vector3 local[4] = {{-hx, 0, -hz}, {hx, 0, -hz}, {hx, 0, hz}, {-hx, 0, hz}};
    // Starts inside out, so the first corner sets all four bounds.
    f.MinX = f.MinZ = 1e30f;
    f.MaxX = f.MaxZ = -1e30f;
    for (int i = 0; i < 4; ++i) {
        const Vector3 p = box.Center + turn * local[i];
        f.Corners[i * 3 + 0] = p.x;
        f.Corners[i * 3 + 1] = box.Center.y;
        f.Corners[i * 3 + 2] = p.z;
        f.MinX = std::min(f.MinX, p.x);
        f.MaxX = std::max(f.MaxX, p.x);
        f.MinZ = std::min(f.MinZ, p.z);
        f.MaxZ = std::max(f.MaxZ, p.z);
    }
    f.HMin = hmin;
    f.HMax = hmax;
    f.AreaId = areaId;
    return f;
}

// One tile of the grid and the triangles that reach it or its border; a triangle near an edge is
// listed in several jobs.
struct TileJob {
    int X = 0, Z = 0;
    std::vector<int> Triangles;  // indices into the soup's triangle list
};

// Three outcomes: Data set, a finished tile; Error set, a failed one; neither, a tile with nothing
// to walk on. Data comes from Detour's allocator and belongs to the result until the mesh accepts
// it.
struct TileResult {
    unsigned char* Data = nullptr;
    int Size = 0;
    int Polygons = 0;
    std::string Error;
};

// What the tiles have in common, filled before the workers start and not changed while they run.
// Input and Settings are borrowed and must outlive the build.
struct Shared {
    const NavBuildInput* Input;
    const NavBuildSettings* Settings;
    // Sizes and limits shared by the tiles; BuildTile copies it and sets the bounds of its own
    // tile.
    rcConfig Base;
    float Origin[3];
    float MaxY;
    std::vector<Footprint> Removers;  // obstacles and "Not Walkable" volumes: applied before erosion
    std::vector<Footprint> Markers;   // area volumes: applied after erosion so areas keep their edges
};

// Looks at x and z only, the heights being left to the marking itself. Bounds that merely touch
// count as overlapping.
bool Overlaps(const Footprint& f, const float* bmin, const float* bmax) {
    return f.MaxX >= bmin[0] && f.MinX <= bmax[0] && f.MaxZ >= bmin[2] && f.MinZ <= bmax[2];
}

std::string TileName(const TileJob& job) {
    return "navigation tile (" + std::to_string(job.X) + ", " + std::to_string(job.Z) + ")";
}

// Quotes the latest message, the one closest to the stage that failed.
void Fail(TileResult& out, const TileJob& job, const BuildContext& ctx, const char* stage) {
    out.Error = TileName(job) + ": " + stage + " failed";
    if (!ctx.Errors.empty()) out.Error += " (" + ctx.Errors.back() + ")";
}

// Writes to nothing but out and its own locals, which is what lets several threads run it at once.
// The job must have at least one triangle.
void BuildTile(const Shared& sh, const TileJob& job, TileResult& out) {
    BuildContext ctx;
    rcConfig cfg = sh.Base;
    const float tileWorld = static_cast<float>(cfg.tileSize) * cfg.cs;
    // The box is widened by the border so that erosion and regions at the tile's edge see the
    // ground next door. With 64 cells of 0.2 m and a border of 6, tile 1 runs from 12.8 to 25.6 m
    // and is built from 11.6 to 26.8 m.
    cfg.bmin[0] = sh.Origin[0] + static_cast<float>(job.X) * tileWorld - static_cast<float>(cfg.borderSize) * cfg.cs;
    cfg.bmin[1] = sh.Origin[1];
    cfg.bmin[2] = sh.Origin[2] + static_cast<float>(job.Z) * tileWorld - static_cast<float>(cfg.borderSize) * cfg.cs;
    cfg.bmax[0] = sh.Origin[0] + static_cast<float>(job.X + 1) * tileWorld + static_cast<float>(cfg.borderSize) * cfg.cs;
    cfg.bmax[1] = sh.MaxY;
    cfg.bmax[2] = sh.Origin[2] + static_cast<float>(job.Z + 1) * tileWorld + static_cast<float>(cfg.borderSize) * cfg.cs;

    const NavBuildInput& in = *sh.Input;
    const int nt = static_cast<int>(job.Triangles.size());
    // Copies just this tile's index triples; they still point into the full vertex array, which is
    // passed whole.
    std::vector<int> tris(static_cast<size_t>(nt) * 3);
    for (int t = 0; t < nt; ++t)
        for (int k = 0; k < 3; ++k) tris[static_cast<size_t>(t) * 3 + k] = in.Indices[static_cast<size_t>(job.Triangles[t]) * 3 + k];
    // Recast reads the vertices as plain floats, so Vector3 has to stay three packed floats.
    // Element 0 exists, because the job has a triangle and Validate has checked its indices.
    const float* verts = &in.Vertices[0].x;
    const int nv = static_cast<int>(in.Vertices.size());

    std::unique_ptr<rcHeightfield, HeightfieldDeleter> hf(rcAllocHeightfield());
    if (!hf || !rcCreateHeightfield(&ctx, *hf, cfg.width, cfg.height, cfg.bmin, cfg.bmax, cfg.cs, cfg.ch))
        return Fail(out, job, ctx, "heightfield");
    // Recast's own marking wants one winding; colliders come with either, so the slope test uses |n.y|.
    std::vector<unsigned char> triAreas(static_cast<size_t>(nt), RC_NULL_AREA);
    // The upward part of a unit normal at the steepest slope allowed: 45 degrees gives 0.707, and
    // flatter ground gives more.
    const float walkableY = std::cos(cfg.walkableSlopeAngle * kDeg2Rad);
    for (int t = 0; t < nt; ++t) {
        const Vector3& a = in.Vertices[static_cast<size_t>(tris[static_cast<size_t>(t) * 3])];
        const Vector3 n = Vector3::Cross(in.Vertices[static_cast<size_t>(tris[static_cast<size_t>(t) * 3 + 1])] - a,
                                         in.Vertices[static_cast<size_t>(tris[static_cast<size_t>(t) * 3 + 2])] - a);
        const float len = n.Magnitude();
        // Triangles without area have no normal and stay unwalkable. Steep ones do too, but they
        // are still rasterised, so they block the way and limit headroom.
        if (len > 0 && std::fabs(n.y) / len > walkableY) triAreas[static_cast<size_t>(t)] = RC_WALKABLE_AREA;
    }
    if (!rcRasterizeTriangles(&ctx, verts, nv, tris.data(), triAreas.data(), nt, *hf, cfg.walkableClimb))
        return Fail(out, job, ctx, "rasterisation");
    // The first filter makes spans walkable, such as a kerb within climbing height of the ground
    // below; the next two take away ledges and places without headroom. Run last, the first could
    // give back what they removed.
    rcFilterLowHangingWalkableObstacles(&ctx, cfg.walkableClimb, *hf);
    rcFilterLedgeSpans(&ctx, cfg.walkableHeight, cfg.walkableClimb, *hf);
    rcFilterWalkableLowHeightSpans(&ctx, cfg.walkableHeight, *hf);

    std::unique_ptr<rcCompactHeightfield, CompactDeleter> chf(rcAllocCompactHeightfield());
    if (!chf || !rcBuildCompactHeightfield(&ctx, cfg.walkableHeight, cfg.walkableClimb, *hf, *chf))
        return Fail(out, job, ctx, "compact heightfield");
    // The compact form replaces it; freeing it here keeps memory down while other tiles are being
    // built.
    hf.reset();

    // Carved out before the erosion, so that the agent's radius is kept clear round these boxes as
    // it is round walls.
    for (const Footprint& f : sh.Removers)
        if (Overlaps(f, cfg.bmin, cfg.bmax)) rcMarkConvexPolyArea(&ctx, f.Corners, 4, f.HMin, f.HMax, RC_NULL_AREA, *chf);
    if (!rcErodeWalkableArea(&ctx, cfg.walkableRadius, *chf)) return Fail(out, job, ctx, "erosion");
    // Marking relabels walkable cells and skips those already removed, so a volume cannot create
    // ground. Where two volumes overlap, the later one in the input wins.
    for (const Footprint& f : sh.Markers)
        if (Overlaps(f, cfg.bmin, cfg.bmax)) rcMarkConvexPolyArea(&ctx, f.Corners, 4, f.HMin, f.HMax, f.AreaId, *chf);

    // Stays false for a partition value that the switch does not know, which then counts as a
    // failed stage.
    bool regions = false;
    switch (sh.Settings->Partition) {
        case NavPartition::Watershed:
            // Watershed grows its regions from the distance field, so that has to be built first;
            // the monotone method does without it.
            regions = rcBuildDistanceField(&ctx, *chf) &&
                      rcBuildRegions(&ctx, *chf, cfg.borderSize, cfg.minRegionArea, cfg.mergeRegionArea);
            break;
        case NavPartition::Monotone:
            regions = rcBuildRegionsMonotone(&ctx, *chf, cfg.borderSize, cfg.minRegionArea, cfg.mergeRegionArea);
            break;
    }
    if (!regions) return Fail(out, job, ctx, "regions");

    std::unique_ptr<rcContourSet, ContourDeleter> cset(rcAllocContourSet());
    if (!cset || !rcBuildContours(&ctx, *chf, cfg.maxSimplificationError, cfg.maxEdgeLen, *cset))
        return Fail(out, job, ctx, "contours");
    // Nothing walkable is no error: the result stays empty and the mesh gets no tile here.
    if (cset->nconts == 0) return;

    std::unique_ptr<rcPolyMesh, PolyMeshDeleter> pmesh(rcAllocPolyMesh());
    if (!pmesh || !rcBuildPolyMesh(&ctx, *cset, cfg.maxVertsPerPoly, *pmesh)) return Fail(out, job, ctx, "polygons");
    std::unique_ptr<rcPolyMeshDetail, DetailDeleter> dmesh(rcAllocPolyMeshDetail());
    if (!dmesh || !rcBuildPolyMeshDetail(&ctx, *pmesh, *chf, cfg.detailSampleDist, cfg.detailSampleMaxError, *dmesh))
        return Fail(out, job, ctx, "detail mesh");
    // Held until now because the detail mesh samples its heights from the compact field.
    chf.reset();
    cset.reset();
    if (pmesh->npolys == 0) return;

    // The default query filter rejects flag 0, so every polygon carries its area's bit.
    for (int i = 0; i < pmesh->npolys; ++i) {
        // Plain ground becomes area 0 with flag 1, a road of area 4 gets flag 16. These are the
        // bit positions an agent's AreaMask uses.
        const int area = AreaOfRecast(pmesh->areas[i]);
        pmesh->areas[i] = static_cast<unsigned char>(area);
        pmesh->flags[i] = static_cast<unsigned short>(1u << area);
    }

    dtNavMeshCreateParams p{};
    p.verts = pmesh->verts;
    p.vertCount = pmesh->nverts;
    p.polys = pmesh->polys;
    p.polyAreas = pmesh->areas;
    p.polyFlags = pmesh->flags;
    p.polyCount = pmesh->npolys;
    p.nvp = pmesh->nvp;
    p.detailMeshes = dmesh->meshes;
    p.detailVerts = dmesh->verts;
    p.detailVertsCount = dmesh->nverts;
    p.detailTris = dmesh->tris;
    p.detailTriCount = dmesh->ntris;
    // World units here, while the same limits in cfg are counted in cells.
    p.walkableHeight = sh.Settings->AgentHeight;
    p.walkableRadius = sh.Settings->AgentRadius;
    p.walkableClimb = sh.Settings->MaxClimb;
    p.tileX = job.X;
    // Detour names its second grid axis y; it runs along the world's z.
    p.tileY = job.Z;
    p.tileLayer = 0;
    // These are the bounds of the tile proper: Recast took the border off again when it built the
    // contours.
    rcVcopy(p.bmin, pmesh->bmin);
    rcVcopy(p.bmax, pmesh->bmax);
    p.cs = cfg.cs;
    p.ch = cfg.ch;
    p.buildBvTree = true;
    if (!dtCreateNavMeshData(&p, &out.Data, &out.Size)) {
        // The vertex count is in the message because Detour refuses a tile with 65535 vertices or
        // more.
        out.Error = TileName(job) + ": tile data failed (" + std::to_string(pmesh->nverts) + " vertices)";
        return;
    }
    out.Polygons = pmesh->npolys;
}

// Throws on the first bad value. The float checks are written as negated conditions so that NaN,
// which fails any comparison, is rejected too.
void Validate(const NavBuildInput& in, const NavBuildSettings& s) {
    auto bad = [](const std::string& what) { throw NavigationError("navigation settings: " + what); };
    if (!(s.AgentRadius >= 0)) bad("agent radius must be >= 0");
    if (!(s.AgentHeight > 0)) bad("agent height must be > 0");
    if (!(s.MaxClimb >= 0)) bad("max climb must be >= 0");
    if (!(s.MaxSlope >= 0 && s.MaxSlope < 90)) bad("max slope must be in 0..90");
    if (!(s.CellSize > 0) || !(s.CellHeight > 0)) bad("cell size and height must be > 0");
    if (s.TileSize < 0) bad("tile size must be >= 0");
    if (s.MaxSearchNodes < 1 || s.MaxSearchNodes > 65535) bad("max search nodes must be in 1..65535");
    if (in.Indices.size() % 3 != 0) throw NavigationError("navigation input: index count is not a multiple of 3");
    const int nv = static_cast<int>(in.Vertices.size());
    // The build reads vertices through these indices without checking them again.
    for (size_t i = 0; i < in.Indices.size(); ++i)
        if (in.Indices[i] < 0 || in.Indices[i] >= nv)
            throw NavigationError("navigation input: index " + std::to_string(i) + " is " + std::to_string(in.Indices[i]) +
                                  ", outside 0.." + std::to_string(nv - 1));
}

// Smallest power of two not below v: 5 gives 8, and 0 or 1 gives 1.
unsigned int NextPow2(unsigned int v) {
    unsigned int p = 1;
    while (p < v) p <<= 1;
    return p;
}

// Rounds down, so it is exact for the powers of two it is given here: 8 gives 3.
unsigned int Log2(unsigned int v) {
    unsigned int r = 0;
    while (v > 1) {
        v >>= 1;
        ++r;
    }
    return r;
}

}  // namespace

// The position in the list is the area's id, so the three built-in names must stay in front and
// the first area from the settings gets 3. Reordering the settings renumbers the areas.
std::vector<std::string> NavAreaNames(const NavBuildSettings& settings) {
    std::vector<std::string> names = {"Walkable", "Not Walkable", "Jump"};
    for (const NavAreaDef& def : settings.Areas) {
        if (def.Name.empty()) throw NavigationError("navigation settings: an area has no name");
        // The search covers the built-in names as well, so the settings cannot define a second
        // "Jump".
        if (std::find(names.begin(), names.end(), def.Name) != names.end())
            throw NavigationError("navigation settings: area '" + def.Name + "' is defined twice");
        names.push_back(def.Name);
    }
    if (static_cast<int>(names.size()) > kMaxNavAreas)
        throw NavigationError("navigation settings: " + std::to_string(names.size()) + " areas, at most " +
                              std::to_string(kMaxNavAreas));
    return names;
}

// The caller owns the returned mesh and frees it with dtFreeNavMesh. areaNames must be in id
// order, as NavAreaNames returns them. On bad input or a failed tile it throws and no mesh is left
// behind; stats is reset only after the tiles are built, so an earlier throw leaves it untouched.
dtNavMesh* BuildDetourNavMesh(const NavBuildInput& input, const NavBuildSettings& settings,
                              const std::vector<std::string>& areaNames, NavBuildStats& stats) {
    const auto start = std::chrono::steady_clock::now();
    Validate(input, settings);

    Shared sh{};
    sh.Input = &input;
    sh.Settings = &settings;
    auto areaOf = [&](const std::string& name, size_t volume) {
        auto it = std::find(areaNames.begin(), areaNames.end(), name);
        if (it == areaNames.end())
            throw NavigationError("navigation volume " + std::to_string(volume) + " names unknown area '" + name + "'");
        return static_cast<int>(it - areaNames.begin());
    };
    for (const NavBox& box : input.Obstacles) {
        // Below the top only, so a roof in the soup stays walkable.
        const float bottom = box.Center.y - box.Size.y * 0.5f - settings.MaxClimb;
        // The range starts a climb's height below the box to catch the ground it stands on. A box
        // from 0 to 2 m with a climb of 0.4 and cells 0.1 high cuts from -0.4 to 1.9.
        const float top = box.Center.y + box.Size.y * 0.5f - settings.CellHeight;
        sh.Removers.push_back(MakeFootprint(box, bottom, top, RC_NULL_AREA));
    }
    for (size_t i = 0; i < input.Volumes.size(); ++i) {
        const NavAreaVolume& v = input.Volumes[i];
        const int area = areaOf(v.Area, i);
        const float lo = v.Box.Center.y - v.Box.Size.y * 0.5f, hi = v.Box.Center.y + v.Box.Size.y * 0.5f;
        // "Not Walkable" cuts ground away like an obstacle, but with the volume's exact heights;
        // other areas only relabel it.
        if (area == kNavAreaNotWalkable)
            sh.Removers.push_back(MakeFootprint(v.Box, lo, hi, RC_NULL_AREA));
        else
            sh.Markers.push_back(MakeFootprint(v.Box, lo, hi, RecastAreaOf(area)));
    }

    const int triCount = static_cast<int>(input.Indices.size() / 3);
    float bmin[3] = {0, 0, 0}, bmax[3] = {0, 0, 0};
    // Without triangles the bounds stay at zero, as there may be no vertex to read. Otherwise they
    // span the whole vertex list, including vertices no triangle uses.
    if (triCount > 0) rcCalcBounds(&input.Vertices[0].x, static_cast<int>(input.Vertices.size()), bmin, bmax);
    int gw = 0, gh = 0;
    rcCalcGridSize(bmin, bmax, settings.CellSize, &gw, &gh);

    rcConfig& cfg = sh.Base;
    cfg.cs = settings.CellSize;
    cfg.ch = settings.CellHeight;
    cfg.walkableSlopeAngle = settings.MaxSlope;
    // Height and radius are rounded up and climb down, so the grid does not promise more than the
    // agent can do. With cells 0.15 high and 0.2 wide, a height of 2.0 takes 14 cells, a climb of
    // 0.4 takes 2 and a radius of 0.5 takes 3.
    cfg.walkableHeight = static_cast<int>(std::ceil(settings.AgentHeight / cfg.ch));
    cfg.walkableClimb = static_cast<int>(std::floor(settings.MaxClimb / cfg.ch));
    cfg.walkableRadius = static_cast<int>(std::ceil(settings.AgentRadius / cfg.cs));
    // 12 world units, converted to cells; the simplification error on the next line is in cells
    // already.
    cfg.maxEdgeLen = static_cast<int>(12.0f / cfg.cs);
    cfg.maxSimplificationError = 1.3f;
    // Counted in cells: isolated regions under 64 are dropped, and those under 400 are merged into
    // a neighbour where possible. With 0.2 m cells that is 2.56 and 16 m².
    cfg.minRegionArea = 8 * 8;
    cfg.mergeRegionArea = 20 * 20;
    // The most corners a Detour polygon can have; more would make the tile data step fail.
    cfg.maxVertsPerPoly = 6;
    cfg.detailSampleDist = cfg.cs * 6.0f;
    cfg.detailSampleMaxError = cfg.ch;
    // Erosion eats a radius inward from the edge of the padded field; the three extra cells keep
    // that effect out of the tile proper.
    cfg.borderSize = cfg.walkableRadius + 3;
    // A tile size of 0 asks for a single tile as large as the longer side of the grid.
    cfg.tileSize = settings.TileSize > 0 ? settings.TileSize : std::max(1, std::max(gw, gh));
    cfg.width = cfg.tileSize + cfg.borderSize * 2;
    cfg.height = cfg.width;
    rcVcopy(sh.Origin, bmin);
    // Room above the highest surface for the clearance test.
    sh.MaxY = bmax[1] + settings.AgentHeight;

    // Division rounded up, so a last partial tile is kept: 130 cells in tiles of 64 make 3. An
    // empty soup still gets one tile, so the mesh can be set up.
    const int tilesX = triCount > 0 ? (gw + cfg.tileSize - 1) / cfg.tileSize : 1;
    const int tilesZ = triCount > 0 ? (gh + cfg.tileSize - 1) / cfg.tileSize : 1;
    // Tile and polygon numbers share 22 bits of Detour's 32-bit reference; the other 10 are the
    // fewest it accepts for its reuse counter. Six tiles round up to 8, which takes 3 bits and
    // leaves 19, or 524288 polygons a tile. Tiles are held to 14 bits so that at least 8 remain
    // for polygons.
    const unsigned int tileBits = std::min(Log2(NextPow2(static_cast<unsigned int>(tilesX * tilesZ))), 14u);
    const unsigned int polyBits = 22 - tileBits;

    dtNavMeshParams params{};
    rcVcopy(params.orig, bmin);
    params.tileWidth = static_cast<float>(cfg.tileSize) * cfg.cs;
    params.tileHeight = params.tileWidth;
    params.maxTiles = 1 << tileBits;
    params.maxPolys = 1 << polyBits;
    // Can only happen once the 14-bit cap applies, that is above 16384 tiles.
    if (tilesX * tilesZ > params.maxTiles)
        throw NavigationError("navigation build: " + std::to_string(tilesX * tilesZ) + " tiles, at most " +
                              std::to_string(params.maxTiles) + "; raise the tile size");
    dtNavMesh* mesh = dtAllocNavMesh();
    if (!mesh || dtStatusFailed(mesh->init(&params))) {
        dtFreeNavMesh(mesh);
        throw NavigationError("navigation build: out of memory for the mesh");
    }

    // Row by row: tile (x, z) is at z * tilesX + x, and the sorting below relies on the same
    // formula.
    std::vector<TileJob> jobs(static_cast<size_t>(tilesX * tilesZ));
    for (int z = 0; z < tilesZ; ++z)
        for (int x = 0; x < tilesX; ++x) jobs[static_cast<size_t>(z * tilesX + x)] = TileJob{x, z, {}};
    const float tileWorld = params.tileWidth, border = static_cast<float>(cfg.borderSize) * cfg.cs;
    for (int t = 0; t < triCount; ++t) {
        float lo[2] = {1e30f, 1e30f}, hi[2] = {-1e30f, -1e30f};
        for (int k = 0; k < 3; ++k) {
            const Vector3& v = input.Vertices[static_cast<size_t>(input.Indices[static_cast<size_t>(t) * 3 + k])];
            lo[0] = std::min(lo[0], v.x);
            hi[0] = std::max(hi[0], v.x);
            lo[1] = std::min(lo[1], v.z);
            hi[1] = std::max(hi[1], v.z);
        }
        // The triangle's box is widened by the border, because neighbours need it for their
        // padding. With 12.8 m tiles and a 1.2 m border, x from 12.0 to 12.5 becomes 10.8 to 13.7
        // and lands in tiles 0 and 1. The clamp catches the outer edge, where widening leads to
        // tile -1 or one past the last.
        const int x0 = std::clamp(static_cast<int>(std::floor((lo[0] - border - bmin[0]) / tileWorld)), 0, tilesX - 1);
        const int x1 = std::clamp(static_cast<int>(std::floor((hi[0] + border - bmin[0]) / tileWorld)), 0, tilesX - 1);
        const int z0 = std::clamp(static_cast<int>(std::floor((lo[1] - border - bmin[2]) / tileWorld)), 0, tilesZ - 1);
        const int z1 = std::clamp(static_cast<int>(std::floor((hi[1] + border - bmin[2]) / tileWorld)), 0, tilesZ - 1);
        for (int z = z0; z <= z1; ++z)
            for (int x = x0; x <= x1; ++x) jobs[static_cast<size_t>(z * tilesX + x)].Triangles.push_back(t);
    }

    // One slot per job, sized before the threads start, so workers need no lock to store results.
    std::vector<TileResult> results(jobs.size());
    // The system may report 0 processors when it cannot tell; that counts as 1. The limit of 8
    // applies to the automatic choice, not to a number set by hand.
    int threads = settings.BuildThreads > 0 ? settings.BuildThreads
                                            : std::min(8, static_cast<int>(std::max(1u, std::thread::hardware_concurrency())));
    threads = std::max(1, std::min(threads, static_cast<int>(jobs.size())));
    std::atomic<size_t> next{0};
    auto worker = [&] {
        // The atomic counter gives each index to one worker, and a thread that finishes early just
        // takes the next tile.
        for (size_t i = next++; i < jobs.size(); i = next++) {
            if (jobs[i].Triangles.empty()) continue;
            // An exception leaving a thread's function would end the program, so it becomes the
            // tile's error and is thrown again as a NavigationError after the join.
            try {
                BuildTile(sh, jobs[i], results[i]);
            } catch (const std::exception& e) {
                results[i].Error = TileName(jobs[i]) + ": " + e.what();
            }
        }
    };
    if (threads == 1) {
        worker();
    } else {
        std::vector<std::thread> pool;
        for (int i = 0; i < threads; ++i) pool.emplace_back(worker);
        // Must come before the results are read, and before the locals that the workers refer to
        // go out of scope.
        for (std::thread& t : pool) t.join();
    }

    std::string error;
    stats = NavBuildStats{};
    for (TileResult& r : results) {
        // Keeps the first error in tile order, so the message does not depend on which thread
        // failed first.
        if (!r.Error.empty() && error.empty()) error = r.Error;
        if (!r.Data) continue;
        // Once added, the data belongs to the mesh, which frees it with the tile. Data that is
        // refused, or left over after an error, has to be freed here.
        if (!error.empty() || dtStatusFailed(mesh->addTile(r.Data, r.Size, DT_TILE_FREE_DATA, 0, nullptr))) {
            if (error.empty()) error = "navigation build: a tile did not fit the mesh";
            dtFree(r.Data);
            continue;
        }
        ++stats.Tiles;
        stats.Polygons += r.Polygons;
    }
    if (!error.empty()) {
        // Also frees the tiles already added; a mesh with holes is not handed out.
        dtFreeNavMesh(mesh);
        throw NavigationError(error);
    }
    stats.Threads = threads;
    stats.BuildMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    if (triCount == 0)
        Log().warn("navigation: no walkable geometry, the mesh is empty");
    else
        Log().info("navigation: {} tiles, {} polygons from {} triangles in {:.0f} ms on {} threads", stats.Tiles,
                   stats.Polygons, triCount, stats.BuildMs, stats.Threads);
    return mesh;
}

}  // namespace engine
