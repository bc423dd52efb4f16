/*
 * Runs the life of one interstitial as a chain of callbacks: Start_ initialises the SDK, initDone
 * loads the first advert and starts the banner, and each close loads the next. The advert in inter
 * is the shared state; showing it depends on a load having been answered.
 */
#include "game/ads/admob_ads_manager.h"

#include "engine/core/method_table.h"
#include "engine/log/log.h"
#include "game/ads/admob_banner.h"
#include "game/ads/ads_data.h"
#include "kit/services/ad_networks.h"

namespace game {

void AdmobAdsManager::Describe(engine::FieldVisitor& v) {
    v.Field("IsInitialized", IsInitialized);
    v.Field("Banner", Banner);
}

void AdmobAdsManager::DescribeMethods(engine::MethodTable& t) { t.Add("ShowInter", &AdmobAdsManager::ShowInter); }

void AdmobAdsManager::Start_() {
    kit::AdNetworks* networks = kit::AdNetworks::Of(GetWorld());
    if (!networks) {
        engine::Log().error("AdmobAdsManager: this world has no ad networks");
        return;
    }
    // The answer may come after this component is gone, so the callback holds a Handle and does
    // nothing once that is empty. The other callbacks here do the same.
    engine::Handle<AdmobAdsManager> self(this);
    networks->Admob().Initialize([self](const kit::InitializationStatus& status) {
        if (AdmobAdsManager* m = self.Get()) m->initDone(status);
    });
}

// The flag must be set before AddInter, which builds nothing without it, and AddInter must precede
// LoadInter, which would otherwise send a default request.
void AdmobAdsManager::initDone(const kit::InitializationStatus&) {
    engine::Log().info("brannik init done");
    IsInitialized = true;
    AddInter();
    LoadInter();
    if (AdmobBanner* banner = Banner.Get()) banner->OnEnable_();
}

void AdmobAdsManager::AddInter() {
    if (IsInitialized) interReq = kit::AdRequestBuilder().Build();
}

void AdmobAdsManager::LoadInter() {
    kit::AdNetworks* networks = kit::AdNetworks::Of(GetWorld());
    AdsData* data = AdsData::Instance(GetWorld());
    if (!networks || !data) return;
    engine::Handle<AdmobAdsManager> self(this);
    networks->Admob().LoadInterstitial(
        data->AdmobInterstitialId(), interReq.value_or(kit::AdRequest{}),
        [self](std::shared_ptr<kit::InterstitialAd> ad, const kit::LoadAdError* error) {
            if (AdmobAdsManager* m = self.Get()) m->HandleOnAdLoaded(std::move(ad), error);
        });
}

// A failed answer is only logged and leaves an advert already held in place.
void AdmobAdsManager::HandleOnAdLoaded(std::shared_ptr<kit::InterstitialAd> _inter, const kit::LoadAdError* error) {
    if (!_inter || error) {
        engine::Log().info("{}", error ? error->GetMessage() : std::string("no interstitial came back"));
        return;
    }
    // A second load answered while one is held: the older advert goes.
    if (inter && inter != _inter) inter->Destroy();
    inter = std::move(_inter);
    engine::Handle<AdmobAdsManager> self(this);
    inter->AddFullScreenContentClosed([self] {
        if (AdmobAdsManager* m = self.Get()) m->HandleOnAdClosed();
    });
}

// Emptying inter before the reload makes InterReady false until the new advert arrives, and leaves
// HandleOnAdLoaded no old one to destroy.
void AdmobAdsManager::HandleOnAdClosed() {
    if (inter) inter->Destroy();
    inter.reset();
    LoadInter();
}

// Does nothing when no advert is ready; the request is not queued for later.
void AdmobAdsManager::ShowInter() {
    if (inter && inter->CanShowAd()) inter->Show();
}

bool AdmobAdsManager::InterReady() const { return IsInitialized && inter && inter->CanShowAd(); }

void AdmobAdsManager::OnDestroy() {
    if (inter) inter->Destroy();
}

}  // namespace game
