#pragma once
// Plain records shared by the navigation mesh and the crowd: build input and settings, area
// masks, path results and the triangulation. No library type appears here.

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/math/vector.h"

namespace engine {

/// A navigation build or query that cannot go on (bad input, out of memory, too many areas).
class NavigationError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

/// Bit i set = area i allowed.
using NavAreaMask = std::uint32_t;
inline constexpr NavAreaMask kAllNavAreas = 0xFFFFFFFFu;
/// Areas 0..15: polygon flags are 16 bits and each area owns one.
inline constexpr int kMaxNavAreas = 16;
inline constexpr int kNavAreaWalkable = 0;
inline constexpr int kNavAreaNotWalkable = 1;
inline constexpr int kNavAreaJump = 2;

/// A box turned about the vertical axis.
struct NavBox {
    Vector3 Center;
    Vector3 Size{1, 1, 1};
    /// Heading of the box [deg]
    float Yaw = 0;
};

/// Marks the walkable surface inside a box with an area ("Not Walkable" removes it).
struct NavAreaVolume {
    NavBox Box;
    std::string Area;
};

/// A named area beyond the three built-in ones ("Walkable", "Not Walkable", "Jump").
struct NavAreaDef {
    std::string Name;
    /// Traversal cost per metre relative to plain ground [>= 1 keeps A* exact]
    float Cost = 1;
};

/// The static geometry of a scene.
struct NavBuildInput {
    /// Triangle soup of the static colliders that may carry walkers.
    std::vector<Vector3> Vertices;
    /// Three indices per triangle, any winding.
    std::vector<int> Indices;
    /// Applied in order; a later volume wins where two overlap.
    std::vector<NavAreaVolume> Volumes;
    /// Solid boxes (building footprints): nothing inside or under them is walkable; their top stays
    /// walkable when the soup holds a roof there.
    std::vector<NavBox> Obstacles;

    /// Adds the quad a-b-c-d to the soup as two triangles.
    void AddQuad(const Vector3& a, const Vector3& b, const Vector3& c, const Vector3& d);
    /// Adds the four walls and the top of a box to the soup (nothing walks on its underside).
    void AddBoxSurfaces(const NavBox& box);
};

// Recast's layer partitioning is left out: it merges regions across area borders, losing the areas,
// and hangs on one big tile with many holes.
enum class NavPartition {
    Watershed,  ///< best polygons, slowest
    Monotone,   ///< fastest, long thin polygons
};

struct NavBuildSettings {
    /// Agent radius the mesh keeps away from walls [m]
    float AgentRadius = 0.5f;
    /// Clearance needed above the ground [m]
    float AgentHeight = 2.0f;
    /// Highest step an agent walks up [m]
    float MaxClimb = 0.4f;
    /// Steepest walkable slope [deg, 0..90)
    float MaxSlope = 45.0f;
    /// Horizontal voxel size [m]; about radius / 2 keeps narrow gaps open
    float CellSize = 0.25f;
    /// Vertical voxel size [m]
    float CellHeight = 0.1f;
    /// Tile edge in cells [0 = one tile over everything]
    int TileSize = 128;
    NavPartition Partition = NavPartition::Watershed;
    /// Worker threads for the tile build [0 = hardware threads, at most 8]
    int BuildThreads = 0;
    /// Areas from index 3 on, in this order (the city adds "Ped" and "Road").
    std::vector<NavAreaDef> Areas;
    /// Node pool of mesh-wide path searches; longer searches end partial [1..65535]
    int MaxSearchNodes = 16384;
};

/// What a build did, for logs and benchmarks.
struct NavBuildStats {
    int Tiles = 0;
    int Polygons = 0;
    int Threads = 1;
    /// Wall time of the whole build [ms]
    double BuildMs = 0;
};

enum class NavPathStatus {
    Complete,  ///< reaches the requested end
    Partial,   ///< ends at the reachable point nearest the requested end
    Invalid,   ///< start or end is off the mesh
};

struct NavPath {
    NavPathStatus Status = NavPathStatus::Invalid;
    /// Start, turning points, end; empty when invalid.
    std::vector<Vector3> Corners;
    /// Sum of the corner-to-corner distances [m]
    float Length() const;
};

/// The walkable surface as triangles (per tile, vertices are not shared across tiles).
struct NavTriangulation {
    std::vector<Vector3> Vertices;
    /// Three per triangle.
    std::vector<int> Indices;
    /// Area index of each triangle.
    std::vector<int> Areas;
};

}  // namespace engine
