/*
 * Imitates an advert SDK whose answers arrive later through AdNetworks::After. Requests are
 * counted at once, while success or failure is decided when the answer runs, from the state and
 * settings of that moment. Loaded interstitials and banners are then drawn by the shared HouseAds,
 * and the counters kept in AdmobSdk are also raised by the advert classes.
 */
#include "kit/services/admob_sdk.h"

#include "kit/services/ad_networks.h"

namespace kit {

namespace {
constexpr const char* kNetwork = "AdMob";
}

void AdmobSdk::Initialize(std::function<void(const InitializationStatus&)> onDone) {
    m_Networks.After(m_Networks.Settings().InitDelay, [this, onDone = std::move(onDone)] {
        m_Initialized = true;
        if (onDone) onDone(InitializationStatus{});
    });
}

void AdmobSdk::LoadInterstitial(const std::string& unitId, const AdRequest&, InterstitialLoaded handler) {
    ++m_InterstitialRequests;
    m_Networks.After(m_Networks.Settings().LoadDelay, [this, unitId, handler = std::move(handler)] {
        LoadAdError error;
        // Initialisation is checked when the answer is due, not when the load is requested. With
        // the default delays, Initialize and LoadInterstitial called together succeed: one
        // completes after 0.5 s, the other looks after 1.0 s.
        if (!m_Initialized) error.Message = "Internal error: the Mobile Ads SDK is not initialised.";
        else if (unitId.empty()) error.Message = "Invalid request: the ad unit id is empty.";
        else if (m_Networks.Settings().Admob.FailInterstitials) error.Message = "No fill.";
        if (!error.Message.empty()) {
            if (handler) handler(nullptr, &error);
            return;
        }
        ++m_InterstitialLoads;
        if (handler) handler(std::make_shared<InterstitialAd>(m_Networks, unitId), nullptr);
    });
}

void InterstitialAd::Show() {
    if (m_State != State::Loaded) return;
    std::string label = m_Unit.find("3940256099942544") != std::string::npos ? "Test ad: " + m_Unit : m_Unit;
    // The handlers are copied: the advert's handle may be gone by the time the card closes.
    bool shown = m_Networks.Ads().ShowInterstitial(kNetwork, label, [closed = m_Closed] {
        for (const auto& handler : closed)
            if (handler) handler();
    });
    // HouseAds refuses while another interstitial is up. The advert then stays Loaded and
    // uncounted, so Show can be tried again later.
    if (!shown) return;
    m_State = State::Shown;
    ++m_Networks.Admob().m_InterstitialsShown;
}

std::shared_ptr<BannerView> AdmobSdk::CreateBanner(const std::string& unitId, AdSize size, AdPosition position) {
    auto banner = std::make_shared<BannerView>(m_Networks, unitId, size, position);
    m_LatestBanner = banner;
    return banner;
}

void BannerView::LoadAd(const AdRequest&) {
    if (m_State == State::Destroyed) return;
    m_State = State::Loading;
    ++m_Networks.Admob().m_BannerLoadRequests;
    // A pending load must not keep the banner alive, so the timer holds it weakly. weak_from_this
    // needs the banner to be owned by a shared_ptr, as CreateBanner arranges.
    std::weak_ptr<BannerView> weak = weak_from_this();
    m_Networks.After(m_Networks.Settings().LoadDelay, [weak] {
        std::shared_ptr<BannerView> self = weak.lock();
        // Drops the answer if the banner is gone or was destroyed meanwhile. After two quick
        // LoadAd calls the first answer settles the state and the second is ignored here.
        if (!self || self->m_State != State::Loading) return;
        LoadAdError error;
        if (self->m_Unit.empty()) error.Message = "Invalid request: the ad unit id is empty.";
        else if (self->m_Networks.Settings().Admob.FailBanners) error.Message = "No fill.";
        if (!error.Message.empty()) {
            self->m_State = State::Failed;
            // Iterates over a copy, so a handler may add further handlers without invalidating the
            // loop.
            auto handlers = self->m_Failed;
            for (const auto& handler : handlers)
                if (handler) handler(error);
            return;
        }
        self->m_State = State::Loaded;
        self->m_Networks.Ads().ShowBanner(kNetwork, self->m_Unit, self->m_Position == AdPosition::Top);
    });
}

void BannerView::Destroy() {
    if (m_State == State::Loaded) m_Networks.Ads().HideBanner(kNetwork);
    m_State = State::Destroyed;
}

std::string AdmobSdk::BannerState() const {
    // The SDK holds the latest banner weakly, so this also returns "none" once its owners have let
    // it go.
    std::shared_ptr<BannerView> banner = m_LatestBanner.lock();
    if (!banner) return "none";
    switch (banner->GetState()) {
        case BannerView::State::Idle: return "idle";
        case BannerView::State::Loading: return "loading";
        case BannerView::State::Loaded: return "shown";
        case BannerView::State::Failed: return "failed";
        case BannerView::State::Destroyed: return "destroyed";
    }
    return "none";
}

}  // namespace kit
