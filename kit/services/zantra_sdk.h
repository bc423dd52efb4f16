#pragma once
// The second ad network's SDK, as a stand-in with the real one's operations and listeners:
// is-supported, initialise (game id, test mode, listener), load and show placements by name with
// load and show listeners (placement, error kind and message, completion state), and a banner
// that is positioned, shown by placement and hidden without being destroyed. It serves house
// adverts; every answer comes on the main thread in a later frame. A listener that is a component
// is not called once its component is destroyed.

#include <set>
#include <string>

namespace kit {

class AdNetworks;

enum class ZantraAdsInitializationError { UNKNOWN, INTERNAL_ERROR, INVALID_ARGUMENT, AD_BLOCKER_DETECTED };
enum class ZantraAdsLoadError { UNKNOWN, INITIALIZE_FAILED, INTERNAL_ERROR, INVALID_ARGUMENT, NO_FILL, TIMEOUT };
enum class ZantraAdsShowError {
    UNKNOWN, NOT_INITIALIZED, NOT_READY, VIDEO_PLAYER_ERROR, INVALID_ARGUMENT, NO_CONNECTION, ALREADY_SHOWING,
    INTERNAL_ERROR
};
enum class ZantraAdsShowCompletionState { SKIPPED, COMPLETED, UNKNOWN };
enum class BannerPosition { TOP_LEFT, TOP_CENTER, TOP_RIGHT, BOTTOM_LEFT, BOTTOM_CENTER, BOTTOM_RIGHT, CENTER };

const char* Name(ZantraAdsInitializationError e);
const char* Name(ZantraAdsLoadError e);
const char* Name(ZantraAdsShowError e);
const char* Name(ZantraAdsShowCompletionState s);

class IZantraAdsInitializationListener {
public:
    virtual ~IZantraAdsInitializationListener() = default;
    virtual void OnInitializationComplete() = 0;
    virtual void OnInitializationFailed(ZantraAdsInitializationError error, const std::string& message) = 0;
};

class IZantraAdsLoadListener {
public:
    virtual ~IZantraAdsLoadListener() = default;
    virtual void OnZantraAdsAdLoaded(const std::string& placementId) = 0;
    virtual void OnZantraAdsFailedToLoad(const std::string& placementId, ZantraAdsLoadError error,
                                         const std::string& message) = 0;
};

class IZantraAdsShowListener {
public:
    virtual ~IZantraAdsShowListener() = default;
    virtual void OnZantraAdsShowFailure(const std::string& placementId, ZantraAdsShowError error,
                                        const std::string& message) = 0;
    virtual void OnZantraAdsShowStart(const std::string& placementId) = 0;
    virtual void OnZantraAdsShowClick(const std::string& placementId) = 0;
    virtual void OnZantraAdsShowComplete(const std::string& placementId, ZantraAdsShowCompletionState state) = 0;
};

class ZantraSdk {
public:
    explicit ZantraSdk(AdNetworks& networks) : m_Networks(networks) {}

    bool IsSupported() const;
    /// The name of the platform the game runs on, as the SDK gives it.
    static const char* PlatformName() { return "Linux"; }
    void Initialize(const std::string& gameId, bool testMode, IZantraAdsInitializationListener* listener);
    bool IsInitialized() const { return m_Initialized; }
    void Load(const std::string& placementId, IZantraAdsLoadListener* listener);
    void Show(const std::string& placementId, IZantraAdsShowListener* listener);
    void BannerSetPosition(BannerPosition position) { m_BannerPosition = position; }
    void BannerShow(const std::string& placementId);
    /// Takes the banner off the screen; it stays made unless destroy.
    void BannerHide(bool destroy = false);

    // What the stand-in has done, for the report and tests.
    bool TestMode() const { return m_TestMode; }
    const std::string& GameId() const { return m_GameId; }
    bool Loaded(const std::string& placementId) const { return m_Loaded.count(placementId) > 0; }
    int Shows() const { return m_Shows; }
    int ShowRequests() const { return m_ShowRequests; }
    bool BannerShown() const;

private:
    AdNetworks& m_Networks;
    bool m_Initialized = false;
    bool m_Initializing = false;
    bool m_TestMode = false;
    std::string m_GameId;
    std::set<std::string> m_Loaded;
    int m_Shows = 0;
    int m_ShowRequests = 0;
    BannerPosition m_BannerPosition = BannerPosition::BOTTOM_CENTER;
};

}  // namespace kit
