#pragma once
// The city level started as a player starts it, for the benchmarks that play it: a data folder of
// its own, a Session on the "City" scene, stepped until the mission statement shows, START clicked.

#include <filesystem>
#include <memory>
#include <string>

#include "app/session.h"

namespace bench {

/// An empty folder under the system's temporary one, named for the bench, the tag and this process.
std::filesystem::path FreshDataDir(const std::string& bench, const std::string& tag = "");

/// The level running after START (throws when the statement never shows or START cannot be
/// clicked). With oneStepPerFrame the physics takes one step per frame of `frame` seconds, as the
/// naive workloads do (the game's own 0.02 s step would take five for every six frames).
std::unique_ptr<tether::Session> StartCityLevel(const std::filesystem::path& dataDir, unsigned seed, float frame,
                                                bool oneStepPerFrame);

}  // namespace bench
