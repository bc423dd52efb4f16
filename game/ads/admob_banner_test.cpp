// The first network's banner: three quick retries, then one every 180 s of game time.

#include "game/ads/admob_banner.h"

#include <gtest/gtest.h>

#include "game/ads/test_support/ads_world.h"

using game::test::AdsWorld;

TEST(AdmobBanner, ThreeQuickRetriesThenA180SecondPauseOnScaledTimeBeforeEachNextTry) {
    AdsWorld w;
    w.networks->Settings().Admob.FailBanners = true;
    w.StartBoth();
    kit::AdmobSdk& sdk = w.networks->Admob();
    w.Step(6);
    EXPECT_EQ(sdk.BannerLoadRequests(), 3) << "the first load and two quick retries";
    EXPECT_EQ(w.banner->FailedLoads(), 3) << "the third failure starts the pause";
    EXPECT_EQ(w.banner->RunningSequences(), 1);

    // A frozen game freezes the pause.
    w.world.SetTimeScale(0);
    w.StepFor(200);
    EXPECT_EQ(sdk.BannerLoadRequests(), 3);
    w.world.SetTimeScale(1);
    w.StepFor(179.5);
    EXPECT_EQ(sdk.BannerLoadRequests(), 3);
    w.StepFor(0.6);
    EXPECT_EQ(sdk.BannerLoadRequests(), 4) << "the fourth attempt comes after the pause";
    w.Step(2);
    EXPECT_EQ(w.banner->FailedLoads(), 3) << "its failure starts another pause";
    w.StepFor(180.2);
    EXPECT_EQ(sdk.BannerLoadRequests(), 5);

    // Once the network fills, the banner is shown at the top; disabling takes it down for good.
    w.networks->Settings().Admob.FailBanners = false;
    w.StepFor(180.2);
    EXPECT_EQ(sdk.BannerState(), "shown");
    EXPECT_TRUE(w.networks->Ads().BannerShown("AdMob"));
    w.banner->SetEnabled(false);
    EXPECT_FALSE(w.networks->Ads().BannerShown("AdMob"));
    w.banner->SetEnabled(true);
    EXPECT_EQ(w.banner->View(), nullptr) << "not made again on enable";
}

TEST(AdmobBanner, TestingUsesThePublishedTestUnitsForBannerAndInterstitial) {
    AdsWorld w;
    w.StartBoth();
    w.Step(4);
    EXPECT_TRUE(w.networks->Ads().BannerShown("AdMob"));
    ASSERT_NE(w.banner->View(), nullptr);
    EXPECT_EQ(w.banner->View()->UnitId(), game::AdsData::AdmobBannerTestId);
    ASSERT_NE(w.admob->Held(), nullptr);
    EXPECT_EQ(w.admob->Held()->UnitId(), game::AdsData::AdmobInterTestId);
}
