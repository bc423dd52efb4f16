/*
 * Checks the mesh cache mostly through NavMesh, given a temporary directory to keep its file in.
 * Each test first builds the street block to fill the cache, then constructs further meshes and
 * asks FromCache whether the file was used. Together they cover a hit on equal input, a miss on
 * changed input, and recovery from a damaged file. ExpectSameMesh compares the answers of two
 * meshes, so a hit must also behave like a fresh build.
 */
#include "engine/navigation/nav_mesh_cache.h"

#include <fstream>

#include <gtest/gtest.h>

#include "engine/core/test_support/temp_dir.h"
#include "engine/navigation/nav_mesh.h"
#include "engine/navigation/nav_mesh_builder.h"
#include "engine/navigation/test_support/street_block.h"

using namespace engine;
using namespace engine::test;

namespace {

std::vector<std::filesystem::path> CacheFiles(const std::filesystem::path& dir) {
    std::vector<std::filesystem::path> files;
    if (std::filesystem::exists(dir))
        for (const auto& e : std::filesystem::directory_iterator(dir)) files.push_back(e.path());
    return files;
}

// The answers that matter to agents: the same paths corner for corner, the same areas, the same surface.
void ExpectSameMesh(const NavMesh& a, const NavMesh& b) {
    EXPECT_EQ(a.Stats().Tiles, b.Stats().Tiles);
    EXPECT_EQ(a.Stats().Polygons, b.Stats().Polygons);
    EXPECT_EQ(a.Triangulation().Indices.size(), b.Triangulation().Indices.size());
    // Start and end points; the last trip climbs from height 0 to 3, so the comparison is not
    // limited to ground level.
    const std::pair<Vector3, Vector3> trips[] = {{{15, 0, -15}, {15, 0, 15}}, {{-20, 0, -20}, {20, 0, 20}},
                                                 {{-10, 0, 20}, {-20, 3, 20}}};
    for (const auto& [from, to] : trips) {
        NavPath pa = a.CalculatePath(from, to), pb = b.CalculatePath(from, to);
        EXPECT_EQ(pa.Status, pb.Status);
        // The loop below indexes both lists by the first one's size, so a mismatch must stop here.
        // ASSERT leaves only this helper, and the calling test goes on.
        ASSERT_EQ(pa.Corners.size(), pb.Corners.size());
        // Compared without tolerance: a restored mesh has to give exactly the same corners.
        for (std::size_t i = 0; i < pa.Corners.size(); ++i) EXPECT_EQ(Vector3::Distance(pa.Corners[i], pb.Corners[i]), 0.0f);
    }
}

}  // namespace

TEST(NavMeshCache, SecondBuildComesFromTheCacheWithTheSameAnswers) {
    TempDir dir;
    NavMesh built(StreetBlockInput(), StreetBlockSettings(), dir.Path());
    EXPECT_FALSE(built.FromCache());
    // Exactly one file also means that no .tmp file was left behind.
    ASSERT_EQ(CacheFiles(dir.Path()).size(), 1u);
    NavMesh loaded(StreetBlockInput(), StreetBlockSettings(), dir.Path());
    EXPECT_TRUE(loaded.FromCache());
    ExpectSameMesh(built, loaded);
    // Given no directory, this mesh is built without the cache and serves as an independent
    // reference for the loaded one.
    NavMesh plain(StreetBlockInput(), StreetBlockSettings());
    EXPECT_FALSE(plain.FromCache());
    ExpectSameMesh(plain, loaded);
}

TEST(NavMeshCache, ChangedInputsOrSettingsAreBuiltAfresh) {
    TempDir dir;
    NavMesh first(StreetBlockInput(), StreetBlockSettings(), dir.Path());
    struct Case {
        const char* Name;
        void (*Change)(NavBuildInput&, NavBuildSettings&);
    };
    const Case cases[] = {
        {"agent radius", [](NavBuildInput&, NavBuildSettings& s) { s.AgentRadius += 0.1f; }},
        {"cell size", [](NavBuildInput&, NavBuildSettings& s) { s.CellSize *= 1.2f; }},
        {"an area's cost", [](NavBuildInput&, NavBuildSettings& s) { s.Areas.back().Cost += 1; }},
        {"a moved vertex", [](NavBuildInput& i, NavBuildSettings&) { i.Vertices.front().x += 0.5f; }},
        {"a volume's area", [](NavBuildInput& i, NavBuildSettings&) { i.Volumes.front().Area = "Not Walkable"; }},
        {"one obstacle fewer", [](NavBuildInput& i, NavBuildSettings&) { i.Obstacles.pop_back(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // Fresh copies for each case, so that one change at a time is tested and none carries
        // over.
        NavBuildInput input = StreetBlockInput();
        NavBuildSettings settings = StreetBlockSettings();
        c.Change(input, settings);
        // Comparing the keys directly shows that the miss below comes from the hash. A different
        // key also means a different file name, so the first mesh's file stays for the thread
        // check at the end.
        EXPECT_NE(NavMeshCache::Key(input, settings, NavAreaNames(settings)),
                  NavMeshCache::Key(StreetBlockInput(), StreetBlockSettings(), NavAreaNames(StreetBlockSettings())));
        NavMesh changed(input, settings, dir.Path());
        EXPECT_FALSE(changed.FromCache());
    }
    // The thread count changes nothing in the mesh, so it shares the file.
    NavBuildSettings threads = StreetBlockSettings();
    threads.BuildThreads = 1;
    EXPECT_TRUE(NavMesh(StreetBlockInput(), threads, dir.Path()).FromCache());
}

TEST(NavMeshCache, DamagedFilesAreRebuiltAndReplaced) {
    TempDir dir;
    NavMesh reference(StreetBlockInput(), StreetBlockSettings(), dir.Path());
    const std::filesystem::path file = CacheFiles(dir.Path()).at(0);
    std::string sound;
    {
        std::ifstream in(file, std::ios::binary);
        sound.assign(std::istreambuf_iterator<char>(in), {});
    }
    // Keeps the edits below in range and puts the middle byte, at index 100 or later, beyond the
    // header.
    ASSERT_GT(sound.size(), 200u);
    struct Case {
        const char* Name;
        std::string Bytes;
    };
    std::string flipped = sound, header = sound, longer = sound + "x";
    // XOR with a nonzero mask changes the byte whatever it held; 0x00 becomes 0x5a, for instance.
    flipped[sound.size() / 2] = static_cast<char>(flipped[sound.size() / 2] ^ 0x5a);
    // Magic, Format and Tiles take 8 + 4 + 4 bytes, so the key fills bytes 16 to 23.
    header[20] = static_cast<char>(header[20] ^ 0x01);  // inside the key
    // The cases meet different checks in Load: the header read, the magic, a tile read, the
    // checksum, the key, and the end-of-file test.
    const Case cases[] = {
        {"empty", ""},
        {"garbage", std::string(4096, '\x7f')},
        {"cut short", sound.substr(0, sound.size() - 17)},
        {"a flipped byte in a tile", flipped},
        {"another key in the header", header},
        {"trailing bytes", longer},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // The temporary stream closes at the end of this statement, so the damaged bytes are on
        // disk before the next mesh looks for them under the unchanged name.
        std::ofstream(file, std::ios::binary | std::ios::trunc) << c.Bytes;
        NavMesh rebuilt(StreetBlockInput(), StreetBlockSettings(), dir.Path());
        EXPECT_FALSE(rebuilt.FromCache());
        ExpectSameMesh(reference, rebuilt);
        // The rebuild wrote a sound file again.
        NavMesh again(StreetBlockInput(), StreetBlockSettings(), dir.Path());
        EXPECT_TRUE(again.FromCache());
    }
}
