// RemoteManager: fresh values overwrite the asset, cached and default ones never do, and the
// advert manager starts after every completion.

#include "game/ads/remote_manager.h"

#include <gtest/gtest.h>

#include "game/ads/test_support/ads_world.h"
#include "kit/services/test_support/config_server.h"

using game::test::AdsWorld;

namespace {

// Runs the first scene's start-up: RemoteManager starts, the fetch completes in a later frame.
void StartUp(AdsWorld& w) {
    w.world.CreateObject("Remote Manager")->AddComponent<game::RemoteManager>();
    // At most 600 steps, so a fetch that never completes ends in a failed assertion instead of a
    // hang. The steps advance only the world's clock; the 2 ms sleep gives a fetch in flight real
    // time to finish.
    for (int i = 0; i < 600 && w.client->CompletedFetches() == 0; ++i) {
        w.Step();
        if (w.client->Fetching()) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ASSERT_EQ(w.client->CompletedFetches(), 1);
}

// Each value differs from what the tests' services or cache hold (UseAds false against true,
// "asset-game" against "remote-game" or "old-remote"), so a check can tell a kept value from an
// overwritten one.
void SetAsset(game::AdsData& d) {
    d.UseAds = false;
    d.ZantraGameId = "asset-game";
    d.SetAdmobInterstitialId("asset-inter");
    d.SetAdmobBannerId("asset-banner");
}

}  // namespace

TEST(RemoteManager, FreshValuesReplaceTheAssetAndAnAbsentIdBecomesEmpty) {
    kit::test::ConfigServer server;
    // The reply lacks AdmobBannerId and carries a BANNER_PLACEMENT that must be ignored.
    // IsAdmobTest has to be false here: with it on, the id getters would answer with the test
    // units and hide what was stored.
    server.Answer(200, R"({"UseAds": true, "UseZantra": true, "ZantraGameId": "remote-game", "UseAdmob": true,
                           "IsAdmobTest": false, "AdmobInterId": "remote-inter", "BANNER_PLACEMENT": "Nope"})");
    AdsWorld w(server.Url());
    SetAsset(*w.data);
    StartUp(w);
    EXPECT_TRUE(w.log.Contains("New Settings loaded this session; update values accordingly"));
    EXPECT_TRUE(w.data->UseAds && w.data->UseZantra && w.data->UseAdmob);
    EXPECT_FALSE(w.data->IsAdmobTest);
    EXPECT_EQ(w.data->ZantraGameId, "remote-game");
    EXPECT_EQ(w.data->AdmobInterstitialId(), "remote-inter");
    EXPECT_EQ(w.data->AdmobBannerId(), "") << "an absent remote key overwrites the stored id";
    EXPECT_EQ(w.data->BANNER_PLACEMENT, "Banner_Android") << "placements never come from the service";
    EXPECT_TRUE(w.log.Contains("Brannik Start_"));
    EXPECT_TRUE(w.log.Contains("Brannik going with Seconds: 3 index: 1")) << "the advert manager started";
}

TEST(RemoteManager, TestingStillGivesTheTestUnitsAfterFreshRealIds) {
    kit::test::ConfigServer server;
    // Real ids and the test switch arrive in one reply; the getters must still answer with the
    // test constants.
    server.Answer(200, R"({"UseAds": true, "IsAdmobTest": true, "AdmobInterId": "real-i", "AdmobBannerId": "real-b"})");
    AdsWorld w(server.Url());
    StartUp(w);
    EXPECT_EQ(w.data->AdmobInterstitialId(), game::AdsData::AdmobInterTestId);
    EXPECT_EQ(w.data->AdmobBannerId(), game::AdsData::AdmobBannerTestId);
}

TEST(RemoteManager, CachedAndDefaultValuesLeaveTheAssetAsItIs) {
    for (bool cached : {true, false}) {
        SCOPED_TRACE(cached ? "cached" : "default");
        AdsWorld w;  // no service
        // Stored before StartUp so that the client can find it when no fresh values come. It
        // contradicts the asset, so a copy made by mistake would show.
        if (cached) w.cache.Store(R"({"UseAds": true, "ZantraGameId": "old-remote"})", 1);
        SetAsset(*w.data);
        StartUp(w);
        EXPECT_EQ(w.log.Contains("No settings loaded this session; using cached values from a previous session."), cached);
        EXPECT_EQ(w.log.Contains("No Setting Loaded this session; using default values"), !cached);
        // True only in the cached round: the values did reach the client, so an unchanged asset is
        // not explained by an empty cache.
        EXPECT_EQ(w.client->GetBool("UseAds"), cached) << "the client holds the cached values...";
        EXPECT_FALSE(w.data->UseAds) << "...but adverts stay as the asset says";
        EXPECT_EQ(w.data->ZantraGameId, "asset-game");
        EXPECT_EQ(w.data->AdmobInterstitialId(), "asset-inter");
        EXPECT_TRUE(w.log.Contains("Brannik going with Seconds: 0.1 index: 1"));
    }
}

TEST(RemoteManager, OnAnInactiveObjectNothingStartsAndOtherOriginsOnlyStartTheManager) {
    AdsWorld w;
    engine::Object* o = w.world.CreateObject("Remote Manager");
    auto* rm = o->AddComponent<game::RemoteManager>();
    // Switched off before the first step, so the direct call below meets an inactive object.
    o->SetActive(false);
    rm->FetchRemoteConfiguration();
    w.Step(3);
    EXPECT_EQ(w.client->CompletedFetches(), 0);
    EXPECT_FALSE(w.manager->LastLoadIn()) << "nothing else starts the advert manager";

    // Called by hand on the still inactive object: the manager starts all the same, so the check
    // for an active object guards the fetch and not its completion.
    rm->ApplyRemoteSettings(kit::ConfigResponse{static_cast<kit::ConfigOrigin>(7), ""});
    EXPECT_FALSE(w.log.ContainsFragment("Setting"));
    EXPECT_TRUE(w.log.Contains("Brannik Start_"));
    EXPECT_TRUE(w.manager->LastLoadIn());
}
