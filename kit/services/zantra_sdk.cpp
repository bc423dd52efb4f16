/*
 * Imitates an ad network's SDK on top of the shared AdNetworks, which supplies the settings, the
 * delayed calls and the house adverts. A placement goes through Initialize, Load and Show in that
 * order, and a step taken too early is answered with an error. Requests hand their listener to a
 * delayed call, wrapped by Guard so that it is looked up only when the answer is due. Switches in
 * the settings force failures at each step.
 */
#include "kit/services/zantra_sdk.h"

#include <functional>

#include "engine/core/object.h"
#include "kit/services/ad_networks.h"

namespace kit {

namespace {

constexpr const char* kNetwork = "Zantra";

// A listener that is a component is reached only while the component lives.
template <class L>
std::function<L*()> Guard(L* listener) {
    // The handle is tested at each call, not once here, because the component may be destroyed
    // between request and answer. A null listener fails the cast and comes back as null, so
    // callers test the result. A listener that is no component must outlive its pending answers.
    if (auto* c = dynamic_cast<engine::Component*>(listener)) {
        engine::Handle<engine::Component> alive(c);
        return [alive, listener]() -> L* { return alive ? listener : nullptr; };
    }
    return [listener] { return listener; };
}

}  // namespace

// The switches have no default, so a compiler can warn about an enumerator without a case; the
// return after each one covers values outside the enum.
const char* Name(ZantraAdsInitializationError e) {
    switch (e) {
        case ZantraAdsInitializationError::UNKNOWN: return "UNKNOWN";
        case ZantraAdsInitializationError::INTERNAL_ERROR: return "INTERNAL_ERROR";
        case ZantraAdsInitializationError::INVALID_ARGUMENT: return "INVALID_ARGUMENT";
        case ZantraAdsInitializationError::AD_BLOCKER_DETECTED: return "AD_BLOCKER_DETECTED";
    }
    return "UNKNOWN";
}

const char* Name(ZantraAdsLoadError e) {
    switch (e) {
        case ZantraAdsLoadError::UNKNOWN: return "UNKNOWN";
        case ZantraAdsLoadError::INITIALIZE_FAILED: return "INITIALIZE_FAILED";
        case ZantraAdsLoadError::INTERNAL_ERROR: return "INTERNAL_ERROR";
        case ZantraAdsLoadError::INVALID_ARGUMENT: return "INVALID_ARGUMENT";
        case ZantraAdsLoadError::NO_FILL: return "NO_FILL";
        case ZantraAdsLoadError::TIMEOUT: return "TIMEOUT";
    }
    return "UNKNOWN";
}

const char* Name(ZantraAdsShowError e) {
    switch (e) {
        case ZantraAdsShowError::UNKNOWN: return "UNKNOWN";
        case ZantraAdsShowError::NOT_INITIALIZED: return "NOT_INITIALIZED";
        case ZantraAdsShowError::NOT_READY: return "NOT_READY";
        case ZantraAdsShowError::VIDEO_PLAYER_ERROR: return "VIDEO_PLAYER_ERROR";
        case ZantraAdsShowError::INVALID_ARGUMENT: return "INVALID_ARGUMENT";
        case ZantraAdsShowError::NO_CONNECTION: return "NO_CONNECTION";
        case ZantraAdsShowError::ALREADY_SHOWING: return "ALREADY_SHOWING";
        case ZantraAdsShowError::INTERNAL_ERROR: return "INTERNAL_ERROR";
    }
    return "UNKNOWN";
}

const char* Name(ZantraAdsShowCompletionState s) {
    switch (s) {
        case ZantraAdsShowCompletionState::SKIPPED: return "SKIPPED";
        case ZantraAdsShowCompletionState::COMPLETED: return "COMPLETED";
        case ZantraAdsShowCompletionState::UNKNOWN: return "UNKNOWN";
    }
    return "UNKNOWN";
}

bool ZantraSdk::IsSupported() const { return m_Networks.Settings().Zantra.Supported; }

void ZantraSdk::Initialize(const std::string& gameId, bool testMode, IZantraAdsInitializationListener* listener) {
    // A call made while another is pending, or after success, is dropped and its listener hears
    // nothing.
    if (m_Initialized || m_Initializing) return;
    m_Initializing = true;
    m_GameId = gameId;
    m_TestMode = testMode;
    m_Networks.After(m_Networks.Settings().InitDelay, [this, listener = Guard(listener)] {
        // Cleared before the listener is called, so that one told of a failure can call Initialize
        // again at once. Likewise m_Initialized is set before the success call.
        m_Initializing = false;
        const auto& s = m_Networks.Settings().Zantra;
        IZantraAdsInitializationListener* l = listener();
        if (!s.Supported) {
            if (l) l->OnInitializationFailed(ZantraAdsInitializationError::INTERNAL_ERROR, "platform not supported");
        } else if (m_GameId.empty()) {
            if (l) l->OnInitializationFailed(ZantraAdsInitializationError::INVALID_ARGUMENT, "the game id is empty");
        } else if (s.FailInit) {
            if (l) l->OnInitializationFailed(ZantraAdsInitializationError::INTERNAL_ERROR, "initialisation failed");
        } else {
            m_Initialized = true;
            if (l) l->OnInitializationComplete();
        }
    });
}

void ZantraSdk::Load(const std::string& placementId, IZantraAdsLoadListener* listener) {
    m_Networks.After(m_Networks.Settings().LoadDelay, [this, placementId, listener = Guard(listener)] {
        IZantraAdsLoadListener* l = listener();
        // Checked when the delay ends, not when Load is called: a load requested during
        // initialisation succeeds if that finishes first.
        if (!m_Initialized) {
            if (l) l->OnZantraAdsFailedToLoad(placementId, ZantraAdsLoadError::INITIALIZE_FAILED, "not initialised");
        } else if (placementId.empty()) {
            if (l) l->OnZantraAdsFailedToLoad(placementId, ZantraAdsLoadError::INVALID_ARGUMENT, "no placement");
        } else if (m_Networks.Settings().Zantra.FailLoads) {
            if (l) l->OnZantraAdsFailedToLoad(placementId, ZantraAdsLoadError::NO_FILL, "no fill for this placement");
        } else {
            // Recorded even if the listener is gone by now. Loading the same placement twice still
            // leaves one entry, good for one show.
            m_Loaded.insert(placementId);
            if (l) l->OnZantraAdsAdLoaded(placementId);
        }
    });
}

void ZantraSdk::Show(const std::string& placementId, IZantraAdsShowListener* listener) {
    // Counts refused requests as well, while m_Shows counts just the adverts that came up.
    ++m_ShowRequests;
    auto guarded = Guard(listener);
    // Refusals go through After too, so the listener gets them the same way as the other answers
    // and not from inside Show.
    auto fail = [this, placementId, guarded](ZantraAdsShowError error, std::string message) {
        m_Networks.After(0, [placementId, guarded, error, message] {
            if (IZantraAdsShowListener* l = guarded()) l->OnZantraAdsShowFailure(placementId, error, message);
        });
    };
    if (!m_Initialized) return fail(ZantraAdsShowError::NOT_INITIALIZED, "not initialised");
    if (!Loaded(placementId)) return fail(ZantraAdsShowError::NOT_READY, "placement " + placementId + " is not ready");
    if (m_Networks.Settings().Zantra.FailShows)
        return fail(ZantraAdsShowError::VIDEO_PLAYER_ERROR, "the advert could not be played");
    std::string label = (m_TestMode ? "Test ad: " : "") + placementId;
    bool shown = m_Networks.Ads().ShowInterstitial(kNetwork, label, [this, placementId, guarded] {
        m_Networks.After(0, [placementId, guarded] {
            if (IZantraAdsShowListener* l = guarded())
                l->OnZantraAdsShowComplete(placementId, ZantraAdsShowCompletionState::COMPLETED);
        });
    });
    // A refusal here, like the ones above, leaves the placement loaded, so a later Show can use it
    // without a new Load.
    if (!shown) return fail(ZantraAdsShowError::ALREADY_SHOWING, "another advert covers the screen");
    // One load pays for one show: the next Show of this placement gets NOT_READY until it is
    // loaded again.
    m_Loaded.erase(placementId);
    ++m_Shows;
    m_Networks.After(0, [placementId, guarded] {
        if (IZantraAdsShowListener* l = guarded()) l->OnZantraAdsShowStart(placementId);
    });
}

void ZantraSdk::BannerShow(const std::string& placementId) {
    // The position is read only here, so BannerSetPosition has to come before BannerShow to count.
    // CENTER is treated like the bottom positions.
    bool top = m_BannerPosition == BannerPosition::TOP_LEFT || m_BannerPosition == BannerPosition::TOP_CENTER ||
               m_BannerPosition == BannerPosition::TOP_RIGHT;
    m_Networks.Ads().ShowBanner(kNetwork, placementId, top);
}

void ZantraSdk::BannerHide(bool) { m_Networks.Ads().HideBanner(kNetwork); }

bool ZantraSdk::BannerShown() const { return m_Networks.Ads().BannerShown(kNetwork); }

}  // namespace kit
