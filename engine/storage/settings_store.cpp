/*
 * Keeps numbers in a settings table and mirrors them in m_Cache. The constructor makes the table
 * before it reads it, Get looks only at the copy, and Set writes the file first and the copy
 * second.
 */
#include "engine/storage/settings_store.h"

#include "engine/storage/database_impl.h"

namespace engine {

SettingsStore::SettingsStore(Database& db) : m_Db(db) {
    Database::Impl& impl = m_Db.Internals();
    if (sqlite3_exec(impl.Db, "CREATE TABLE IF NOT EXISTS settings (key TEXT PRIMARY KEY NOT NULL, value REAL NOT NULL) WITHOUT ROWID;",
                     nullptr, nullptr, nullptr) != SQLITE_OK)
        impl.Fail("making the settings table");
    Query q(impl, "SELECT key, value FROM settings");
    while (q.Step("reading the settings")) m_Cache[q.Text(0)] = q.Double(1);
}

double SettingsStore::Get(std::string_view key, double defaultValue) const {
    auto it = m_Cache.find(key);
    return it == m_Cache.end() ? defaultValue : it->second;
}

void SettingsStore::Set(std::string_view key, double value) {
    {
        Query q(m_Db.Internals(),
                "INSERT INTO settings(key, value) VALUES(?1, ?2) ON CONFLICT(key) DO UPDATE SET value = excluded.value");
        q.Bind(1, key).Bind(2, value).Step("writing a setting");
    }
    // Reached only when the write did not throw, so a failed write leaves the copy at the old
    // value.
    auto it = m_Cache.find(key);
    if (it == m_Cache.end()) m_Cache.emplace(std::string(key), value);
    else it->second = value;
}

}  // namespace engine
