/*
 * Starts the ad networks the settings choose, gives the loading screen a delay and a scene index,
 * and picks a network for each interstitial request. Start-up and requests both look AdsData up
 * afresh, so a switch changed later counts for the next request, but it starts no further network
 * once the first start has been made.
 */
#include "game/ads/ads_manager.h"

#include "engine/core/method_table.h"
#include "engine/log/log.h"
#include "game/ads/admob_ads_manager.h"
#include "game/ads/ads_data.h"
#include "game/ads/zantra_ads.h"
// The loading screen's Loader, which the advert manager tells when to go on.
#include "game/menus/loader.h"

namespace game {

void AdsManager::Describe(engine::FieldVisitor& v) {
    v.Field("AdmobAdsManager", AdmobAdsManager);
    v.Field("ZantraAds", ZantraAds);
}

void AdsManager::DescribeMethods(engine::MethodTable& t) { t.Add("ShowInterAd", &AdsManager::ShowInterAd); }

void AdsManager::Start_() {
    engine::World& world = GetWorld();
    world.DontDestroyOnLoad(GetObject());
    // The short delay stands when adverts are off or there are no settings. It becomes 3 s
    // whenever UseAds is on, even if neither network is chosen.
    float Seconds = 0.1f;
    AdsData* data = AdsData::Instance(world);
    if (data && data->UseAds) {
        // At most once, however often the settings are applied.
        if (!m_NetworksStarted) Initialize(data->UseAdmob, data->UseZantra);
        m_NetworksStarted = true;
        Seconds = 3;
    }
    // Recorded before the Loader is looked up, so LastLoadIn has a value even when no Loader was
    // there to take the call.
    m_LoadIn = LoadInCall{Seconds, 1, world.Time().unscaledTime};
    if (Loader* loader = Loader::Instance(world)) loader->LoadIn(Seconds, 1);
    else engine::Log().error("AdsManager: there is no Loader in the Scene; the main menu is not loaded");
}

// Inside the class the two field names hide the types of the same name, hence the game:: in front
// of each type. An empty handle is passed over without a message.
void AdsManager::Initialize(bool admob, bool zantra) {
    if (admob)
        if (game::AdmobAdsManager* first = AdmobAdsManager.Get()) first->Start_();
    if (zantra)
        if (game::ZantraAds* second = ZantraAds.Get()) second->Initialize();
}

void AdsManager::ShowInterAd() {
    engine::Log().info("brannik in show inter");
    AdsData* data = AdsData::Instance(GetWorld());
    if (!data) {
        engine::Log().info("brannik no AdsData.Instance found");
        return;
    }
    if (!data->UseAds) return;
    if (data->UseAdmob) {
        game::AdmobAdsManager* first = AdmobAdsManager.Get();
        if (!first) {
            engine::Log().info("brannik no AdmobAdsManager found");
            return;
        }
        if (first->IsInitialized) {
            if (first->InterReady()) {
                first->ShowInter();
                return;
            }
            // A first network that is initialised but has nothing ready is asked to load for a
            // later request, while this request goes on to the second network. One that is not yet
            // initialised is not asked.
            first->LoadInter();
        }
    }
    if (!data->UseZantra) return;
    game::ZantraAds* second = ZantraAds.Get();
    if (!second) {
        engine::Log().info("brannik no ZantraAds found");
        return;
    }
    if (second->InterReady) second->ShowNonRewardedAd();
}

}  // namespace game
