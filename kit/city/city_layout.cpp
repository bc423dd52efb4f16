/*
 * Turns a handful of numbers into the boxes, lanes and marked points of a grid city. Parameters
 * are read and checked first, since the builder checks nothing itself and relies on those limits.
 * It then works in a fixed order: ground and roads, choice of arenas, the blocks one by one, edge
 * walls, lanes. One random generator runs through the choice of arenas and the filling of the
 * blocks, so equal parameters give an equal city, while an added or removed draw shifts the draws
 * that follow it.
 */
#include "kit/city/city_layout.h"

#include <algorithm>
#include <cmath>
#include <random>

#include "engine/core/load_error.h"

namespace kit {

using engine::FieldError;
using engine::Json;
using engine::Vector3;

void CityParams::Describe(engine::FieldVisitor& v) {
    v.Field("blocksX", BlocksX, engine::AtLeast(1));
    v.Field("blocksZ", BlocksZ, engine::AtLeast(1));
    v.Field("blockSize", BlockSize);
    v.Field("roadWidth", RoadWidth, engine::AtLeast(4));
    v.Field("sidewalkWidth", SidewalkWidth, engine::AtLeast(1));
    v.Field("minHeight", MinHeight, engine::AtLeast(3));
    v.Field("maxHeight", MaxHeight);
    v.Field("arenas", Arenas, engine::AtLeast(0));
    v.Field("seed", Seed);
}

void CityParams::OnValidate() const {
    // The product is taken in 64 bits because two large int counts could overflow and slip under
    // the limit.
    if (static_cast<long long>(BlocksX) * BlocksZ > 400) throw FieldError("blocksX", "\"blocksX\" × \"blocksZ\" must be 400 blocks at most");
    // With 3 m sidewalks a block needs at least 2 * 3 + 8 = 14 m, so 10 is refused.
    if (BlockSize < 2.0f * SidewalkWidth + 8.0f)
        throw FieldError("blockSize", "must leave at least 8 m inside the sidewalks");
    if (MaxHeight < MinHeight) throw FieldError("maxHeight", "must be at least \"minHeight\"");
    // MakeCityLayout looks up a shuffled list of blocks by arena number, so more arenas than
    // blocks would read past its end.
    if (Arenas > BlocksX * BlocksZ) throw FieldError("arenas", "must be at most the number of blocks");
}

CityParams CityParams::FromJson(const Json& params) {
    CityParams p;
    // The listed keys are no fields of Describe but may stand in the same scene entry; an unknown
    // key such as "blocks" is expected to be refused.
    engine::ReadValues(params, p, {"type", "name", "comment"});
    return p;
}

namespace {

// Covers and props of an open block, laid out round its centre so fights have a front and flanks:
// a line of two low covers that touch end to end, tall covers at the four quarters and crates by the edges.
void FillArena(CityLayout& city, const CityBlock& block, float inner, std::mt19937_64& rng) {
    const float y = CityLayout::kCurb;
    const Vector3 c = block.Center;
    const float h = inner * 0.5f;
    auto add = [&](CityPiece piece, Vector3 offset, Vector3 size, float yaw) {
        // Pieces stand on the slab: offset.y is ignored and the centre is raised by half the
        // height. The block number counts along x first, which matches the order of city.Blocks.
        city.Boxes.push_back({piece, {c.x + offset.x, y + size.y * 0.5f, c.z + offset.z}, size, yaw, block.X + block.Z * city.Params.BlocksX});
    };
    const Vector3 low{3.0f, 1.0f, 0.6f};
    const Vector3 tall{1.6f, 2.4f, 0.8f};
    // These two are 3 m long and centred 1.5 m either side of the middle, so their ends meet at x
    // = 0 whatever the block size.
    add(CityPiece::CoverLow, {-1.5f, 0, -h * 0.3f}, low, 0.0f);
    add(CityPiece::CoverLow, {1.5f, 0, -h * 0.3f}, low, 0.0f);
    add(CityPiece::CoverLow, {0.0f, 0, h * 0.3f}, low, 0.0f);
    add(CityPiece::CoverLow, {-h * 0.6f, 0, 0.0f}, low, 90.0f);
    add(CityPiece::CoverLow, {h * 0.6f, 0, 0.0f}, low, 90.0f);
    for (int sx = -1; sx <= 1; sx += 2)
        for (int sz = -1; sz <= 1; sz += 2) add(CityPiece::CoverTall, {sx * h * 0.5f, 0, sz * h * 0.55f}, tall, 0.0f);
    std::uniform_real_distribution<float> along(-h * 0.8f, h * 0.8f);
    for (int i = 0; i < 6; ++i) {
        float t = along(rng);
        float edge = (i % 2 == 0 ? 1.0f : -1.0f) * h * 0.85f;
        // The first three crates lie along the two z edges and the last three along the two x
        // edges, changing sides with each i.
        Vector3 at = (i < 3) ? Vector3{t, 0, edge} : Vector3{edge, 0, t};
        add(CityPiece::Prop, at, {1.0f, 1.0f, 1.0f}, std::uniform_real_distribution<float>(0, 90)(rng));
    }
}

void FillBuildings(CityLayout& city, const CityBlock& block, float inner, std::mt19937_64& rng) {
    const CityParams& p = city.Params;
    // Big blocks split into four lots with alleys between them, so the hero can crawl into gaps.
    const int lots = inner >= 24.0f ? 2 : 1;
    const float alley = lots > 1 ? 4.0f : 0.0f;
    // The default 40 m block with 3 m sidewalks has an inner edge of 34 m, which gives two lots a
    // side of (34 - 4) / 2 = 15 m.
    const float lot = (inner - alley * (lots - 1)) / lots;
    std::uniform_real_distribution<float> height(p.MinHeight, p.MaxHeight);
    std::uniform_real_distribution<float> inset(0.0f, std::min(1.5f, lot * 0.1f));
    for (int i = 0; i < lots; ++i)
        for (int k = 0; k < lots; ++k) {
            float x0 = block.Center.x - inner * 0.5f + i * (lot + alley);
            float z0 = block.Center.z - inner * 0.5f + k * (lot + alley);
            float ix = inset(rng), iz = inset(rng);
            // Heights are whole metres, so a fractional minHeight or maxHeight can be passed by up
            // to half a metre.
            float hgt = std::round(height(rng));
            Vector3 size{lot - 2 * ix, hgt, lot - 2 * iz};
            Vector3 center{x0 + lot * 0.5f, CityLayout::kCurb + hgt * 0.5f, z0 + lot * 0.5f};
            city.Boxes.push_back({CityPiece::Building, center, size, 0.0f, block.X + block.Z * p.BlocksX});
            city.Rooftops.push_back({center.x, CityLayout::kCurb + hgt, center.z});
        }
}

}  // namespace

CityLayout MakeCityLayout(const CityParams& params) {
    CityLayout city;
    city.Params = params;
    const float B = params.BlockSize, R = params.RoadWidth, S = params.SidewalkWidth;
    const float pitch = B + R;
    // Default numbers give a pitch of 50 m and lx = 10 + 3 * 50 = 160 m; the extra R is the road
    // that closes the far side.
    const float lx = R + params.BlocksX * pitch, lz = R + params.BlocksZ * pitch;
    city.Min = {0, 0, 0};
    city.Max = {lx, 0, lz};
    std::mt19937_64 rng(params.Seed);

    city.Boxes.push_back({CityPiece::Ground, {lx * 0.5f, -0.5f, lz * 0.5f}, {lx, 1.0f, lz}, 0.0f, -1});
    auto roadX = [&](int i) { return R * 0.5f + i * pitch; };  // centre line of the i-th road along z
    auto roadZ = [&](int j) { return R * 0.5f + j * pitch; };
    for (int i = 0; i <= params.BlocksX; ++i)
        city.Boxes.push_back({CityPiece::Road, {roadX(i), 0.005f, lz * 0.5f}, {R, 0.01f, lz}, 0.0f, -1});
    for (int j = 0; j <= params.BlocksZ; ++j)
        city.Boxes.push_back({CityPiece::Road, {lx * 0.5f, 0.005f, roadZ(j)}, {lx, 0.01f, R}, 0.0f, -1});

    // Arenas picked by shuffling block numbers with the seed.
    const int count = params.BlocksX * params.BlocksZ;
    std::vector<int> order(count);
    for (int i = 0; i < count; ++i) order[i] = i;
    std::shuffle(order.begin(), order.end(), rng);
    std::vector<bool> arena(count, false);
    // order holds each block number once, so exactly Arenas different blocks are marked.
    for (int i = 0; i < params.Arenas; ++i) arena[order[i]] = true;

    const float inner = B - 2 * S;
    for (int k = 0; k < params.BlocksZ; ++k)
        for (int i = 0; i < params.BlocksX; ++i) {
            CityBlock block;
            block.X = i;
            block.Z = k;
            block.Center = {R + i * pitch + B * 0.5f, CityLayout::kCurb, R + k * pitch + B * 0.5f};
            block.Arena = arena[i + k * params.BlocksX];
            city.Blocks.push_back(block);
            city.Boxes.push_back({CityPiece::Sidewalk, {block.Center.x, CityLayout::kCurb * 0.5f, block.Center.z},
                                  {B, CityLayout::kCurb, B}, 0.0f, i + k * params.BlocksX});
            if (block.Arena) {
                FillArena(city, block, inner, rng);
                city.ArenaCenters.push_back(block.Center);
            } else {
                FillBuildings(city, block, inner, rng);
            }
            // One start place per block, on the sidewalk corner nearest the origin.
            city.SpawnPoints.push_back({block.Center.x - B * 0.5f + S * 0.5f, CityLayout::kCurb,
                                        block.Center.z - B * 0.5f + S * 0.5f});
        }

    // The edge walls reach below the ground slab and far above every roof.
    const float T = CityLayout::kWallThickness;
    // With maxHeight 30 the walls run from -2 m to 130 m, while the ground slab ends at -1 m.
    const float bottom = -2.0f, top = params.MaxHeight + CityLayout::kWallAboveRoofs;
    const float wy = (bottom + top) * 0.5f, wh = top - bottom;
    // Each wall runs T further at both ends, so neighbours overlap and leave no gap at the
    // corners.
    city.Walls.push_back({CityPiece::Wall, {-T * 0.5f, wy, lz * 0.5f}, {T, wh, lz + 2 * T}, 0.0f, -1});
    city.Walls.push_back({CityPiece::Wall, {lx + T * 0.5f, wy, lz * 0.5f}, {T, wh, lz + 2 * T}, 0.0f, -1});
    city.Walls.push_back({CityPiece::Wall, {lx * 0.5f, wy, -T * 0.5f}, {lx + 2 * T, wh, T}, 0.0f, -1});
    city.Walls.push_back({CityPiece::Wall, {lx * 0.5f, wy, lz + T * 0.5f}, {lx + 2 * T, wh, T}, 0.0f, -1});

    // Two lanes per road, driving on the right: along +z the right hand is +x.
    const float off = R * 0.25f;
    // Points sit on the centre lines of the crossing roads, so the four lanes of a crossing each
    // have a point R / 4 from its centre.
    for (int i = 0; i <= params.BlocksX; ++i) {
        CityLane up, down;
        for (int j = 0; j <= params.BlocksZ; ++j) up.Points.push_back({roadX(i) + off, 0.0f, roadZ(j)});
        for (int j = params.BlocksZ; j >= 0; --j) down.Points.push_back({roadX(i) - off, 0.0f, roadZ(j)});
        city.Lanes.push_back(std::move(up));
        city.Lanes.push_back(std::move(down));
    }
    // Along +x the right hand is -z, hence the signs opposite to the loop above.
    for (int j = 0; j <= params.BlocksZ; ++j) {
        CityLane east, west;
        for (int i = 0; i <= params.BlocksX; ++i) east.Points.push_back({roadX(i), 0.0f, roadZ(j) - off});
        for (int i = params.BlocksX; i >= 0; --i) west.Points.push_back({roadX(i), 0.0f, roadZ(j) + off});
        city.Lanes.push_back(std::move(east));
        city.Lanes.push_back(std::move(west));
    }
    return city;
}

}  // namespace kit
