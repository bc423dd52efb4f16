/*
 * Passes advert requests to the second network's SDK and turns its answers into diagnostic texts
 * and ready flags. A request looks up the SDK and AdsData through the world and does nothing when
 * either is missing. The component hands itself over as listener, so a successful initialisation
 * comes back here and loads an interstitial, a load sets its flag, and a finished show clears the
 * flag and loads the same kind again. Failures are only published: nothing here retries them. The
 * first rewarded load has to be requested from outside.
 */
#include "game/ads/zantra_ads.h"

#include "engine/core/method_table.h"
#include "engine/log/log.h"
#include "game/ads/ads_data.h"
#include "kit/services/ad_networks.h"

namespace game {

// Registers the seven requests by name; the listener's answers and DebugLog are not in the table.
void ZantraAds::DescribeMethods(engine::MethodTable& t) {
    t.Add("Initialize", &ZantraAds::Initialize);
    t.Add("LoadNonRewardedAd", &ZantraAds::LoadNonRewardedAd);
    t.Add("ShowNonRewardedAd", &ZantraAds::ShowNonRewardedAd);
    t.Add("LoadRewardedAd", &ZantraAds::LoadRewardedAd);
    t.Add("ShowRewardedAd", &ZantraAds::ShowRewardedAd);
    t.Add("ToggleBanner", &ZantraAds::ToggleBanner);
    t.Add("ToggleTestMode", &ZantraAds::ToggleTestMode);
}

// The event belongs to the world, not to a component, so a subscriber needs no ZantraAds object to
// find it.
DebugEvent& ZantraAds::OnDebugLog(engine::World& world) { return world.State<DebugEvent>(); }

// May return null, after logging an error, so a caller has to check before use. The networks
// object keeps ownership of the SDK.
kit::ZantraSdk* ZantraAds::Sdk() {
    kit::AdNetworks* networks = kit::AdNetworks::Of(GetWorld());
    if (!networks) engine::Log().error("ZantraAds: this world has no ad networks");
    return networks ? &networks->Zantra() : nullptr;
}

AdsData* ZantraAds::Data() { return AdsData::Instance(GetWorld()); }

void ZantraAds::Initialize() {
    kit::ZantraSdk* sdk = Sdk();
    AdsData* data = Data();
    if (!sdk || !data) return;
    // The support check only decides whether this text appears; initialisation is requested either
    // way.
    if (sdk->IsSupported()) DebugLog(std::string(kit::ZantraSdk::PlatformName()) + " supported by Advertisement");
    sdk->Initialize(data->ZantraGameId, testMode, this);
}

void ZantraAds::LoadNonRewardedAd() {
    if (kit::ZantraSdk* sdk = Sdk(); sdk && Data()) sdk->Load(Data()->VIDEO_PLACEMENT, this);
}

// InterReady is not consulted: whether an advert is ready is for the caller to decide.
void ZantraAds::ShowNonRewardedAd() {
    if (kit::ZantraSdk* sdk = Sdk(); sdk && Data()) sdk->Show(Data()->VIDEO_PLACEMENT, this);
}

void ZantraAds::LoadRewardedAd() {
    if (kit::ZantraSdk* sdk = Sdk(); sdk && Data()) sdk->Load(Data()->REWARDED_VIDEO_PLACEMENT, this);
}

void ZantraAds::ShowRewardedAd() {
    if (kit::ZantraSdk* sdk = Sdk(); sdk && Data()) sdk->Show(Data()->REWARDED_VIDEO_PLACEMENT, this);
}

void ZantraAds::ToggleBanner() {
    kit::ZantraSdk* sdk = Sdk();
    if (!sdk || !Data()) return;
    // Flipped only after the checks above, so a call without SDK or settings does not change what
    // the next one does. The first successful call finds false and shows the banner; the second
    // finds true and hides it.
    bool wasShown = showBanner;
    showBanner = !showBanner;
    if (wasShown) {
        sdk->BannerHide(false);
    } else {
        sdk->BannerSetPosition(bannerPosition);
        sdk->BannerShow(Data()->BANNER_PLACEMENT);
    }
}

void ZantraAds::ToggleTestMode(bool isOn) { testMode = isOn; }

void ZantraAds::DebugLog(const std::string& msg) { OnDebugLog(GetWorld()).Raise(msg); }

void ZantraAds::OnInitializationComplete() {
    DebugLog("Init Success");
    LoadNonRewardedAd();
}

void ZantraAds::OnInitializationFailed(kit::ZantraAdsInitializationError error, const std::string& message) {
    DebugLog("Init Failed: [" + std::string(kit::Name(error)) + "]: " + message);
}

// The text goes out before the settings are looked up, so it appears even without AdsData. An id
// matching neither placement, such as "Banner_Android", is published and sets no flag.
void ZantraAds::OnZantraAdsAdLoaded(const std::string& placementId) {
    DebugLog("Load Success: " + placementId);
    AdsData* data = Data();
    if (!data) return;
    if (placementId == data->VIDEO_PLACEMENT) InterReady = true;
    else if (placementId == data->REWARDED_VIDEO_PLACEMENT) RewardReady = true;
}

void ZantraAds::OnZantraAdsFailedToLoad(const std::string& placementId, kit::ZantraAdsLoadError error,
                                        const std::string& message) {
    DebugLog("Load Failed: [" + std::string(kit::Name(error)) + ":" + placementId + "] " + message);
}

// The ready flags stay as they were, so a caller that goes by InterReady can try the show again.
void ZantraAds::OnZantraAdsShowFailure(const std::string&, kit::ZantraAdsShowError error, const std::string& message) {
    DebugLog("OnZantraAdsShowFailure: [" + std::string(kit::Name(error)) + "]: " + message);
}

void ZantraAds::OnZantraAdsShowStart(const std::string& placementId) { DebugLog("OnZantraAdsShowStart: " + placementId); }

void ZantraAds::OnZantraAdsShowClick(const std::string& placementId) { DebugLog("OnZantraAdsShowClick: " + placementId); }

// The state goes into the text only: SKIPPED clears the flag and reloads just as COMPLETED does.
void ZantraAds::OnZantraAdsShowComplete(const std::string& placementId, kit::ZantraAdsShowCompletionState state) {
    DebugLog("OnZantraAdsShowComplete: [" + std::string(kit::Name(state)) + "]: " + placementId);
    AdsData* data = Data();
    if (!data) return;
    if (placementId == data->VIDEO_PLACEMENT) {
        // Cleared before the load is requested; the other order could wipe out the flag if the
        // answer came during the call.
        InterReady = false;
        LoadNonRewardedAd();
    } else if (placementId == data->REWARDED_VIDEO_PLACEMENT) {
        RewardReady = false;
        LoadRewardedAd();
    }
}

}  // namespace game
