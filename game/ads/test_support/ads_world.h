#pragma once
// A world with the advert services and the first scene's advert objects built in code: the
// ad networks (no delays unless asked), a remote configuration client on a data file, the
// advert manager's object with its two wrappers and banner, and the Loader stand-in.

#include <memory>
#include <string>

#include "engine/core/test_support/temp_dir.h"
#include "engine/core/world.h"
#include "engine/log/log.h"
#include "engine/storage/database.h"
#include "engine/storage/remote_config_cache.h"
#include "game/ads/admob_ads_manager.h"
#include "game/ads/admob_banner.h"
#include "game/ads/ads_data.h"
#include "game/ads/ads_manager.h"
#include "game/menus/loader.h"
#include "game/ads/zantra_ads.h"
#include "kit/services/ad_networks.h"
#include "kit/services/remote_config_client.h"

namespace game::test {

struct AdsWorld {
    explicit AdsWorld(const std::string& url = "", kit::AdNetworkSettings settings = NoDelays())
        : db(dir.Path()), cache(db) {
        kit::RemoteConfigSettings remote;
        remote.Url = url;
        remote.ReadTimeout = 1;
        client = &world.AddSystem<kit::RemoteConfigClient>(world, remote, &cache);
        networks = &world.AddSystem<kit::AdNetworks>(world, settings);
        data = std::make_shared<AdsData>();
        AdsData::Hold(world, data);
        engine::Object* o = world.CreateObject("Ads Manager");
        admob = o->AddComponent<AdmobAdsManager>();
        banner = o->AddComponent<AdmobBanner>();
        zantra = o->AddComponent<ZantraAds>();
        manager = o->AddComponent<AdsManager>();
        manager->AdmobAdsManager = admob;
        manager->ZantraAds = zantra;
        admob->Banner = banner;
        loader = world.CreateObject("Loader")->AddComponent<Loader>();
    }
    static kit::AdNetworkSettings NoDelays() {
        kit::AdNetworkSettings s;
        s.InitDelay = 0;
        s.LoadDelay = 0;
        return s;
    }
    void Step(int frames = 1) {
        for (int i = 0; i < frames; ++i) world.Tick(1.0f / 60.0f);
    }
    void StepFor(double seconds) {
        const double end = world.Time().unscaledTime + seconds - 1e-9;
        while (world.Time().unscaledTime < end) world.Tick(1.0f / 60.0f);
    }
    /// Switches both networks on in the settings and starts them, as a fetch ending would.
    void StartBoth() {
        data->UseAds = data->UseAdmob = data->UseZantra = true;
        data->IsAdmobTest = true;
        data->ZantraGameId = "5011997";
        manager->Start_();
    }

    engine::test::TempDir dir;
    engine::Database db;
    engine::RemoteConfigCache cache;
    engine::LogCapture log;
    engine::World world;
    kit::RemoteConfigClient* client = nullptr;
    kit::AdNetworks* networks = nullptr;
    std::shared_ptr<AdsData> data;
    AdmobAdsManager* admob = nullptr;
    AdmobBanner* banner = nullptr;
    ZantraAds* zantra = nullptr;
    AdsManager* manager = nullptr;
    Loader* loader = nullptr;
};

}  // namespace game::test
