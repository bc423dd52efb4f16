#pragma once
// The first ad network's SDK, as a stand-in with the real one's operations and callbacks:
// initialise with a completion handler, default ad requests, interstitials loaded through a
// static-style load with a handler, shown once and destroyed, with a full-screen-closed event,
// and banner views (the standard size, top or bottom) with a load-failed event. It serves house
// adverts; every answer comes on the main thread, after the settings' delays.

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace kit {

class AdNetworks;

struct InitializationStatus {
    bool Complete = true;
};

struct AdRequest {};

class AdRequestBuilder {
public:
    AdRequest Build() const { return {}; }
};

struct LoadAdError {
    std::string Message;
    const std::string& GetMessage() const { return Message; }
};

/// The standard banner, 320 x 50 on a phone (the stand-in draws a wider strip).
enum class AdSize { Banner };
enum class AdPosition { Top, Bottom };

class InterstitialAd {
public:
    InterstitialAd(AdNetworks& networks, std::string unitId) : m_Networks(networks), m_Unit(std::move(unitId)) {}
    /// Loaded, not shown yet and not destroyed.
    bool CanShowAd() const { return m_State == State::Loaded; }
    /// Covers the screen with the advert, when it can be shown.
    void Show();
    void Destroy() { m_State = State::Destroyed; }
    /// Adds a handler of the event raised when the shown advert's full-screen content closes.
    void AddFullScreenContentClosed(std::function<void()> handler) { m_Closed.push_back(std::move(handler)); }
    const std::string& UnitId() const { return m_Unit; }

private:
    enum class State { Loaded, Showing, Shown, Destroyed };
    AdNetworks& m_Networks;
    std::string m_Unit;
    State m_State = State::Loaded;
    std::vector<std::function<void()>> m_Closed;
};

class BannerView : public std::enable_shared_from_this<BannerView> {
public:
    enum class State { Idle, Loading, Loaded, Failed, Destroyed };
    BannerView(AdNetworks& networks, std::string unitId, AdSize size, AdPosition position)
        : m_Networks(networks), m_Unit(std::move(unitId)), m_Size(size), m_Position(position) {}
    void AddAdFailedToLoad(std::function<void(const LoadAdError&)> handler) { m_Failed.push_back(std::move(handler)); }
    /// Loads (and once loaded shows) the banner; the answer comes after the load delay.
    void LoadAd(const AdRequest& request);
    /// Takes the banner off the screen for good.
    void Destroy();
    State GetState() const { return m_State; }
    AdSize Size() const { return m_Size; }
    const std::string& UnitId() const { return m_Unit; }

private:
    AdNetworks& m_Networks;
    std::string m_Unit;
    AdSize m_Size;
    AdPosition m_Position;
    State m_State = State::Idle;
    std::vector<std::function<void(const LoadAdError&)>> m_Failed;
};

class AdmobSdk {
public:
    explicit AdmobSdk(AdNetworks& networks) : m_Networks(networks) {}

    /// Initialises the SDK; onDone runs after the init delay.
    void Initialize(std::function<void(const InitializationStatus&)> onDone);
    using InterstitialLoaded = std::function<void(std::shared_ptr<InterstitialAd> ad, const LoadAdError* error)>;
    /// Loads an interstitial of a unit; the handler gets the advert, or no advert and an error.
    void LoadInterstitial(const std::string& unitId, const AdRequest& request, InterstitialLoaded handler);
    std::shared_ptr<BannerView> CreateBanner(const std::string& unitId, AdSize size, AdPosition position);

    // What the stand-in has done, for the report and tests.
    bool Initialized() const { return m_Initialized; }
    int InterstitialRequests() const { return m_InterstitialRequests; }
    int InterstitialLoads() const { return m_InterstitialLoads; }
    int InterstitialsShown() const { return m_InterstitialsShown; }
    int BannerLoadRequests() const { return m_BannerLoadRequests; }
    /// The latest banner made ("none" before the first).
    std::string BannerState() const;

private:
    friend class InterstitialAd;
    friend class BannerView;
    AdNetworks& m_Networks;
    bool m_Initialized = false;
    int m_InterstitialRequests = 0;
    int m_InterstitialLoads = 0;
    int m_InterstitialsShown = 0;
    int m_BannerLoadRequests = 0;
    std::weak_ptr<BannerView> m_LatestBanner;
};

}  // namespace kit
