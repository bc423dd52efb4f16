/*
 * Declares a component that both sends requests to the network's SDK and receives the answers. The
 * public flags carry the result of those answers to other code, while the banner's state stays
 * private. Test mode has to be chosen before Initialize, which is the one place that reads it.
 */
#pragma once
// The second ad network's wrapper: interstitial, rewarded and banner placements named by AdsData,
// the SDK's listener for all three kinds of answer, and the publisher of its diagnostic texts.

#include <string>

#include "engine/core/object.h"
#include "game/ads/ads_types.h"
#include "kit/services/zantra_sdk.h"

namespace game {

class AdsData;

// The three listener bases let the component pass itself as the receiver to the SDK's Initialize,
// Load and Show.
class ZantraAds : public engine::Component,
                  public kit::IZantraAdsInitializationListener,
                  public kit::IZantraAdsLoadListener,
                  public kit::IZantraAdsShowListener {
    TETHER_COMPONENT(ZantraAds)
public:
    bool testMode = true;
    // Set when the VIDEO_PLACEMENT advert has loaded and cleared when its show completes; failures
    // leave it alone.
    bool InterReady = false;
    // The same for REWARDED_VIDEO_PLACEMENT, but initialisation does not start its first load, so
    // it stays false until LoadRewardedAd is called and answered.
    bool RewardReady = false;

    void Describe(engine::FieldVisitor& v) override {
        v.Field("testMode", testMode);
        v.Field("InterReady", InterReady);
        v.Field("RewardReady", RewardReady);
    }
    static void DescribeMethods(engine::MethodTable& t);

    /// The world's diagnostic texts; DemoDisplayManager subscribes.
    static DebugEvent& OnDebugLog(engine::World& world);

    void Initialize();
    void LoadNonRewardedAd();
    void ShowNonRewardedAd();
    void LoadRewardedAd();
    void ShowRewardedAd();
    void ToggleBanner();
    void ToggleTestMode(bool isOn);
    void DebugLog(const std::string& msg);

    void OnInitializationComplete() override;
    void OnInitializationFailed(kit::ZantraAdsInitializationError error, const std::string& message) override;
    void OnZantraAdsAdLoaded(const std::string& placementId) override;
    void OnZantraAdsFailedToLoad(const std::string& placementId, kit::ZantraAdsLoadError error,
                                 const std::string& message) override;
    void OnZantraAdsShowFailure(const std::string& placementId, kit::ZantraAdsShowError error,
                                const std::string& message) override;
    void OnZantraAdsShowStart(const std::string& placementId) override;
    void OnZantraAdsShowClick(const std::string& placementId) override;
    void OnZantraAdsShowComplete(const std::string& placementId, kit::ZantraAdsShowCompletionState state) override;

private:
    kit::ZantraSdk* Sdk();
    AdsData* Data();
    kit::BannerPosition bannerPosition = kit::BannerPosition::BOTTOM_CENTER;
    // What ToggleBanner last asked for; no answer from the SDK updates it.
    bool showBanner = false;
};

}  // namespace game
