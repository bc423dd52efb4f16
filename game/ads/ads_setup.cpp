/*
 * Wires the advert subsystem into a world and reports on it. InstallAds registers the components
 * and parses the content files early so that bad ones fail at once, AddAdServices reads the
 * service files again and builds the remote configuration client and the ad networks from them,
 * and AdsReport gathers the state of all of these into one JSON object. The service files may be
 * absent, in which case the default settings are used.
 */
#include "game/ads/ads_setup.h"

#include <nlohmann/json.hpp>

#include "engine/content/content_loader.h"
#include "engine/log/log.h"
#include "game/ads/admob_ads_manager.h"
#include "game/ads/admob_banner.h"
#include "game/ads/admob_generic_banner.h"
#include "game/ads/ads_caller.h"
#include "game/ads/ads_data.h"
#include "game/ads/ads_manager.h"
#include "game/ads/demo_display_manager.h"
#include "game/menus/loader.h"
#include "game/ads/remote_manager.h"
#include "game/ads/zantra_ads.h"
#include "game/ads/zantra_ads_caller.h"
#include "kit/services/ad_networks.h"
#include "kit/services/remote_config_client.h"
#include "kit/services/service_address.h"

namespace game {

namespace fs = std::filesystem;

void InstallAds(engine::World& world, const engine::ContentLoader& content) {
    auto& r = engine::ComponentRegistry::Instance();
    r.Register<RemoteManager>();
    r.Register<AdsManager>();
    r.Register<AdmobAdsManager>();
    r.Register<AdmobBanner>();
    r.Register<AdmobGenericBanner>();
    r.Register<ZantraAds>();
    r.Register<AdsCaller>();
    r.Register<ZantraAdsCaller>();
    r.Register<DemoDisplayManager>();
    const fs::path resources = content.Root() / "resources";
    // This only names the directory; the instance the game uses is read from there when
    // AdsData::Instance is first called and none is held.
    AdsData::UseResources(world, resources);
    // A malformed asset or services file stops start-up (and --validate), as a malformed scene does.
    AdsData::LoadResource(resources);
    // With an error code, exists gives false on a file system error instead of throwing, so a path
    // that cannot be examined counts as an absent file.
    std::error_code ec;
    const fs::path services = content.Root() / "services";
    // The loaded settings are dropped here and in the next check. Both calls are made for the
    // error a malformed file raises, and AddAdServices loads the values that are used.
    if (fs::exists(services / "remote_config.json", ec)) kit::RemoteConfigSettings::Load((services / "remote_config.json").string());
    if (fs::exists(services / "ad_networks.json", ec)) kit::AdNetworkSettings::Load((services / "ad_networks.json").string());
}

void AddAdServices(engine::World& world, const fs::path& contentDir, engine::RemoteConfigCache* cache,
                   const std::optional<std::string>& serviceUrl) {
    const fs::path services = contentDir / "services";
    std::error_code ec;
    kit::RemoteConfigSettings remote;
    if (fs::exists(services / "remote_config.json", ec))
        remote = kit::RemoteConfigSettings::Load((services / "remote_config.json").string());
    // Only the address is replaced, and the other settings from the file stay. ParseServiceAddress
    // serves as a check: if it refuses the text, the address from the file or the default remains
    // in force and the warning gives the reason.
    if (serviceUrl) {
        std::string why;
        if (kit::ParseServiceAddress(*serviceUrl, &why)) remote.Url = *serviceUrl;
        else engine::Log().warn("remote configuration: '{}' {}; it is not used", *serviceUrl, why);
    }
    kit::AdNetworkSettings networks;
    if (fs::exists(services / "ad_networks.json", ec))
        networks = kit::AdNetworkSettings::Load((services / "ad_networks.json").string());
    world.AddSystem<kit::RemoteConfigClient>(world, remote, cache);
    world.AddSystem<kit::AdNetworks>(world, networks);
}

// The lookups here are the same lazy ones the game uses, so asking for a report can itself make
// the world find and hold the manager or load AdsData.
engine::Json AdsReport(engine::World& world) {
    engine::Json r = engine::Json::object();
    if (auto* client = world.GetSystem<kit::RemoteConfigClient>()) {
        std::optional<kit::ConfigOrigin> origin = client->LastOrigin();
        // Written as the number that RemoteManager switches on: 2 for settings loaded this
        // session, 1 for cached ones, 0 for defaults. It is null while the client has no origin to
        // give.
        r["remote"] = {{"origin", origin ? engine::Json(static_cast<int>(*origin)) : engine::Json()},
                       {"fetching", client->Fetching()},
                       {"completed", client->CompletedFetches()}};
    }
    AdsManager* manager = AdsManager::Instance(world);
    r["manager"] = manager != nullptr;
    if (manager && manager->LastLoadIn()) {
        const auto& call = *manager->LastLoadIn();
        r["loadIn"] = {{"seconds", call.Seconds}, {"index", call.index}, {"at", call.At}};
    } else {
        // loadIn is present in each report, as null when there was no hand-over, whereas settings
        // is left out when there is no AdsData, and the network sections when the world has no ad
        // networks.
        r["loadIn"] = nullptr;
    }
    if (AdsData* data = AdsData::Instance(world))
        r["settings"] = {{"UseAds", data->UseAds}, {"UseAdmob", data->UseAdmob}, {"UseZantra", data->UseZantra},
                         {"IsAdmobTest", data->IsAdmobTest}};
    kit::AdNetworks* networks = kit::AdNetworks::Of(world);
    if (!networks) return r;
    AdmobAdsManager* first = manager ? manager->AdmobAdsManager.Get() : nullptr;
    ZantraAds* second = manager ? manager->ZantraAds.Get() : nullptr;
    kit::AdmobSdk& admob = networks->Admob();
    kit::ZantraSdk& zantra = networks->Zantra();
    // Without a manager or a wrapper the SDK's own state stands in for the wrapper's flag, and
    // interReady is reported as false.
    r["admob"] = {{"initialized", first ? first->IsInitialized : admob.Initialized()},
                  {"interReady", first ? first->InterReady() : false},
                  {"interstitialsLoaded", admob.InterstitialLoads()},
                  {"interstitialsShown", admob.InterstitialsShown()},
                  {"banner", admob.BannerState()},
                  {"bannerRequests", admob.BannerLoadRequests()}};
    r["zantra"] = {{"initialized", zantra.IsInitialized()},
                   {"interReady", second ? second->InterReady : false},
                   {"rewardReady", second ? second->RewardReady : false},
                   {"interstitialsShown", zantra.Shows()},
                   {"banner", zantra.BannerShown()}};
    r["interstitialUp"] = networks->Ads().InterstitialShown();
    return r;
}

}  // namespace game
