// The second network's wrapper: its texts, its ready flags, and the diagnostic panel that shows
// the texts through a handler list safe to change from several threads.

#include "game/ads/zantra_ads.h"

#include <gtest/gtest.h>

#include <thread>

#include "game/ads/demo_display_manager.h"
#include "game/ads/test_support/ads_world.h"

using game::test::AdsWorld;
using kit::ZantraAdsShowCompletionState;

namespace {
// Collects the world's diagnostic texts in order. Its own address is the subscription key and the
// handler captures it, so it must not be copied or moved. Declare it after the AdsWorld: it is
// then destroyed first, while the event it refers to still exists.
struct Texts {
    explicit Texts(engine::World& world) : event(game::ZantraAds::OnDebugLog(world)) {
        event.Add(this, [this](const std::string& m) { lines.push_back(m); });
    }
    ~Texts() { event.Remove(this); }
    // Matches a whole line, not a fragment.
    bool Has(const std::string& line) const { return std::find(lines.begin(), lines.end(), line) != lines.end(); }
    game::DebugEvent& event;
    std::vector<std::string> lines;
};
}  // namespace

TEST(ZantraAds, PublishesEachAnswerInItsTextAndKeepsOneInterstitialLoaded) {
    AdsWorld w;
    Texts texts(w.world);
    w.StartBoth();
    // Leaves frames for a chain of two answers: the initialisation succeeds, which requests the
    // interstitial, and then that load is answered.
    w.Step(3);
    EXPECT_TRUE(texts.Has("Linux supported by Advertisement"));
    EXPECT_TRUE(texts.Has("Init Success"));
    EXPECT_TRUE(texts.Has("Load Success: Interstitial_Android"));
    EXPECT_TRUE(w.zantra->InterReady);
    EXPECT_EQ(w.networks->Zantra().GameId(), "5011997");
    // The wrapper passes on its own testMode, true by default; it does not read the IsAdmobTest
    // that StartBoth also sets.
    EXPECT_TRUE(w.networks->Zantra().TestMode());

    w.zantra->ShowNonRewardedAd();
    w.Step();
    EXPECT_TRUE(texts.Has("OnZantraAdsShowStart: Interstitial_Android"));
    w.networks->Ads().CloseInterstitial();
    w.Step(2);
    EXPECT_TRUE(texts.Has("OnZantraAdsShowComplete: [COMPLETED]: Interstitial_Android"));
    EXPECT_TRUE(w.zantra->InterReady) << "cleared at completion, then loaded again";
    // One load follows initialisation and one follows the completed show. Without this count, a
    // flag that was never cleared would pass the check above too.
    EXPECT_EQ(std::count(texts.lines.begin(), texts.lines.end(), "Load Success: Interstitial_Android"), 2);
}

TEST(ZantraAds, FailuresArePublishedAndLeaveTheReadyFlagsAlone) {
    const struct {
        const char* name;
        bool failInit, failLoads, failShows;
        const char* text;
    } cases[] = {
        {"init", true, false, false, "Init Failed: [INTERNAL_ERROR]: initialisation failed"},
        {"load", false, true, false, "Load Failed: [NO_FILL:Interstitial_Android] no fill for this placement"},
        {"show", false, false, true, "OnZantraAdsShowFailure: [VIDEO_PLAYER_ERROR]: the advert could not be played"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AdsWorld w;
        Texts texts(w.world);
        // A reference, so the switches reach the live settings. They must be set before StartBoth,
        // because initialisation and the first load run in the steps right after it.
        auto& s = w.networks->Settings().Zantra;
        s.FailInit = c.failInit;
        s.FailLoads = c.failLoads;
        s.FailShows = c.failShows;
        w.StartBoth();
        w.Step(3);
        // Requested in every round, since the wrapper does not check readiness itself; in the
        // first two rounds there is no loaded advert, and none may appear.
        w.zantra->ShowNonRewardedAd();
        w.Step(2);
        EXPECT_TRUE(texts.Has(c.text));
        // Only the "show" round gets as far as a successful load, so InterReady is expected true
        // there and false in the other two.
        EXPECT_EQ(w.zantra->InterReady, c.failShows) << "a failed show keeps InterReady, so it is tried again";
        EXPECT_FALSE(w.networks->Ads().InterstitialShown());
    }
}

// Calls the listener methods directly, with neither network started, so the flags can change only
// through the ids given here.
TEST(ZantraAds, OnlyTheTwoKnownPlacementsSetAFlag) {
    AdsWorld w;
    Texts texts(w.world);
    w.zantra->OnZantraAdsAdLoaded("Banner_Android");
    EXPECT_TRUE(texts.Has("Load Success: Banner_Android"));
    EXPECT_FALSE(w.zantra->InterReady || w.zantra->RewardReady);
    w.zantra->OnZantraAdsAdLoaded("Rewarded_Android");
    EXPECT_TRUE(w.zantra->RewardReady && !w.zantra->InterReady);
    // The handler also requests another rewarded load, but the network was never started and no
    // frame passes, so the flag stays cleared.
    w.zantra->OnZantraAdsShowComplete("Rewarded_Android", ZantraAdsShowCompletionState::SKIPPED);
    EXPECT_TRUE(texts.Has("OnZantraAdsShowComplete: [SKIPPED]: Rewarded_Android"));
    EXPECT_FALSE(w.zantra->RewardReady);
    w.zantra->OnZantraAdsShowClick("Interstitial_Android");
    EXPECT_TRUE(texts.Has("OnZantraAdsShowClick: Interstitial_Android"));
}

TEST(ZantraAds, TheBannerTogglesBetweenShownAndHiddenAtTheBottom) {
    AdsWorld w;
    w.StartBoth();
    w.Step(3);
    w.zantra->ToggleBanner();
    EXPECT_TRUE(w.networks->Zantra().BannerShown());
    w.zantra->ToggleBanner();
    EXPECT_FALSE(w.networks->Zantra().BannerShown());
    // The SDK received testMode as a value at initialisation, so changing the field now does not
    // reach it.
    w.zantra->ToggleTestMode(false);
    EXPECT_FALSE(w.zantra->testMode);
    EXPECT_TRUE(w.networks->Zantra().TestMode()) << "only a later initialisation sees it";
}

TEST(DemoDisplayManager, ShowsTheTextsWhileEnabledThroughAHandlerListSafeFromSeveralThreads) {
    AdsWorld w;
    engine::Object* panel = w.world.CreateObject("Ads Debug");
    auto* text = panel->AddComponent<engine::Text>();
    auto* demo = panel->AddComponent<game::DemoDisplayManager>();
    demo->DebugTxt = text;
    // DebugTxt was assigned after the component was added, so switching the panel off and on
    // enables it again with its text in place. The count of 1 below shows that this leaves a
    // single subscription.
    panel->SetActive(false);
    panel->SetActive(true);
    game::DebugEvent& event = game::ZantraAds::OnDebugLog(w.world);
    EXPECT_EQ(event.Count(), 1);
    w.zantra->DebugLog("Init Success");
    EXPECT_EQ(text->Value, "DEBUG LOG: \n\nInit Success\n");
    panel->SetActive(false);
    EXPECT_EQ(event.Count(), 0);
    w.zantra->DebugLog("unseen");
    // Still the old text: "unseen" was raised while the panel was off and was not kept for later.
    EXPECT_EQ(demo->Log(), "DEBUG LOG: \n\nInit Success\n");

    // Many threads adding and removing at once lose nothing: what stays is what was added last.
    constexpr int kThreads = 8, kRounds = 300;
    std::vector<std::thread> threads;
    // Only the addresses matter, as one key per thread. The vector has its full size from the
    // start, so they do not move.
    std::vector<int> keys(kThreads);
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&event, key = &keys[t]] {
            // Two additions and one removal leave one handler per round: 300 for each key and 8 *
            // 300 = 2400 in all.
            for (int i = 0; i < kRounds; ++i) {
                event.Add(key, [](const std::string&) {});
                event.Add(key, [](const std::string&) {});
                event.Remove(key);
            }
        });
    // Raises while the other threads change the list, so calling handlers overlaps with adding and
    // removing them.
    std::thread raiser([&event] {
        for (int i = 0; i < kRounds; ++i) event.Raise("x");
    });
    // Every thread must have ended before the count is read, or it could still change.
    for (auto& t : threads) t.join();
    raiser.join();
    EXPECT_EQ(event.Count(), kThreads * kRounds);
    // Each call takes off one handler of its key, so the 300 left under each key need 300 calls.
    for (int& key : keys)
        for (int i = 0; i < kRounds; ++i) event.Remove(&key);
    EXPECT_EQ(event.Count(), 0);
    // With no handler left, Raise reports false.
    EXPECT_FALSE(event.Raise("nobody"));
}
