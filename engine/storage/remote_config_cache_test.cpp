/*
 * Stores two documents in turn, then reopens the file to check that only the later one is kept,
 * with its own fetch time. It also checks that the prefs table stays empty.
 */
#include "engine/storage/remote_config_cache.h"

#include <gtest/gtest.h>

#include "engine/core/test_support/temp_dir.h"
#include "engine/storage/database.h"
#include "engine/storage/prefs_store.h"

using namespace engine;

TEST(RemoteConfigCache, KeepsTheLastDocumentAcrossReopenAndLeavesSavedProgressAlone) {
    test::TempDir dir;
    {
        Database db(dir.Path());
        RemoteConfigCache cache(db);
        EXPECT_FALSE(cache.Load()) << "nothing fetched yet";
        cache.Store(R"({"UseAds":true})", 100);
        // Replaces the first document whole: nothing of its body or its time of 100 may remain.
        cache.Store(R"({"UseAds":false,"ZantraGameId":"g"})", 200);
        EXPECT_EQ(cache.Load(), (CachedConfig{R"({"UseAds":false,"ZantraGameId":"g"})", 200}));
    }
    Database db(dir.Path());
    EXPECT_EQ(RemoteConfigCache(db).Load(), (CachedConfig{R"({"UseAds":false,"ZantraGameId":"g"})", 200}));
    EXPECT_TRUE(PrefsStore(db).Entries().empty()) << "the prefs table holds saved progress only";
}
