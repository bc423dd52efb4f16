/*
 * Creates the banner and drives its loading: a failure either retries at once or waits in TimeOut,
 * and both lead back to RequestBanner. countRequest decides which.
 */
#include "game/ads/admob_banner.h"

#include "game/ads/ads_data.h"
#include "kit/services/ad_networks.h"

namespace game {

void AdmobBanner::OnEnable_() {
    kit::AdNetworks* networks = kit::AdNetworks::Of(GetWorld());
    AdsData* data = AdsData::Instance(GetWorld());
    if (!networks || !data) return;
    // One banner per call: an earlier one would otherwise stay on screen with no owner.
    DestroyBanner();
    bannerView = networks->Admob().CreateBanner(data->AdmobBannerId(), kit::AdSize::Banner, kit::AdPosition::Top);
    engine::Handle<AdmobBanner> self(this);
    // Attached before the first load, so that its failure is heard too.
    bannerView->AddAdFailedToLoad([self](const kit::LoadAdError& error) {
        if (AdmobBanner* b = self.Get()) b->HandleOnAdFailedToLoad(error);
    });
    request = kit::AdRequestBuilder().Build();
    RequestBanner();
}

// The null check covers a retry that comes due after DestroyBanner.
void AdmobBanner::RequestBanner() {
    if (bannerView) bannerView->LoadAd(request);
}

// Failures 1 and 2 retry at once; the third starts the pause. TimeOut lowers the count from 3 to
// 2, so the next failure makes it 3 again and pauses again.
void AdmobBanner::HandleOnAdFailedToLoad(const kit::LoadAdError&) {
    ++countRequest;
    if (countRequest < 3) RequestBanner();
    else StartSequence("TimeOut", TimeOut());
}

engine::Sequence AdmobBanner::TimeOut() {
    co_await engine::WaitSeconds(180);
    --countRequest;
    RequestBanner();
}

void AdmobBanner::DestroyBanner() {
    if (bannerView) bannerView->Destroy();
    bannerView.reset();
}

void AdmobBanner::OnDisable() { DestroyBanner(); }

void AdmobBanner::OnDestroy() { DestroyBanner(); }

}  // namespace game
