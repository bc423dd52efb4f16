// The advert manager: its start-up hand-over to the loading screen, and which network shows an
// interstitial when a trigger asks.

#include "game/ads/ads_manager.h"

#include <gtest/gtest.h>

#include "game/ads/ads_caller.h"
#include "game/ads/test_support/ads_world.h"
#include "game/ads/zantra_ads_caller.h"

using game::test::AdsWorld;

// Each row sets the three switches, runs Start_ and compares the delay handed over with the
// networks that came up. The first row has both networks chosen but UseAds off: neither starts and
// the delay is 0.1 s, so UseAds overrules the other two.
TEST(AdsManager, StartUpInitialisesTheChosenNetworksAndTellsTheLoaderWhenToGoOn) {
    const struct {
        bool useAds, useAdmob, useZantra;
        float seconds;
        bool admobStarted, zantraStarted;
    } cases[] = {
        {false, true, true, 0.1f, false, false},
        {true, true, true, 3, true, true},
        {true, true, false, 3, true, false},
        {true, false, true, 3, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.useAds << c.useAdmob << c.useZantra);
        // A new world for each row, because a manager starts its networks at most once and would
        // carry that over to the next row.
        AdsWorld w;
        w.data->UseAds = c.useAds;
        w.data->UseAdmob = c.useAdmob;
        w.data->UseZantra = c.useZantra;
        w.data->ZantraGameId = "g";
        w.manager->Start_();
        EXPECT_TRUE(w.manager->GetObject()->IsPersistent()) << "kept across scene loads";
        ASSERT_TRUE(w.manager->LastLoadIn());
        EXPECT_FLOAT_EQ(w.manager->LastLoadIn()->Seconds, c.seconds);
        EXPECT_EQ(w.manager->LastLoadIn()->index, 1);
        // This text is logged by Loader::LoadIn, so it proves that the call reached a Loader.
        // LastLoadIn alone would be set without one.
        EXPECT_TRUE(w.log.Contains(c.useAds ? "Brannik going with Seconds: 3 index: 1"
                                            : "Brannik going with Seconds: 0.1 index: 1"));
        w.Step(3);
        EXPECT_EQ(w.admob->IsInitialized, c.admobStarted);
        EXPECT_EQ(w.networks->Zantra().IsInitialized(), c.zantraStarted);
        EXPECT_EQ(w.log.Contains("brannik init done"), c.admobStarted);
    }
}

// Each row puts both networks into a known state, makes one request and counts what was shown and
// loaded. In the row "asked to load, second shows", the first network is initialised with nothing
// ready, so ShowInterAd calls LoadInter and goes on to the second, which is ready: 0 shown by the
// first, 1 by the second, 1 load asked.
TEST(AdsManager, FirstNetworkFirstThenTheSecondAsFallBackAndAtMostOneShownPerRequest) {
    enum class First { Off, NotInitialised, NotReady, Ready };
    const struct {
        const char* name;
        bool useAds;
        First first;
        bool useZantra, zantraReady;
        int admobShown, zantraShown, admobLoadsAsked;
    } cases[] = {
        {"adverts off", false, First::Ready, true, true, 0, 0, 0},
        {"first ready", true, First::Ready, true, true, 1, 0, 0},
        {"first ready, second off", true, First::Ready, false, false, 1, 0, 0},
        {"first not ready: asked to load, second shows", true, First::NotReady, true, true, 0, 1, 1},
        {"first not ready, second not ready", true, First::NotReady, true, false, 0, 0, 1},
        {"first not initialised: second shows", true, First::NotInitialised, true, true, 0, 1, 0},
        {"first off: second shows", true, First::Off, true, true, 0, 1, 0},
        {"first not ready, second off", true, First::NotReady, false, true, 0, 0, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AdsWorld w;
        // The failures are set before the networks start, so that the loads made during start-up
        // fail as well and nothing is ready when the request comes.
        w.networks->Settings().Admob.FailInterstitials = c.first == First::NotReady;
        w.networks->Settings().Zantra.FailLoads = !c.zantraReady;
        w.StartBoth();
        if (c.first == First::NotInitialised) w.admob->IsInitialized = false;  // its SDK still starting
        w.Step(4);
        // Cleared a second time because the SDK's start may have finished during the steps and set
        // the flag again.
        if (c.first == First::NotInitialised) w.admob->IsInitialized = false;
        // These asserts confirm the state the row is named after, so that no row passes for
        // another reason. With First::Off the first network does have an interstitial ready, and
        // only the UseAdmob switch keeps it from being shown.
        ASSERT_EQ(w.zantra->InterReady, c.zantraReady);
        ASSERT_EQ(w.admob->InterReady(), c.first == First::Ready || c.first == First::Off);
        ASSERT_EQ(w.admob->IsInitialized, c.first != First::NotInitialised);
        // The switches are set after both networks have started, so a row tests only the choice
        // made at the time of the request. In "adverts off" both networks are ready and still
        // nothing may be shown.
        w.data->UseAds = c.useAds;
        w.data->UseAdmob = c.first != First::Off;
        w.data->UseZantra = c.useZantra;
        // Start-up makes requests of its own; taking this count away leaves only those caused by
        // ShowInterAd.
        const int requestsBefore = w.networks->Admob().InterstitialRequests();

        w.manager->ShowInterAd();
        w.Step();
        EXPECT_TRUE(w.log.Contains("brannik in show inter"));
        EXPECT_EQ(w.networks->Admob().InterstitialsShown(), c.admobShown);
        EXPECT_EQ(w.networks->Zantra().Shows(), c.zantraShown);
        EXPECT_EQ(w.networks->Admob().InterstitialRequests() - requestsBefore, c.admobLoadsAsked);
        // The sum is taken before the comparison, so an interstitial is expected on screen exactly
        // when one network showed one.
        EXPECT_EQ(w.networks->Ads().InterstitialShown(), c.admobShown + c.zantraShown == 1);
    }
}

// The pieces are taken away one after another in the same world, and each request must get as far
// as the piece that is missing.
TEST(AdsManager, MissingPiecesAreLoggedAndTheRequestDropped) {
    AdsWorld w;
    w.StartBoth();
    w.Step(3);
    w.manager->AdmobAdsManager = nullptr;
    w.manager->ShowInterAd();
    EXPECT_TRUE(w.log.Contains("brannik no AdmobAdsManager found"));
    // With UseAdmob still on, the empty first handle would end the request before the second
    // network's handle is looked at.
    w.data->UseAdmob = false;
    w.manager->ZantraAds = nullptr;
    w.manager->ShowInterAd();
    EXPECT_TRUE(w.log.Contains("brannik no ZantraAds found"));
    // Dropping the held instance is not enough, since the next lookup would try to load one.
    // Pointing the world at a directory without the file makes that lookup give null.
    game::AdsData::Hold(w.world, nullptr);
    game::AdsData::UseResources(w.world, w.dir.Path());  // holds no AdsData.json
    w.manager->ShowInterAd();
    EXPECT_TRUE(w.log.Contains("brannik no AdsData.Instance found"));
    EXPECT_EQ(w.networks->Admob().InterstitialsShown() + w.networks->Zantra().Shows(), 0);
}

TEST(AdsManager, TriggersAskWhenTheirPanelOpensAndTheSecondNetworksIgnoresTheSwitches) {
    AdsWorld w;
    w.StartBoth();
    w.Step(3);
    w.data->UseAds = false;
    engine::Object* panel = w.world.CreateObject("Panel");
    // The panel is inactive while its components are added, so both triggers are in place before
    // SetActive(true) opens it.
    panel->SetActive(false);
    panel->AddComponent<game::AdsCaller>();
    panel->AddComponent<game::ZantraAdsCaller>();
    panel->SetActive(true);
    w.Step();
    EXPECT_TRUE(w.log.Contains("brannik calling ads"));
    EXPECT_TRUE(w.log.Contains("brannik in show inter"));
    EXPECT_EQ(w.networks->Admob().InterstitialsShown(), 0) << "adverts off for the manager";
    EXPECT_EQ(w.networks->Zantra().Shows(), 1) << "the second network's trigger shows regardless";

    w.world.DestroyImmediate(w.manager->GetObject());
    // The log is emptied so that the message checked below can only come from opening the panel
    // again.
    w.log.Clear();
    panel->SetActive(false);
    panel->SetActive(true);
    EXPECT_TRUE(w.log.Contains("brannik No Ads manager found"));
    // The one request counted is from the first opening; a second one would make it 2.
    EXPECT_EQ(w.networks->Zantra().ShowRequests(), 1) << "without a manager the second trigger does nothing";
}

TEST(AdsManager, AfterEveryClosedInterstitialTheFirstNetworkLoadsTheNext) {
    AdsWorld w;
    w.StartBoth();
    w.Step(3);
    ASSERT_TRUE(w.admob->InterReady());
    w.manager->ShowInterAd();
    EXPECT_FALSE(w.admob->InterReady()) << "shown, not ready again until the next one loads";
    w.StepFor(w.networks->Settings().CloseDelay + 0.1);
    EXPECT_FALSE(w.networks->Ads().InterstitialShown()) << "closed after its delay, on unscaled time";
    EXPECT_TRUE(w.admob->InterReady()) << "the next one is loaded";
    // One load from start-up and one made after the interstitial closed.
    EXPECT_EQ(w.networks->Admob().InterstitialLoads(), 2);
}
