#pragma once
// Private to engine/navigation: turns build input into a tiled Detour mesh.

#include <string>
#include <vector>

#include "engine/navigation/nav_types.h"

class dtNavMesh;

namespace engine {

/// Area names in index order: the three built-in ones, then settings.Areas. Throws on duplicates
/// or more than kMaxNavAreas.
std::vector<std::string> NavAreaNames(const NavBuildSettings& settings);

/// Builds the Detour mesh (never null; empty input gives an empty mesh). Throws NavigationError.
dtNavMesh* BuildDetourNavMesh(const NavBuildInput& input, const NavBuildSettings& settings,
                              const std::vector<std::string>& areaNames, NavBuildStats& stats);

}  // namespace engine
