#pragma once
// Private to engine/storage: the SQLite side of Database, shared by the stores' .cpp files.

#include <sqlite3.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>

#include "engine/storage/database.h"

namespace engine {

struct Database::Impl {
    sqlite3* Db = nullptr;
    std::filesystem::path Path;
    std::optional<DamagedFileReport> Damaged;
    int BusyWaitMs = 0;
    std::unordered_map<std::string, sqlite3_stmt*> Statements;

    /// Prepared once per text, reused afterwards.
    sqlite3_stmt* Prepare(const std::string& sql);
    void FinalizeAll();
    /// Throws StorageError naming the file, what was being done and SQLite's message.
    [[noreturn]] void Fail(std::string_view doing) const;
};

/// One use of a cached statement: binds by position, steps, and leaves the statement reset with
/// its bindings cleared when it goes out of scope.
class Query {
public:
    Query(Database::Impl& db, const std::string& sql) : m_Db(db), m_Stmt(db.Prepare(sql)) {}
    ~Query() {
        sqlite3_reset(m_Stmt);
        sqlite3_clear_bindings(m_Stmt);
    }
    Query(const Query&) = delete;
    Query& operator=(const Query&) = delete;

    Query& Bind(int index, std::string_view text) {
        Check(sqlite3_bind_text64(m_Stmt, index, text.data(), text.size(), SQLITE_TRANSIENT, SQLITE_UTF8));
        return *this;
    }
    Query& Bind(int index, std::int64_t value) {
        Check(sqlite3_bind_int64(m_Stmt, index, value));
        return *this;
    }
    Query& Bind(int index, double value) {
        Check(sqlite3_bind_double(m_Stmt, index, value));
        return *this;
    }
    /// True while a row is available; false when done. Throws on error.
    bool Step(std::string_view doing) {
        int rc = sqlite3_step(m_Stmt);
        if (rc == SQLITE_ROW) return true;
        if (rc == SQLITE_DONE) return false;
        m_Db.Fail(doing);
    }
    std::int64_t Int64(int column) const { return sqlite3_column_int64(m_Stmt, column); }
    double Double(int column) const { return sqlite3_column_double(m_Stmt, column); }
    std::string Text(int column) const {
        auto* p = reinterpret_cast<const char*>(sqlite3_column_text(m_Stmt, column));
        return p ? std::string(p, static_cast<std::size_t>(sqlite3_column_bytes(m_Stmt, column))) : std::string();
    }

private:
    void Check(int rc) {
        if (rc != SQLITE_OK) m_Db.Fail("binding a value");
    }
    Database::Impl& m_Db;
    sqlite3_stmt* m_Stmt;
};

}  // namespace engine
