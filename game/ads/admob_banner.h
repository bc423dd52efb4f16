#pragma once
// The first ad network's banner at the top of the screen: made and loaded once the network is
// initialised; three quick retries after failed loads, then one retry every 180 s of game time.

#include <memory>

#include "engine/core/object.h"
#include "engine/core/sequence.h"
#include "kit/services/admob_sdk.h"

namespace game {

class AdmobBanner : public engine::Component {
    TETHER_COMPONENT(AdmobBanner)
public:
    /// Makes and loads the banner; called by AdmobAdsManager once initialised (not an engine callback).
    void OnEnable_();
    void RequestBanner();
    void HandleOnAdFailedToLoad(const kit::LoadAdError& error);
    /// The pause before the next retry [180 s, scaled].
    engine::Sequence TimeOut();
    void OnDisable() override;
    void OnDestroy() override;

    int FailedLoads() const { return countRequest; }
    const std::shared_ptr<kit::BannerView>& View() const { return bannerView; }

private:
    void DestroyBanner();
    std::shared_ptr<kit::BannerView> bannerView;
    kit::AdRequest request;
    int countRequest = 0;
};

}  // namespace game
