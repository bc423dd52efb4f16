#pragma once
// The first ad network's wrapper: initialises its SDK when the advert manager asks, keeps one
// interstitial loaded, shows it, and loads the next after every close.

#include <memory>
#include <optional>

#include "engine/core/object.h"
#include "kit/services/admob_sdk.h"

namespace game {

class AdmobBanner;

class AdmobAdsManager : public engine::Component {
    TETHER_COMPONENT(AdmobAdsManager)
public:
    bool IsInitialized = false;
    engine::Handle<AdmobBanner> Banner;

    void Describe(engine::FieldVisitor& v) override;
    static void DescribeMethods(engine::MethodTable& t);

    /// Initialises the SDK with initDone as its completion handler; called by the advert manager.
    void Start_();
    void initDone(const kit::InitializationStatus& status);
    /// Builds the request every interstitial load reuses, once initialised.
    void AddInter();
    /// Asks for an interstitial of the unit AdsData gives (the test unit while testing).
    void LoadInter();
    void HandleOnAdLoaded(std::shared_ptr<kit::InterstitialAd> _inter, const kit::LoadAdError* error);
    /// The shown interstitial was closed: drop it and load the next.
    void HandleOnAdClosed();
    void ShowInter();
    /// Initialised and holding an interstitial that can be shown.
    bool InterReady() const;
    void OnDestroy() override;

    const std::shared_ptr<kit::InterstitialAd>& Held() const { return inter; }

private:
    std::shared_ptr<kit::InterstitialAd> inter;
    std::optional<kit::AdRequest> interReq;
};

}  // namespace game
