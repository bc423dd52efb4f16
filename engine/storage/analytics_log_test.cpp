/*
 * Exercises the analytics log against a real data file in a temporary directory. The first test
 * writes through one connection, closes it and asserts on a second, so the rows it sees come from
 * the file and not from memory. The second test clears the table and checks that numbering
 * continues.
 */
#include "engine/storage/analytics_log.h"

#include <gtest/gtest.h>

#include <chrono>

#include "engine/storage/database.h"
#include "engine/storage/prefs_store.h"
#include "engine/core/test_support/temp_dir.h"

using namespace engine;
using engine::test::TempDir;

namespace {
std::int64_t NowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}
}  // namespace

TEST(AnalyticsLog, EventsComeBackInOrderWithBothClocksAndSurviveReopen) {
    TempDir dir;
    const std::int64_t before = NowMs();
    {
        Database db(dir.Path());
        AnalyticsLog log(db);
        PrefsStore prefs(db);  // same connection, interleaved writes
        log.LogEvent("LevelFailed0", 12.5);
        prefs.SetInt("CurrentLevel", 1);
        log.LogEvent("LevelComplete0", 3.25);
        log.LogEvent("LevelComplete1", 0.0);
        // The oldest wall stamp is logged last, which shows that Events orders by seq and not by
        // wall_ms.
        log.LogEvent("LevelComplete0", 99.0, 1234);
    }
    const std::int64_t after = NowMs();

    Database db(dir.Path());
    AnalyticsLog log(db);
    auto events = log.Events();
    ASSERT_EQ(events.size(), 4u);
    const std::pair<const char*, double> expected[] = {
        {"LevelFailed0", 12.5}, {"LevelComplete0", 3.25}, {"LevelComplete1", 0.0}, {"LevelComplete0", 99.0}};
    for (std::size_t i = 0; i < events.size(); ++i) {
        EXPECT_EQ(events[i].Name, expected[i].first) << i;
        EXPECT_DOUBLE_EQ(events[i].Time, expected[i].second) << i;
        if (i > 0) {
            EXPECT_GT(events[i].Sequence, events[i - 1].Sequence);
        }
    }
    // Stamps have millisecond resolution, so one may equal either bound.
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_GE(events[i].WallTimeMs, before);
        EXPECT_LE(events[i].WallTimeMs, after);
    }
    EXPECT_EQ(events[3].WallTimeMs, 1234);
    EXPECT_EQ(PrefsStore(db).GetInt("CurrentLevel"), 1);

    EXPECT_EQ(log.Count("LevelComplete0"), 2);
    EXPECT_EQ(log.Count("LevelComplete1"), 1);
    // Names match whole and case-sensitively; neither another case nor a prefix counts.
    EXPECT_EQ(log.Count("levelcomplete0"), 0);
    EXPECT_EQ(log.Count("LevelComplete"), 0);
    EXPECT_EQ(log.TotalCount(), 4);

    // A transport resumes after the last event it sent.
    auto rest = log.Events(events[1].Sequence);
    ASSERT_EQ(rest.size(), 2u);
    EXPECT_EQ(rest[0], events[2]);
    EXPECT_EQ(rest[1], events[3]);
}

TEST(AnalyticsLog, ClearKeepsSequenceGrowing) {
    TempDir dir;
    Database db(dir.Path());
    AnalyticsLog log(db);
    log.LogEvent("A", 1);
    // Read before Clear, since the emptied table no longer shows it. Without AUTOINCREMENT the
    // next row would start again at 1 and fail the comparison with last.
    std::int64_t last = log.Events().back().Sequence;
    log.Clear();
    EXPECT_EQ(log.TotalCount(), 0);
    EXPECT_TRUE(log.Events().empty());
    // The name is a bound parameter, so its quote and SQL text must come back as plain data.
    log.LogEvent("'; DROP TABLE analytics; --", 2);
    auto events = log.Events();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_GT(events[0].Sequence, last);
    EXPECT_EQ(events[0].Name, "'; DROP TABLE analytics; --");
}
