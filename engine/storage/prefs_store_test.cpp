/*
 * Checks the store against real data files, each test in a temporary directory of its own.
 * Persistence is shown by closing the first Database and opening a second on the same path, so the
 * values must come from the file and not from the copy. Two connections open at once play two
 * processes, which exercises stale copies, Refresh, Reload and the queue of waiting writes.
 */
#include "engine/storage/prefs_store.h"

#include <gtest/gtest.h>

#include <limits>

#include "engine/storage/database.h"
#include "engine/core/test_support/temp_dir.h"

using namespace engine;
using engine::test::TempDir;

namespace {
constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
}  // namespace

TEST(PrefsStore, MissingKeysReadAsTheDefaultGivenAtEachCall) {
    TempDir dir;
    Database db(dir.Path());
    PrefsStore prefs(db);
    EXPECT_EQ(prefs.GetInt("CurrentLevel"), 0);
    EXPECT_EQ(prefs.GetInt("LevelOpen", 1), 1);
    // A second default for the same absent key shows that the first call did not leave its 1
    // behind.
    EXPECT_EQ(prefs.GetInt("LevelOpen", -7), -7);
    EXPECT_EQ(prefs.GetInt("OwnedGun3", kMin), kMin);
    EXPECT_FALSE(prefs.HasKey("LevelOpen"));
    EXPECT_TRUE(prefs.Keys().empty());

    // Reading never writes: the key is still absent for the next reader.
    Database again(dir.Path());
    EXPECT_FALSE(PrefsStore(again).HasKey("LevelOpen"));
}

TEST(PrefsStore, WritesOverwriteAndSurviveReopenIncludingExtremeValues) {
    TempDir dir;
    // Both ends of the 32-bit range are here, so a clamp or cast that is off by one shows up; the
    // 0 tells a stored zero from an absent key.
    const std::pair<const char*, std::int32_t> cases[] = {
        {"TotalCoins", 350}, {"Unlocked", 0}, {"Negative", -1}, {"Min", kMin}, {"Max", kMax}, {"NearMin", kMin + 1},
    };
    {
        Database db(dir.Path());
        PrefsStore prefs(db);
        for (auto [key, value] : cases) prefs.SetInt(key, 12345);  // overwritten below
        for (auto [key, value] : cases) prefs.SetInt(key, value);
        // The default of 99 is none of the stored values, so a lost key cannot pass as a hit.
        for (auto [key, value] : cases) EXPECT_EQ(prefs.GetInt(key, 99), value) << key;
    }
    Database db(dir.Path());
    PrefsStore prefs(db);
    for (auto [key, value] : cases) {
        EXPECT_TRUE(prefs.HasKey(key)) << key;
        EXPECT_EQ(prefs.GetInt(key, 99), value) << key;
    }
    EXPECT_EQ(prefs.Keys().size(), std::size(cases));
}

TEST(PrefsStore, KeysAreExactTextEvenWithSqlMetacharacters) {
    TempDir dir;
    // Each entry must end up as a row of its own. The SQL fragments would break or empty the table
    // if keys were pasted into the statement instead of bound.
    const std::string keys[] = {
        "CurrentLevel",
        "currentlevel",  // keys are case-sensitive
        "CURRENTLEVEL",
        "'",
        "\"",
        "''",
        "a' OR '1'='1",
        "'; DROP TABLE prefs; --",
        "x\"); DELETE FROM prefs; --",
        "%",
        "_",
        "?1",
        ":name",
        "back\\slash",
        "",
        " leading and trailing ",
        "tab\tnew\nline",
        "M\xc3\xbcll \xe2\x9c\x93",
        std::string(5000, 'k'),
        "OwnedGun3",
        "OwnedGun03",
    };
    {
        Database db(dir.Path());
        PrefsStore prefs(db);
        // Each key gets its own number, so two keys that fell together would show the later one's
        // value under both.
        for (std::size_t i = 0; i < std::size(keys); ++i) prefs.SetInt(keys[i], static_cast<std::int32_t>(i) + 1);
    }
    Database db(dir.Path());
    PrefsStore prefs(db);
    ASSERT_EQ(prefs.Keys().size(), std::size(keys));
    for (std::size_t i = 0; i < std::size(keys); ++i)
        EXPECT_EQ(prefs.GetInt(keys[i], -1), static_cast<std::int32_t>(i) + 1) << "key #" << i;
    // Prefixes of stored keys must miss, since lookups match the whole text.
    EXPECT_EQ(prefs.GetInt("CurrentLeve", -1), -1);
    EXPECT_EQ(prefs.GetInt("OwnedGun", -1), -1);
}

TEST(PrefsStore, DeleteKeyDeleteAllAndListingArePersistent) {
    TempDir dir;
    {
        Database db(dir.Path());
        PrefsStore prefs(db);
        prefs.SetInt("b", 2);
        prefs.SetInt("a", 1);
        prefs.SetInt("c", 3);
        EXPECT_TRUE(prefs.DeleteKey("b"));
        // The second delete finds no row, so it reports false just as for a key that was never
        // written.
        EXPECT_FALSE(prefs.DeleteKey("b"));
        EXPECT_FALSE(prefs.DeleteKey("never"));
        EXPECT_EQ(prefs.GetInt("b", 42), 42);
    }
    {
        Database db(dir.Path());
        PrefsStore prefs(db);
        // Written as b, a, c and listed as a, c: the order is that of the keys, not of the writes.
        EXPECT_EQ(prefs.Entries(), (std::vector<PrefsEntry>{{"a", 1}, {"c", 3}}));
        EXPECT_EQ(prefs.Keys(), (std::vector<std::string>{"a", "c"}));
        prefs.DeleteAll();
        EXPECT_TRUE(prefs.Keys().empty());
    }
    Database db(dir.Path());
    PrefsStore prefs(db);
    EXPECT_TRUE(prefs.Entries().empty());
    EXPECT_EQ(prefs.GetInt("a", 7), 7);
}

TEST(PrefsStore, ReloadSeesWritesOfAnotherConnection) {
    TempDir dir;
    Database gameDb(dir.Path());
    PrefsStore game(gameDb);
    game.SetInt("TotalCoins", 10);

    Database toolDb(dir.Path());  // as the prefs command line would, while the game runs
    PrefsStore tool(toolDb);
    // This store was built after the first write, so its copy starts with 10.
    EXPECT_EQ(tool.GetInt("TotalCoins"), 10);
    tool.SetInt("TotalCoins", 5000);

    EXPECT_EQ(game.GetInt("TotalCoins"), 10);  // the in-memory copy until reloaded
    game.Reload();
    EXPECT_EQ(game.GetInt("TotalCoins"), 5000);
}

// Two connections stand for two processes: the game's store with its copy, and the prefs command.
TEST(PrefsStore, RulesRunOnTheRowOnFileAndWaitInOrderWhileAnotherWriterHoldsIt) {
    TempDir dir;
    Database game(dir.Path());
    PrefsStore prefs(game);
    prefs.SetInt("TotalCoins", 20);
    {
        Database other(dir.Path());
        PrefsStore(other).SetInt("TotalCoins", 1000);
    }
    EXPECT_EQ(prefs.GetInt("TotalCoins"), 20) << "the copy is stale until refreshed";
    // The copy holds 20 and the row 1000. The rule runs on the row, giving 1000 + 350 = 1350
    // rather than 370.
    EXPECT_EQ(prefs.Update("TotalCoins", 0, [](std::int32_t c) { return c + 350; }), 1350) << "built on the row on file";
    {
        Database other(dir.Path());
        PrefsStore(other).SetInt("Unlocked", 4);
    }
    prefs.Refresh();
    EXPECT_EQ(prefs.GetInt("Unlocked"), 4) << "refreshed on the other writer's commit";

    // The other writer holds the file: writes queue, show at once, and land in order afterwards.
    Database other(dir.Path());
    // The lambda runs inside the other connection's write transaction, so every write that prefs
    // tries in here finds the file held.
    ASSERT_TRUE(other.TryWrite([&] {
        prefs.SetInt("CurrentLevel", 3);
        // The rule runs on the copy for now: 1350 + 1 = 1351.
        EXPECT_EQ(prefs.Update("TotalCoins", 0, [](std::int32_t c) { return c + 1; }), 1351);
        prefs.SetInt("CurrentLevel", 2);
        EXPECT_EQ(prefs.PendingWrites(), 3u);
        EXPECT_EQ(prefs.GetInt("CurrentLevel"), 2);
        // A wait of 0 gives up at once; the three writes must stay queued for the flush after the
        // transaction ends.
        EXPECT_FALSE(prefs.Flush(0)) << "still held";
    }));
    EXPECT_TRUE(prefs.Flush());
    EXPECT_EQ(prefs.PendingWrites(), 0u);
    // A fresh connection sees only what was committed, which separates the file's state from the
    // copy in prefs.
    Database reader(dir.Path());
    PrefsStore onFile(reader);
    EXPECT_EQ(onFile.GetInt("CurrentLevel"), 2) << "the later write wins";
    EXPECT_EQ(onFile.GetInt("TotalCoins"), 1351);
    EXPECT_EQ(prefs.GetInt("TotalCoins"), 1351);
}
