#pragma once
// Private to engine/navigation: the navigation mesh kept on disk between runs. A file is named by
// a hash of everything the build reads (geometry, volumes, obstacles, settings, area names, the
// format) and carries that hash and a checksum of its tiles; anything that does not match exactly
// is rebuilt, never trusted.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/navigation/nav_types.h"

class dtNavMesh;

namespace engine {

class NavMeshCache {
public:
    /// Hash of the build's inputs and settings (64-bit FNV-1a over their bytes).
    static std::uint64_t Key(const NavBuildInput& input, const NavBuildSettings& settings,
                             const std::vector<std::string>& areaNames);
    /// The cache file for a key inside dir.
    static std::filesystem::path FileFor(const std::filesystem::path& dir, std::uint64_t key);
    /// The mesh stored under key, or nullptr when the file is missing, stale or damaged (never throws).
    /// Fills stats' tiles and polygons.
    static dtNavMesh* Load(const std::filesystem::path& file, std::uint64_t key, NavBuildStats& stats);
    /// Writes the mesh under key (through a temporary file, so a crash leaves no half file); false on failure.
    static bool Save(const std::filesystem::path& file, std::uint64_t key, const dtNavMesh& mesh);
};

}  // namespace engine
