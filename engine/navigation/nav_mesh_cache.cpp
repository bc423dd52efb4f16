/*
 * Stores a built Detour mesh as one binary file and restores it, so that unchanged input need not
 * be built again. Key folds the build's inputs into a 64-bit number that goes into both the file
 * name and the header. Save writes the header, then each used tile as a length followed by its
 * bytes; Load reads that sequence back and checks it before creating a mesh. The two must stay in
 * step, because both compute the checksum over lengths and bytes in the same order.
 */
#include "engine/navigation/nav_mesh_cache.h"

#include <cstring>
#include <fstream>
#include <system_error>

#include <DetourAlloc.h>
#include <DetourNavMesh.h>

#include "engine/log/log.h"

namespace engine {

namespace {

constexpr char kMagic[8] = {'T', 'N', 'A', 'V', 'M', 'E', 'S', 'H'};
// Raised whenever the file layout or the builder's output changes for the same inputs.
constexpr std::uint32_t kFormat = 1;
// Far above the city's mesh; a length beyond it is damage, not a mesh.
constexpr std::uint64_t kMaxTileBytes = 64u << 20;

struct Hasher {
    std::uint64_t Value = 1469598103934665603ull;
    void Bytes(const void* data, std::size_t size) {
        const auto* p = static_cast<const unsigned char*>(data);
        for (std::size_t i = 0; i < size; ++i) Value = (Value ^ p[i]) * 1099511628211ull;
    }
    // Hashes the raw bytes of a value, so it suits plain scalars. Vectors, boxes and strings have
    // overloads that feed their parts one by one, which keeps padding and pointers out of the
    // hash.
    template <class T>
    void Of(const T& v) {
        Bytes(&v, sizeof(T));
    }
    // The length goes in first so that neighbouring strings cannot run together: "ab", "c" and
    // "a", "bc" hash different byte sequences.
    void Of(const std::string& s) {
        Of(static_cast<std::uint64_t>(s.size()));
        Bytes(s.data(), s.size());
    }
    void Of(const Vector3& v) {
        Of(v.x);
        Of(v.y);
        Of(v.z);
    }
    void Of(const NavBox& b) {
        Of(b.Center);
        Of(b.Size);
        Of(b.Yaw);
    }
};

// Written and read as raw memory, so any change to these fields changes the file layout and needs
// a new kFormat. Checksum covers the tile lengths and bytes that follow.
struct Header {
    char Magic[8];
    std::uint32_t Format;
    std::uint32_t Tiles;
    std::uint64_t Key;
    std::uint64_t Checksum;
    dtNavMeshParams Params;
};

}  // namespace

std::uint64_t NavMeshCache::Key(const NavBuildInput& input, const NavBuildSettings& s,
                                const std::vector<std::string>& areaNames) {
    Hasher h;
    h.Of(kFormat);
    h.Of(static_cast<std::uint64_t>(input.Vertices.size()));
    for (const Vector3& v : input.Vertices) h.Of(v);
    h.Of(static_cast<std::uint64_t>(input.Indices.size()));
    if (!input.Indices.empty()) h.Bytes(input.Indices.data(), input.Indices.size() * sizeof(int));
    h.Of(static_cast<std::uint64_t>(input.Volumes.size()));
    for (const NavAreaVolume& v : input.Volumes) {
        h.Of(v.Box);
        h.Of(v.Area);
    }
    h.Of(static_cast<std::uint64_t>(input.Obstacles.size()));
    for (const NavBox& b : input.Obstacles) h.Of(b);
    // Every setting the build reads; the thread count changes nothing in the result.
    h.Of(s.AgentRadius);
    h.Of(s.AgentHeight);
    h.Of(s.MaxClimb);
    h.Of(s.MaxSlope);
    h.Of(s.CellSize);
    h.Of(s.CellHeight);
    h.Of(s.TileSize);
    h.Of(static_cast<int>(s.Partition));
    h.Of(static_cast<std::uint64_t>(s.Areas.size()));
    for (const NavAreaDef& a : s.Areas) {
        h.Of(a.Name);
        h.Of(a.Cost);
    }
    h.Of(static_cast<std::uint64_t>(areaNames.size()));
    for (const std::string& n : areaNames) h.Of(n);
    return h.Value;
}

std::filesystem::path NavMeshCache::FileFor(const std::filesystem::path& dir, std::uint64_t key) {
    char name[40];
    // Zero-padded to 16 hex digits: key 0x2a gives navmesh-000000000000002a.bin, 28 characters,
    // which fits the buffer.
    std::snprintf(name, sizeof name, "navmesh-%016llx.bin", static_cast<unsigned long long>(key));
    return dir / name;
}

dtNavMesh* NavMeshCache::Load(const std::filesystem::path& file, std::uint64_t key, NavBuildStats& stats) {
    std::ifstream in(file, std::ios::binary);
    // A missing file is the normal first run, so it gets no warning.
    if (!in) return nullptr;
    Header header{};
    if (!in.read(reinterpret_cast<char*>(&header), sizeof header) ||
        std::memcmp(header.Magic, kMagic, sizeof kMagic) != 0 || header.Format != kFormat || header.Key != key) {
        Log().warn("navigation: cache {} is stale or damaged; rebuilding", file.filename().string());
        return nullptr;
    }
    // Read every tile and check the sum before anything reaches Detour.
    std::vector<std::vector<unsigned char>> tiles;
    Hasher sum;
    for (std::uint32_t t = 0; t < header.Tiles; ++t) {
        std::uint64_t size = 0;
        // The length is checked before it sizes a buffer, so a damaged value cannot ask for more
        // than 64 MiB.
        if (!in.read(reinterpret_cast<char*>(&size), sizeof size) || size == 0 || size > kMaxTileBytes) {
            // Inside the loop header.Tiles is at least 1, so an emptied list fails the count
            // comparison below.
            tiles.clear();
            break;
        }
        std::vector<unsigned char>& data = tiles.emplace_back(static_cast<std::size_t>(size));
        if (!in.read(reinterpret_cast<char*>(data.data()), static_cast<std::streamsize>(size))) {
            tiles.clear();
            break;
        }
        sum.Of(size);
        sum.Bytes(data.data(), data.size());
    }
    // The peek catches bytes left over after the last tile, which the checksum would not notice.
    if (tiles.size() != header.Tiles || sum.Value != header.Checksum || in.peek() != std::ifstream::traits_type::eof()) {
        Log().warn("navigation: cache {} is stale or damaged; rebuilding", file.filename().string());
        return nullptr;
    }
    dtNavMesh* mesh = dtAllocNavMesh();
    if (!mesh || dtStatusFailed(mesh->init(&header.Params))) {
        dtFreeNavMesh(mesh);
        return nullptr;
    }
    stats = NavBuildStats{};
    for (std::vector<unsigned char>& data : tiles) {
        // DT_TILE_FREE_DATA makes the mesh free the tile with dtFree, so the bytes must move from
        // the vector into memory from dtAlloc.
        auto* copy = static_cast<unsigned char*>(dtAlloc(static_cast<int>(data.size()), DT_ALLOC_PERM));
        if (!copy) {
            dtFreeNavMesh(mesh);
            return nullptr;
        }
        std::memcpy(copy, data.data(), data.size());
        if (dtStatusFailed(mesh->addTile(copy, static_cast<int>(data.size()), DT_TILE_FREE_DATA, 0, nullptr))) {
            // A refused tile still belongs to the caller; tiles added earlier go with the mesh.
            dtFree(copy);
            dtFreeNavMesh(mesh);
            Log().warn("navigation: cache {} holds a tile Detour refuses; rebuilding", file.filename().string());
            return nullptr;
        }
        const dtMeshHeader* h = reinterpret_cast<const dtMeshHeader*>(data.data());
        ++stats.Tiles;
        stats.Polygons += h->polyCount;
    }
    return mesh;
}

bool NavMeshCache::Save(const std::filesystem::path& file, std::uint64_t key, const dtNavMesh& mesh) {
    Header header{};
    std::memcpy(header.Magic, kMagic, sizeof kMagic);
    header.Format = kFormat;
    header.Key = key;
    header.Params = *mesh.getParams();
    Hasher sum;
    std::vector<const dtMeshTile*> tiles;
    for (int t = 0; t < mesh.getMaxTiles(); ++t) {
        const dtMeshTile* tile = mesh.getTile(t);
        // getMaxTiles counts slots, not tiles, and unused slots have no header.
        if (!tile || !tile->header || tile->dataSize <= 0) continue;
        tiles.push_back(tile);
        auto size = static_cast<std::uint64_t>(tile->dataSize);
        sum.Of(size);
        sum.Bytes(tile->data, static_cast<std::size_t>(tile->dataSize));
    }
    // Count and checksum precede the tiles in the file, hence one pass to gather them and a second
    // to write.
    header.Tiles = static_cast<std::uint32_t>(tiles.size());
    header.Checksum = sum.Value;
    std::error_code ec;
    std::filesystem::create_directories(file.parent_path(), ec);
    std::filesystem::path temp = file;
    // Appends to the file name, so the temporary file sits in the same directory and the rename
    // stays within one file system.
    temp += ".tmp";
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        if (!out) return false;
        out.write(reinterpret_cast<const char*>(&header), sizeof header);
        for (const dtMeshTile* tile : tiles) {
            auto size = static_cast<std::uint64_t>(tile->dataSize);
            out.write(reinterpret_cast<const char*>(&size), sizeof size);
            out.write(reinterpret_cast<const char*>(tile->data), tile->dataSize);
        }
        // Flushing brings out write errors still hidden in the buffer; the scope then closes the
        // stream before the rename, which Windows needs.
        if (!out.flush()) return false;
    }
    std::filesystem::rename(temp, file, ec);
    if (ec) std::filesystem::remove(temp, ec);
    return !ec;
}

}  // namespace engine
