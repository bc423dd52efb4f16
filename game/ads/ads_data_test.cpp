/*
 * Checks the advert settings first as a plain object, where one flag decides which unit ids the
 * getters give, and then as a resource held per world and read from AdsData.json in a temporary
 * directory. The resource test depends on the order of its writes: each Instance call reads the
 * file as it then stands, until one asset has been accepted and held.
 */
#include "game/ads/ads_data.h"

#include <fstream>

#include <gtest/gtest.h>

#include "engine/core/load_error.h"
#include "engine/core/test_support/temp_dir.h"

using game::AdsData;

TEST(AdsData, ShipsWithTheDefaultsAndTheTwoPublishedTestUnits) {
    AdsData d;
    EXPECT_FALSE(d.UseAds || d.UseZantra || d.UseAdmob || d.IsAdmobTest);
    EXPECT_EQ(d.ZantraGameId, "");
    EXPECT_EQ(d.BANNER_PLACEMENT, "Banner_Android");
    EXPECT_EQ(d.VIDEO_PLACEMENT, "Interstitial_Android");
    EXPECT_EQ(d.REWARDED_VIDEO_PLACEMENT, "Rewarded_Android");
    EXPECT_STREQ(AdsData::AdmobInterTestId, "ca-app-pub-3940256099942544/1033173712");
    EXPECT_STREQ(AdsData::AdmobBannerTestId, "ca-app-pub-3940256099942544/6300978111");
}

TEST(AdsData, TheUnitPropertiesGiveTheTestUnitsWhileTestingAndStoreTheRealOnes) {
    const struct {
        bool test;
        const char* inter;
        const char* banner;
        const char* expectInter;
        const char* expectBanner;
    } cases[] = {
        {true, "ca-app-pub-1/1", "ca-app-pub-1/2", AdsData::AdmobInterTestId, AdsData::AdmobBannerTestId},
        {true, "", "", AdsData::AdmobInterTestId, AdsData::AdmobBannerTestId},
        {false, "ca-app-pub-1/1", "ca-app-pub-1/2", "ca-app-pub-1/1", "ca-app-pub-1/2"},
        {false, "", "", "", ""},
    };
    // The ids are set with the flag already in place, so a setter that dropped them while testing
    // would be caught once the flag is cleared. In the second row both ids are empty and the
    // getters still give the test units.
    for (const auto& c : cases) {
        AdsData d;
        d.IsAdmobTest = c.test;
        d.SetAdmobInterstitialId(c.inter);
        d.SetAdmobBannerId(c.banner);
        EXPECT_EQ(d.AdmobInterstitialId(), c.expectInter) << c.test << " " << c.inter;
        EXPECT_EQ(d.AdmobBannerId(), c.expectBanner) << c.test << " " << c.banner;
        // Switching testing off shows what was stored all along.
        d.IsAdmobTest = false;
        EXPECT_EQ(d.AdmobInterstitialId(), c.inter);
        EXPECT_EQ(d.AdmobBannerId(), c.banner);
    }
}

TEST(AdsData, TheResourceIsLoadedOnFirstUseOnlyWhenItIsAnAdsData) {
    engine::test::TempDir dir;
    auto write = [&](const std::string& text) { std::ofstream(dir.Path() / "AdsData.json") << text; };

    engine::World world;
    AdsData::UseResources(world, dir.Path());
    EXPECT_EQ(AdsData::Instance(world), nullptr) << "missing";
    // UseAds is well formed here, so the type field alone makes this file unacceptable. Nothing is
    // held after it, which lets the next call read again.
    write(R"({"type": "GunList", "UseAds": true})");
    EXPECT_EQ(AdsData::Instance(world), nullptr) << "another kind of asset";
    // The file's key for the banner id is spelt AdmobBanrId, and the check for "b" below holds
    // only with that spelling.
    write(R"({"type": "AdsData", "UseAds": true, "AdmobBanrId": "b", "ZantraGameId": "77"})");
    AdsData* d = AdsData::Instance(world);
    ASSERT_NE(d, nullptr) << "found once it is there, since none was held";
    EXPECT_TRUE(d->UseAds);
    EXPECT_EQ(d->AdmobBannerId(), "b");
    EXPECT_EQ(d->ZantraGameId, "77");
    write(R"({"type": "AdsData", "UseAds": false})");
    EXPECT_EQ(AdsData::Instance(world), d) << "loaded once, then held";
    EXPECT_TRUE(AdsData::Instance(world)->UseAds);

    // LoadResource takes no world, so it reads the file again even though this world already holds
    // an instance.
    write(R"({"type": "AdsData", "UseAds": "yes"})");
    try {
        AdsData::LoadResource(dir.Path());
        FAIL() << "a malformed asset is a load error";
    } catch (const engine::LoadError& e) {
        EXPECT_EQ(e.File(), "resources/AdsData.json");
        EXPECT_EQ(e.FieldName(), "UseAds");
    }
}
