#pragma once
// The advert subsystem's start-up: its components, the AdsData resource, the platform services
// it runs on (remote configuration and the two ad networks) and its report section.

#include <filesystem>
#include <optional>
#include <string>

#include "engine/core/reflection.h"

namespace engine {
class World;
class ContentLoader;
class RemoteConfigCache;
}  // namespace engine

namespace game {

/// Registers the advert components and points AdsData at the content's resources; a malformed
/// AdsData resource throws LoadError here, before any scene loads.
void InstallAds(engine::World& world, const engine::ContentLoader& content);

/// Adds the remote configuration client (content/services/remote_config.json, its address
/// replaced by serviceUrl when given) and the ad networks (content/services/ad_networks.json).
/// cache may be null. A serviceUrl that is not an http(s) address is refused with a warning.
void AddAdServices(engine::World& world, const std::filesystem::path& contentDir, engine::RemoteConfigCache* cache,
                   const std::optional<std::string>& serviceUrl);

/// The report's "ads" section: remote origin, the hand-over, networks initialised, interstitials
/// ready and shown, banners.
engine::Json AdsReport(engine::World& world);

}  // namespace game
