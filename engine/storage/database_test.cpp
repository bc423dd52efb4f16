/*
 * Checks how a data file is opened, judged, moved aside and replaced, and that committed writes
 * outlive a killed process. The helpers build a sound store, then damage it through raw file
 * access or a separate SQLite connection. Each damage test then opens a Database on the result and
 * looks at the report, the moved copy and the fresh store. Stores must be closed before their
 * bytes are touched, because closing the last connection folds the write-ahead log into the main
 * file.
 */
#include "engine/storage/database.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <iterator>
#include <set>
#include <string>

#include "engine/log/log.h"
#include "engine/storage/analytics_log.h"
#include "engine/storage/prefs_store.h"
#include "engine/core/test_support/temp_dir.h"

using namespace engine;
using engine::test::TempDir;
namespace fs = std::filesystem;

namespace {

std::string ReadBytes(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteBytes(const fs::path& p, const std::string& bytes) {
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Opening with in and out keeps the existing content, so only the given range changes; out alone
// would truncate the file.
void OverwriteBytes(const fs::path& p, std::streamoff offset, const std::string& bytes) {
    std::fstream out(p, std::ios::binary | std::ios::in | std::ios::out);
    out.seekp(offset);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Repeatable pseudo-random bytes: the same seed gives the same file on every run. Unsigned
// arithmetic wraps by definition, and each byte comes from bits 16 to 23 because the lowest bits
// of such a generator repeat quickly. Seed 7 becomes 3429651764, whose first byte is 0x6c.
std::string Garbage(std::size_t n, unsigned seed) {
    std::string s(n, '\0');
    for (auto& c : s) {
        seed = seed * 1103515245u + 12345u;
        c = static_cast<char>(seed >> 16);
    }
    return s;
}

// A valid store with enough keys to span several pages.
void MakeStore(const fs::path& dir) {
    Database db(dir);
    PrefsStore prefs(db);
    // The 40-character tail makes each key 49 to 51 bytes, about 20 KB of keys in all, so the tree
    // cannot fit in one 4096-byte page.
    for (int i = 0; i < 400; ++i) prefs.SetInt("OwnedGun" + std::to_string(i) + std::string(40, 'x'), i);
}

// Goes around Database, which would stamp its own application id and create its tables. The ASSERT
// macros return from this helper only, so a failure here does not stop the calling test by itself.
void RawSql(const fs::path& file, const char* sql) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    sqlite3_close(db);
}

// Journal companions share the moved file's prefix; skipping -wal and -shm lets one damaged store
// count as one copy.
std::vector<fs::path> DamagedCopies(const fs::path& dir) {
    std::vector<fs::path> found;
    for (auto& e : fs::directory_iterator(dir))
        if (e.path().filename().string().starts_with("tether.db.damaged-") &&
            !e.path().string().ends_with("-wal") && !e.path().string().ends_with("-shm"))
            found.push_back(e.path());
    return found;
}

}  // namespace

TEST(Database, CreatesMissingDataDirectory) {
    TempDir dir;
    fs::path nested = dir / "a" / "b" / "data";
    Database db(nested);
    EXPECT_EQ(db.FilePath(), nested / "tether.db");
    EXPECT_TRUE(fs::exists(db.FilePath()));
    EXPECT_FALSE(db.DamagedFile().has_value());
}

TEST(Database, UnusableDirectoryThrowsWithPathAndReason) {
    TempDir dir;
    WriteBytes(dir / "plainfile", "x");
    struct Case {
        fs::path path;
        const char* reason;
    };
    // The first two fail while the directory is being created, with the system's own error text.
    // The third exists and is a directory, so it gets as far as the write probe.
    const Case cases[] = {
        {dir / "plainfile" / "data", "Not a directory"},
        {dir / "plainfile", "Not a directory"},
        {"/proc/self", "not writable"},  // no process may create files there, root included
    };
    for (const auto& c : cases) {
        try {
            Database db(c.path);
            ADD_FAILURE() << "opened " << c.path;
        } catch (const StorageError& e) {
            std::string what = e.what();
            EXPECT_NE(what.find(c.path.string()), std::string::npos) << what;
            EXPECT_NE(what.find(c.reason), std::string::npos) << what;
        }
    }
}

TEST(Database, DamagedFileIsMovedAsideLoggedAndReplacedByAFreshStore) {
    struct Case {
        const char* name;
        std::function<void(const fs::path& dir)> damage;
        const char* reasonFragment;
    };
    // The cases stop at different stages of opening: some bytes are no database at all, some break
    // the page structure, and the last two are sound SQLite files rejected for their application
    // id or their columns.
    const Case cases[] = {
        {"garbage bytes", [](const fs::path& d) { WriteBytes(d / "tether.db", Garbage(8192, 7)); }, "not a database"},
        {"short text", [](const fs::path& d) { WriteBytes(d / "tether.db", "hello, not a database\n"); }, ""},
        {"garbage over a table page",
         [](const fs::path& d) {
             MakeStore(d);
             // Starts after the first page, so the file header stays intact and the damage lies in
             // the pages behind it.
             OverwriteBytes(d / "tether.db", 4096, Garbage(4096, 11));
         },
         ""},
        {"truncated",
         [](const fs::path& d) {
             MakeStore(d);
             // Leaves 8292 bytes: two full 4096-byte pages and 100 bytes of a third, fewer than
             // the header's page count promises.
             fs::resize_file(d / "tether.db", 4096 * 2 + 100);
         },
         ""},
        {"foreign SQLite file",
         [](const fs::path& d) { RawSql(d / "tether.db", "PRAGMA application_id=42; CREATE TABLE t(x);"); },
         "not a Tether data file"},
        {"our tables in another shape",
         [](const fs::path& d) {
             // 1413829704 is kApplicationId (0x54455448) in decimal, so the file passes the id
             // check and is turned down by the column check instead.
             RawSql(d / "tether.db", "PRAGMA application_id=1413829704; CREATE TABLE prefs(k, v);");
         },
         "no column key"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        c.damage(dir.Path());
        // Taken before the open, since afterwards this path holds the fresh store.
        const std::string original = ReadBytes(dir / "tether.db");

        // Must exist before the Database, because the constructor itself logs the line that is
        // counted below.
        LogCapture capture;
        {
            Database db(dir.Path());
            ASSERT_TRUE(db.DamagedFile().has_value());
            const auto& report = *db.DamagedFile();
            EXPECT_EQ(report.OriginalPath, dir / "tether.db");
            EXPECT_TRUE(report.MovedTo.filename().string().starts_with("tether.db.damaged-")) << report.MovedTo;
            EXPECT_NE(report.Reason.find(c.reasonFragment), std::string::npos) << report.Reason;
            // Holds only while opening judges the file before it switches the journal mode or
            // creates tables.
            EXPECT_EQ(ReadBytes(report.MovedTo), original) << "the damaged file must be kept as found";

            int lines = 0;
            for (const auto& line : capture.Lines()) {
                if (line.find("is damaged") == std::string::npos) continue;
                ++lines;
                EXPECT_NE(line.find(report.MovedTo.string()), std::string::npos) << line;
                EXPECT_NE(line.find(report.Reason), std::string::npos) << line;
            }
            EXPECT_EQ(lines, 1);

            PrefsStore prefs(db);
            EXPECT_TRUE(prefs.Keys().empty());
            prefs.SetInt("TotalCoins", 700);
            AnalyticsLog(db).LogEvent("LevelComplete1", 1.0);
        }
        // The first connection is closed by now. A second open must accept the replacement as
        // sound, so the number of damaged copies stays at one.
        Database reopened(dir.Path());
        EXPECT_FALSE(reopened.DamagedFile().has_value());
        EXPECT_EQ(PrefsStore(reopened).GetInt("TotalCoins"), 700);
        EXPECT_EQ(AnalyticsLog(reopened).Count("LevelComplete1"), 1);
        EXPECT_EQ(DamagedCopies(dir.Path()).size(), 1u);
    }
}

TEST(Database, RepeatedDamageNeverOverwritesAnEarlierCopy) {
    TempDir dir;
    for (unsigned round = 1; round <= 3; ++round) {
        // Overwrites the fresh store left by the previous round. Rounds can fall within the same
        // second and so share a timestamp; the later copies then get the suffixes -2 and -3.
        WriteBytes(dir / "tether.db", Garbage(2048, round));
        Database db(dir.Path());
        ASSERT_TRUE(db.DamagedFile().has_value());
    }
    auto copies = DamagedCopies(dir.Path());
    ASSERT_EQ(copies.size(), 3u);
    std::set<std::string> contents;
    // Each round used its own seed, so three distinct contents prove that no copy replaced
    // another.
    for (const auto& p : copies) contents.insert(ReadBytes(p));
    EXPECT_EQ(contents.size(), 3u);
}

// A child process writes, reports each write that returned, and is killed with SIGKILL at once;
// every reported write must be in the file, with nothing half-written.
TEST(Database, WritesSurviveSigkillRightAfterTheyReturn) {
    // Shared by all rounds, so each child continues the store that the previous kill left behind.
    TempDir dir;
    double lastTickSoFar = 0;
    for (int round = 0; round < 8; ++round) {
        int fds[2];
        ASSERT_EQ(::pipe(fds), 0);
        // No Database is open in the parent at this point, as the one below closes at the end of
        // each round. An SQLite connection must not be carried across a fork.
        pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            ::close(fds[0]);
            try {
                Database db(dir.Path());
                PrefsStore prefs(db);
                AnalyticsLog log(db);
                // Resumes after the stored counter. If the last kill came between counter and
                // tick, that tick is skipped for good, so tick times may have gaps but still rise
                // strictly.
                for (int i = prefs.GetInt("counter") + 1;; ++i) {
                    prefs.SetInt("k" + std::to_string(i), i);
                    prefs.SetInt("counter", i);
                    log.LogEvent("tick", i);
                    // Sent only after all three calls for i have returned, so an acknowledged i
                    // vouches for its key, the counter and the tick. The child leaves through
                    // _exit to avoid running the parent's test teardown.
                    if (::write(fds[1], &i, sizeof i) != sizeof i) ::_exit(3);
                }
            } catch (...) {
                ::_exit(2);
            }
        }
        ::close(fds[1]);
        // Grows from 1 to 260 over the eight rounds, so the kills land at different depths of the
        // log.
        const int acksWanted = 1 + round * 37;
        int lastAcked = 0;
        // The parent has closed its own write end, so a child that dies early gives end of file
        // and a failed assertion instead of a read that blocks forever.
        for (int n = 0; n < acksWanted; ++n) ASSERT_EQ(::read(fds[0], &lastAcked, sizeof lastAcked), (ssize_t)sizeof lastAcked);
        ::kill(pid, SIGKILL);
        int status = 0;
        // Waiting for the child to be gone also means its file locks are released before the store
        // is reopened.
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        ::close(fds[0]);
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "child ended otherwise: " << status;

        Database db(dir.Path());
        EXPECT_FALSE(db.DamagedFile().has_value());
        PrefsStore prefs(db);
        const int counter = prefs.GetInt("counter", -1);
        // The child runs on while the parent reads, so the file may be ahead of the last
        // acknowledgement but never behind it.
        EXPECT_GE(counter, lastAcked) << "round " << round;
        for (int j = 1; j <= counter; ++j) ASSERT_EQ(prefs.GetInt("k" + std::to_string(j), -1), j) << "round " << round;
        // A tick follows its counter write, so the kill may fall between the two.
        auto ticks = AnalyticsLog(db).Events();
        ASSERT_FALSE(ticks.empty());
        for (std::size_t t = 1; t < ticks.size(); ++t) ASSERT_GT(ticks[t].Time, ticks[t - 1].Time);
        EXPECT_GE(ticks.back().Time, lastAcked);
        // With counter 38 the last tick is 38, or 37 if the kill came between the two writes. The
        // bound holds because each round has at least one acknowledged tick.
        EXPECT_GE(ticks.back().Time, counter - 1);
        EXPECT_LE(ticks.back().Time, counter);
        EXPECT_GT(ticks.back().Time, lastTickSoFar);
        lastTickSoFar = ticks.back().Time;
    }
}

namespace {
// Gives 0 when the name is not in the schema. Page numbers start at 1, and page 1 belongs to the
// schema table itself, so a usable result is above 1.
int RootPage(const fs::path& file, const std::string& name) {
    sqlite3* db = nullptr;
    sqlite3_open(file.c_str(), &db);
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(db, ("SELECT rootpage FROM sqlite_schema WHERE name = '" + name + "'").c_str(), -1, &stmt, nullptr);
    int page = sqlite3_step(stmt) == SQLITE_ROW ? sqlite3_column_int(stmt, 0) : 0;
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    return page;
}

// Uses a plain connection because opening a Database would already move the damaged file aside.
std::string QuickCheck(const fs::path& file) {
    sqlite3* db = nullptr;
    sqlite3_open(file.c_str(), &db);
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(db, "PRAGMA quick_check", -1, &stmt, nullptr);
    std::string out = sqlite3_step(stmt) == SQLITE_ROW ? reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)) : "";
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    return out;
}
}  // namespace

// The saved-progress tree and the analytics name index are both one-page index trees: swapped,
// each still looks like a sound tree, so quick_check passes, and the game would read analytics
// rows as saved progress. Only integrity_check, which compares an index with its table, sees it.
TEST(Database, SwappedPagesPassQuickCheckButAreFoundMovedAsideAndPlayGoesOnFresh) {
    TempDir dir;
    const fs::path file = dir.Path() / Database::kDefaultFileName;
    {
        Database db(dir.Path());
        PrefsStore prefs(db);
        prefs.SetInt("TotalCoins", 1750);
        prefs.SetInt("Unlocked", 3);
        AnalyticsLog log(db);
        log.LogEvent("LevelComplete0", 1.0);
        log.LogEvent("LevelFailed1", 2.0);
    }
    // The schema refers to trees by page number, so after the swap each name leads to the other's
    // content.
    const int a = RootPage(file, "prefs"), b = RootPage(file, "analytics_name");
    ASSERT_GT(a, 1);
    ASSERT_GT(b, 1);
    std::string bytes = ReadBytes(file);
    // The header stores the page size as two bytes, high byte first, at offset 16: 0x10 0x00 gives
    // 4096. The casts keep a byte above 127 from turning negative.
    const std::size_t pageSize = (static_cast<unsigned char>(bytes[16]) << 8) | static_cast<unsigned char>(bytes[17]);
    ASSERT_GE(bytes.size(), pageSize * static_cast<std::size_t>(std::max(a, b)));
    // Page n covers the bytes from (n - 1) * pageSize up to n * pageSize; with 4096-byte pages,
    // page 2 starts at 4096.
    std::swap_ranges(bytes.begin() + static_cast<std::ptrdiff_t>((a - 1) * pageSize),
                     bytes.begin() + static_cast<std::ptrdiff_t>(a * pageSize),
                     bytes.begin() + static_cast<std::ptrdiff_t>((b - 1) * pageSize));
    WriteBytes(file, bytes);
    // If quick_check caught the swap, the test would no longer show why opening needs the full
    // integrity_check.
    ASSERT_EQ(QuickCheck(file), "ok") << "the damage this test is about";

    LogCapture log;
    Database db(dir.Path());
    ASSERT_TRUE(db.DamagedFile().has_value());
    EXPECT_NE(db.DamagedFile()->Reason.find("integrity check failed"), std::string::npos) << db.DamagedFile()->Reason;
    EXPECT_TRUE(log.ContainsFragment("is damaged"));
    ASSERT_EQ(DamagedCopies(dir.Path()).size(), 1u);
    EXPECT_EQ(ReadBytes(DamagedCopies(dir.Path())[0]), bytes) << "moved aside exactly as found";
    PrefsStore prefs(db);
    EXPECT_TRUE(prefs.Keys().empty()) << "fresh progress, no analytics rows served as saved values";
    // The replacement must also take writes, read back here through a second PrefsStore on the
    // same connection.
    prefs.SetInt("TotalCoins", 350);
    EXPECT_EQ(PrefsStore(db).GetInt("TotalCoins"), 350);
}
