#pragma once
// The one advert manager: lives on an object of the first scene kept across scene loads, starts
// the networks AdsData chooses once the remote settings are known, tells the loading screen when
// it may load the main menu, and shows an interstitial when an advert trigger asks.

#include <optional>

#include "engine/core/object.h"
#include "game/menus/component_singleton.h"

namespace game {

class AdmobAdsManager;
class ZantraAds;

class AdsManager : public ComponentSingleton<AdsManager> {
    TETHER_COMPONENT(AdsManager)
public:
    engine::Handle<game::AdmobAdsManager> AdmobAdsManager;
    engine::Handle<game::ZantraAds> ZantraAds;

    void Describe(engine::FieldVisitor& v) override;
    static void DescribeMethods(engine::MethodTable& t);

    /// Start-up, called by RemoteManager once the remote settings are applied.
    void Start_();
    /// Starts the first network's wrapper and/or initialises the second's.
    void Initialize(bool admob, bool zantra);
    /// Shows one interstitial if a network has one ready, the first network first.
    void ShowInterAd();

    /// The hand-over the loading screen was given, for the report.
    struct LoadInCall {
        float Seconds = 0;
        int index = 0;
        double At = 0;  ///< [s, unscaled]
    };
    const std::optional<LoadInCall>& LastLoadIn() const { return m_LoadIn; }

private:
    std::optional<LoadInCall> m_LoadIn;
    bool m_NetworksStarted = false;
};

}  // namespace game
