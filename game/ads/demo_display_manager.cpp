/*
 * Collects the second network's diagnostic texts while the panel is enabled and lets test buttons
 * request an interstitial. OnEnable and OnDisable must stay paired, because the component's own
 * address is the key under which its handler is added and removed.
 */
#include "game/ads/demo_display_manager.h"

#include "engine/core/method_table.h"
#include "game/ads/admob_ads_manager.h"
#include "game/ads/ads_manager.h"
#include "game/ads/zantra_ads.h"

namespace game {

void DemoDisplayManager::DescribeMethods(engine::MethodTable& t) {
    t.Add("ShowInter", &DemoDisplayManager::ShowInter);
    t.Add("ShowAdmob", &DemoDisplayManager::ShowAdmob);
    t.Add("ShowZantra", &DemoDisplayManager::ShowZantra);
}

void DemoDisplayManager::OnEnable() {
    // The handler holds a handle instead of the bare pointer, so a call that comes after the
    // component is gone does nothing.
    engine::Handle<DemoDisplayManager> self(this);
    ZantraAds::OnDebugLog(GetWorld()).Add(this, [self](const std::string& msg) {
        if (DemoDisplayManager* d = self.Get()) d->HandleDebugLog(msg);
    });
}

void DemoDisplayManager::OnDisable() { ZantraAds::OnDebugLog(GetWorld()).Remove(this); }

void DemoDisplayManager::HandleDebugLog(const std::string& msg) {
    // The log only grows, and each text gets a line break on both sides. It is kept even when no
    // DebugTxt is set.
    textLog = textLog + "\n" + msg + "\n";
    if (engine::Text* text = DebugTxt.Get()) text->Value = textLog;
}

void DemoDisplayManager::ShowInter() {
    if (AdsManager* manager = AdsManager::Instance(GetWorld())) manager->ShowInterAd();
}

// Goes straight to the first network's wrapper, past the UseAds and UseAdmob switches and the
// readiness checks that ShowInterAd makes. ShowZantra does the same for the second.
void DemoDisplayManager::ShowAdmob() {
    if (AdsManager* manager = AdsManager::Instance(GetWorld()))
        if (AdmobAdsManager* first = manager->AdmobAdsManager.Get()) first->ShowInter();
}

void DemoDisplayManager::ShowZantra() {
    if (AdsManager* manager = AdsManager::Instance(GetWorld()))
        if (ZantraAds* second = manager->ZantraAds.Get()) second->ShowNonRewardedAd();
}

}  // namespace game
