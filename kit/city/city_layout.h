#pragma once
// The city as plain geometry, worked out from a few numbers: a grid of blocks separated by roads,
// each block a raised sidewalk slab carrying buildings, or an open arena with covers and loose props.
// Nothing here makes objects; the city generator turns a layout into a scene.
//
// The grid starts at the origin and grows along +x and +z; a road runs all round it and between
// every two blocks, so every block is reachable on foot and every lane meets others at crossings.

#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/reflection.h"
#include "engine/math/vector.h"

namespace kit {

struct CityParams {
    int BlocksX = 3;
    int BlocksZ = 3;
    /// Edge of a block, sidewalk included [m].
    float BlockSize = 40.0f;
    float RoadWidth = 10.0f;
    float SidewalkWidth = 3.0f;
    /// Building heights are drawn in this range [m].
    float MinHeight = 8.0f;
    float MaxHeight = 30.0f;
    /// Blocks left open as arenas (fights with covers), picked by the seed; at most all blocks.
    int Arenas = 2;
    std::uint64_t Seed = 1;

    void Describe(engine::FieldVisitor& v);
    /// The checks between parameters (throws FieldError naming one of them).
    void OnValidate() const;
    /// Reads the generator's parameters; missing keys keep their defaults. Throws FieldError naming
    /// the key for a wrong type or a value that cannot make a city.
    static CityParams FromJson(const engine::Json& params);
};

enum class CityPiece {
    Ground,     ///< the slab under everything
    Road,       ///< one straight stretch of asphalt (drawn; the ground carries the walkers)
    Sidewalk,   ///< a block's raised slab
    Building,   ///< solid box: crawlable walls, a flat roof
    CoverLow,   ///< waist-high cover an armed character crouches behind
    CoverTall,  ///< head-high cover peeked round at its ends
    Prop,       ///< loose crate with a rigid body
    Wall,       ///< invisible wall just outside the city's edge: collider only, off the navigation mesh
};

/// A box turned about the vertical axis.
struct CityBox {
    CityPiece Piece = CityPiece::Ground;
    engine::Vector3 Center;
    engine::Vector3 Size{1, 1, 1};
    /// Heading [deg].
    float Yaw = 0.0f;
    /// Which block it belongs to (-1 for ground and roads).
    int Block = -1;
};

/// A one-way traffic lane: cars follow the points in order.
struct CityLane {
    std::vector<engine::Vector3> Points;
};

struct CityBlock {
    int X = 0, Z = 0;
    /// Centre of the block at sidewalk level [m].
    engine::Vector3 Center;
    bool Arena = false;
};

struct CityLayout {
    CityParams Params;
    std::vector<CityBlock> Blocks;
    std::vector<CityBox> Boxes;
    std::vector<CityLane> Lanes;
    /// Places on sidewalks by crossings where the hero may start, facing along the street.
    std::vector<engine::Vector3> SpawnPoints;
    /// Middle of each roof [m], the top surface.
    std::vector<engine::Vector3> Rooftops;
    /// Centre of each arena on its sidewalk slab.
    std::vector<engine::Vector3> ArenaCenters;
    /// Corners of the whole city including the outer road [m].
    engine::Vector3 Min, Max;
    /// Four walls standing outside [Min, Max] along its sides (overlapping at the corners), so
    /// nothing walks, drives or is thrown off the ground slab; kept apart from Boxes, which all lie
    /// inside the city.
    std::vector<CityBox> Walls;

    /// Height of the sidewalk slabs above the road [m].
    static constexpr float kCurb = 0.15f;
    /// Edge walls: thick enough that a fast body cannot pass through in one physics step, and this
    /// far above the tallest roof so a jump off a roof or a thrown body cannot clear them [m].
    static constexpr float kWallThickness = 4.0f;
    static constexpr float kWallAboveRoofs = 100.0f;
};

CityLayout MakeCityLayout(const CityParams& params);

}  // namespace kit
