#include "engine/storage/database.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <ctime>
#include <initializer_list>
#include <vector>

#include "engine/log/log.h"
#include "engine/storage/database_impl.h"

namespace engine {

namespace fs = std::filesystem;

namespace {

// "TETH": marks the file as ours, so a foreign SQLite file is never mistaken for saved progress.
constexpr std::int64_t kApplicationId = 0x54455448;
constexpr int kSchemaVersion = 1;

constexpr const char* kSchema =
    "CREATE TABLE IF NOT EXISTS prefs ("
    "  key TEXT PRIMARY KEY NOT NULL,"
    "  value INTEGER NOT NULL"
    ") WITHOUT ROWID;"
    "CREATE TABLE IF NOT EXISTS analytics ("
    "  seq INTEGER PRIMARY KEY AUTOINCREMENT,"
    "  name TEXT NOT NULL,"
    "  wall_ms INTEGER NOT NULL,"
    "  time REAL NOT NULL"
    ");"
    "CREATE INDEX IF NOT EXISTS analytics_name ON analytics(name);"
    "CREATE TABLE IF NOT EXISTS remote_config ("
    "  id INTEGER PRIMARY KEY CHECK (id = 1),"
    "  body TEXT NOT NULL,"
    "  fetched_ms INTEGER NOT NULL"
    ");";

std::string Quoted(const fs::path& p) { return "'" + p.string() + "'"; }

// The outcome of one attempt at opening the file.
enum class OpenOutcome { Ready, Damaged };

bool IsDamageCode(int rc) {
    int primary = rc & 0xff;
    return primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT;
}

std::string UtcStamp() {
    std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    std::tm tm{};
    gmtime_r(&now, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y%m%dT%H%M%SZ", &tm);
    return buf;
}

void ProbeWritable(const fs::path& dir) {
    fs::path probe = dir / (".write-probe-" + std::to_string(::getpid()));
    int fd = ::open(probe.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0600);
    if (fd < 0) {
        int err = errno;
        throw StorageError("Data directory " + Quoted(dir) + " is not writable: " + std::strerror(err));
    }
    ::close(fd);
    ::unlink(probe.c_str());
}

class Opener {
public:
    explicit Opener(Database::Impl& impl) : m_Impl(impl) {}

    // Ready: the connection is usable. Damaged: m_Reason says why; the connection is closed.
    // Anything else (locked, I/O, permissions) throws: such a file is not ours to move.
    OpenOutcome Open() {
        int rc = sqlite3_open_v2(m_Impl.Path.c_str(), &m_Impl.Db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
        if (rc != SQLITE_OK) {
            if (IsDamageCode(rc)) return Damage(sqlite3_errstr(rc));
            std::string msg = m_Impl.Db ? sqlite3_errmsg(m_Impl.Db) : sqlite3_errstr(rc);
            Close();
            throw StorageError("Cannot open data file " + Quoted(m_Impl.Path) + ": " + msg);
        }
        sqlite3_extended_result_codes(m_Impl.Db, 1);
        // Another process (the prefs command line) may hold the file for a moment.
        sqlite3_busy_timeout(m_Impl.Db, 5000);

        if (sqlite3_db_readonly(m_Impl.Db, "main") == 1) {
            Close();
            throw StorageError("Data file " + Quoted(m_Impl.Path) + " can only be opened read-only");
        }

        // Judge the file before changing anything in it, so a damaged or foreign file is moved
        // aside exactly as it was found.
        // integrity_check, not quick_check: only it compares each index with its table, and a
        // file with two pages swapped can pass quick_check while serving one tree as another.
        // It reads every page: about a millisecond for a store of a few thousand events.
        std::string check;
        if (!Pragma("PRAGMA integrity_check(1)", &check)) return OpenOutcome::Damaged;
        if (check != "ok") return Damage("integrity check failed: " + check);

        std::string appId;
        if (!Pragma("PRAGMA application_id", &appId)) return OpenOutcome::Damaged;
        std::int64_t id = std::stoll(appId.empty() ? "0" : appId);
        if (id != 0 && id != kApplicationId)
            return Damage("not a Tether data file (application id " + appId + ")");
        if (!HasColumns("prefs", {"key", "value"}) || !HasColumns("analytics", {"seq", "name", "wall_ms", "time"}) ||
            !HasColumns("remote_config", {"id", "body", "fetched_ms"}))
            return OpenOutcome::Damaged;

        std::string journal;
        if (!Pragma("PRAGMA journal_mode=WAL", &journal)) return OpenOutcome::Damaged;
        if (journal != "wal")
            Log().warn("Data file {} cannot use a write-ahead log (journal mode {}); using a rollback journal",
                       Quoted(m_Impl.Path), journal);
        // FULL: the WAL is synced at every commit, so a write also survives power loss, not only
        // a killed process. Writes are a few per level; the fsync cost does not matter.
        if (!Pragma("PRAGMA synchronous=FULL", nullptr)) return OpenOutcome::Damaged;
        if (!Exec(kSchema)) return OpenOutcome::Damaged;
        if (id == 0) {
            std::string stamp = "PRAGMA application_id=" + std::to_string(kApplicationId) +
                                ";PRAGMA user_version=" + std::to_string(kSchemaVersion) + ";";
            if (!Exec(stamp.c_str())) return OpenOutcome::Damaged;
        }
        return OpenOutcome::Ready;
    }

    const std::string& Reason() const { return m_Reason; }

    void Close() {
        m_Impl.FinalizeAll();
        if (m_Impl.Db) sqlite3_close_v2(m_Impl.Db);
        m_Impl.Db = nullptr;
    }

private:
    OpenOutcome Damage(std::string reason) {
        m_Reason = std::move(reason);
        Close();
        return OpenOutcome::Damaged;
    }

    // Runs a statement and keeps the first column of its first row. False when the file is
    // damaged; throws on any other failure.
    bool Pragma(const char* sql, std::string* firstValue) {
        sqlite3_stmt* stmt = nullptr;
        int rc = sqlite3_prepare_v2(m_Impl.Db, sql, -1, &stmt, nullptr);
        if (rc == SQLITE_OK) {
            rc = sqlite3_step(stmt);
            if (rc == SQLITE_ROW && firstValue) {
                auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
                *firstValue = text ? text : "";
            }
            if (rc == SQLITE_ROW) {
                // Drain: a check may report several problems, the first is enough.
                while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {}
            }
        }
        sqlite3_finalize(stmt);
        if (rc == SQLITE_OK || rc == SQLITE_DONE) return true;
        return Failed(rc, sql);
    }

    bool Exec(const char* sql) {
        char* err = nullptr;
        int rc = sqlite3_exec(m_Impl.Db, sql, nullptr, nullptr, &err);
        std::string msg = err ? err : "";
        sqlite3_free(err);
        if (rc == SQLITE_OK) return true;
        return Failed(rc, sql, msg);
    }

    // A missing table is fine (it is created next); one of ours in another shape cannot be served.
    bool HasColumns(const std::string& table, std::initializer_list<std::string_view> required) {
        std::string sql = "PRAGMA table_info(" + table + ")";
        sqlite3_stmt* stmt = nullptr;
        int rc = sqlite3_prepare_v2(m_Impl.Db, sql.c_str(), -1, &stmt, nullptr);
        std::vector<std::string> columns;
        if (rc == SQLITE_OK) {
            while ((rc = sqlite3_step(stmt)) == SQLITE_ROW)
                columns.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 1)));
        }
        sqlite3_finalize(stmt);
        if (rc != SQLITE_OK && rc != SQLITE_DONE) return Failed(rc, sql.c_str());
        if (columns.empty()) return true;
        for (std::string_view name : required) {
            if (std::find(columns.begin(), columns.end(), name) == columns.end()) {
                Damage("table " + table + " has no column " + std::string(name));
                return false;
            }
        }
        return true;
    }

    bool Failed(int rc, const char* sql, std::string msg = {}) {
        if (msg.empty()) msg = sqlite3_errmsg(m_Impl.Db);
        if (IsDamageCode(rc)) {
            Damage(msg);
            return false;
        }
        Close();
        throw StorageError("Cannot open data file " + Quoted(m_Impl.Path) + " (" + sql + "): " + msg);
    }

    Database::Impl& m_Impl;
    std::string m_Reason;
};

// Renames without ever replacing an existing file.
fs::path FreeName(const fs::path& base) {
    fs::path candidate = base;
    for (int n = 2; fs::exists(candidate) || fs::exists(candidate.string() + "-wal"); ++n)
        candidate = base.string() + "-" + std::to_string(n);
    return candidate;
}

fs::path MoveAside(const fs::path& file) {
    fs::path target = FreeName(file.string() + ".damaged-" + UtcStamp());
    std::error_code ec;
    fs::rename(file, target, ec);
    if (ec)
        throw StorageError("Data file " + Quoted(file) + " is damaged and cannot be moved aside to " +
                           Quoted(target) + ": " + ec.message());
    // The journal files belong to the damaged file; keeping their pairing lets the copy be
    // opened for inspection, and keeps a fresh store from replaying them.
    for (const char* suffix : {"-wal", "-shm", "-journal"}) {
        fs::path side = file.string() + suffix;
        if (fs::exists(side)) {
            fs::rename(side, target.string() + suffix, ec);
            if (ec)
                throw StorageError("Cannot move " + Quoted(side) + " aside beside " + Quoted(target) + ": " +
                                   ec.message());
        }
    }
    return target;
}

}  // namespace

sqlite3_stmt* Database::Impl::Prepare(const std::string& sql) {
    auto it = Statements.find(sql);
    if (it != Statements.end()) return it->second;
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v3(Db, sql.c_str(), -1, SQLITE_PREPARE_PERSISTENT, &stmt, nullptr) != SQLITE_OK)
        Fail("preparing \"" + sql + "\"");
    Statements.emplace(sql, stmt);
    return stmt;
}

void Database::Impl::FinalizeAll() {
    for (auto& [sql, stmt] : Statements) sqlite3_finalize(stmt);
    Statements.clear();
}

void Database::Impl::Fail(std::string_view doing) const {
    const int primary = Db ? (sqlite3_extended_errcode(Db) & 0xff) : SQLITE_MISUSE;
    if (primary == SQLITE_BUSY || primary == SQLITE_LOCKED)
        throw StorageBusy("Data file " + Quoted(Path) + ": " + std::string(doing) + " failed: " + sqlite3_errmsg(Db));
    throw StorageError("Data file " + Quoted(Path) + ": " + std::string(doing) + " failed: " +
                       (Db ? sqlite3_errmsg(Db) : "not open"));
}

Database::Database(const fs::path& dataDir, const std::string& fileName) : m_Impl(std::make_unique<Impl>()) {
    std::error_code ec;
    fs::create_directories(dataDir, ec);
    if (ec) throw StorageError("Cannot create data directory " + Quoted(dataDir) + ": " + ec.message());
    if (!fs::is_directory(dataDir, ec)) throw StorageError("Data directory " + Quoted(dataDir) + " is not a directory");
    ProbeWritable(dataDir);

    m_Impl->Path = dataDir / fileName;
    Opener opener(*m_Impl);
    if (opener.Open() == OpenOutcome::Ready) {
        SetBusyWait(kFrameBusyWaitMs);
        return;
    }

    DamagedFileReport report{m_Impl->Path, MoveAside(m_Impl->Path), opener.Reason()};
    Log().error("Data file {} is damaged ({}); moved it to {} and started a fresh store", Quoted(report.OriginalPath),
                report.Reason, Quoted(report.MovedTo));
    if (opener.Open() != OpenOutcome::Ready)
        throw StorageError("Cannot create a fresh data file " + Quoted(m_Impl->Path) + ": " + opener.Reason());
    m_Impl->Damaged = std::move(report);
    SetBusyWait(kFrameBusyWaitMs);
}

Database::~Database() {
    m_Impl->FinalizeAll();
    if (m_Impl->Db) sqlite3_close_v2(m_Impl->Db);
}

const fs::path& Database::FilePath() const { return m_Impl->Path; }

const std::optional<DamagedFileReport>& Database::DamagedFile() const { return m_Impl->Damaged; }

void Database::SetBusyWait(int milliseconds) {
    m_Impl->BusyWaitMs = milliseconds;
    sqlite3_busy_timeout(m_Impl->Db, milliseconds);
}

int Database::BusyWait() const { return m_Impl->BusyWaitMs; }

bool Database::TryWrite(const std::function<void()>& body) {
    try {
        Query(*m_Impl, "BEGIN IMMEDIATE").Step("starting a write");
    } catch (const StorageBusy&) {
        return false;
    }
    try {
        body();
        Query(*m_Impl, "COMMIT").Step("committing a write");
    } catch (...) {
        if (!sqlite3_get_autocommit(m_Impl->Db)) sqlite3_exec(m_Impl->Db, "ROLLBACK", nullptr, nullptr, nullptr);
        try {
            throw;
        } catch (const StorageBusy&) {
            return false;
        }
    }
    return true;
}

std::int64_t Database::DataVersion() {
    Query q(*m_Impl, "PRAGMA data_version");
    q.Step("reading the data version");
    return q.Int64(0);
}

}  // namespace engine
