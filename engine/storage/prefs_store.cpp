#include "engine/storage/prefs_store.h"

#include <limits>

#include "engine/log/log.h"
#include "engine/storage/database_impl.h"

namespace engine {

PrefsStore::PrefsStore(Database& db) : m_Db(db) { Reload(); }

void PrefsStore::Reload() {
    std::map<std::string, std::int32_t, std::less<>> loaded;
    Query q(m_Db.Internals(), "SELECT key, value FROM prefs");
    while (q.Step("reading saved progress")) {
        std::int64_t raw = q.Int64(1);
        std::string key = q.Text(0);
        // Only a hand-edited file can hold more than 32 bits; keep the nearest value we can serve.
        constexpr std::int64_t lo = std::numeric_limits<std::int32_t>::min();
        constexpr std::int64_t hi = std::numeric_limits<std::int32_t>::max();
        if (raw < lo || raw > hi) {
            Log().warn("Saved value {} under key \"{}\" is outside 32 bits; read as {}", raw, key, raw < lo ? lo : hi);
            raw = raw < lo ? lo : hi;
        }
        loaded.emplace(std::move(key), static_cast<std::int32_t>(raw));
    }
    m_Cache = std::move(loaded);
}

std::int32_t PrefsStore::GetInt(std::string_view key, std::int32_t defaultValue) const {
    auto it = m_Cache.find(key);
    return it == m_Cache.end() ? defaultValue : it->second;
}

void PrefsStore::SetInt(std::string_view key, std::int32_t value) {
    {
        Query q(m_Db.Internals(),
                "INSERT INTO prefs(key, value) VALUES(?1, ?2) ON CONFLICT(key) DO UPDATE SET value = excluded.value");
        q.Bind(1, key).Bind(2, static_cast<std::int64_t>(value)).Step("writing saved progress");
    }
    auto it = m_Cache.find(key);
    if (it == m_Cache.end())
        m_Cache.emplace(std::string(key), value);
    else
        it->second = value;
}

bool PrefsStore::HasKey(std::string_view key) const { return m_Cache.find(key) != m_Cache.end(); }

bool PrefsStore::DeleteKey(std::string_view key) {
    {
        Query q(m_Db.Internals(), "DELETE FROM prefs WHERE key = ?1");
        q.Bind(1, key).Step("deleting a saved key");
    }
    bool existed = sqlite3_changes(m_Db.Internals().Db) > 0;
    if (auto it = m_Cache.find(key); it != m_Cache.end()) m_Cache.erase(it);
    return existed;
}

void PrefsStore::DeleteAll() {
    {
        Query q(m_Db.Internals(), "DELETE FROM prefs");
        q.Step("deleting saved progress");
    }
    m_Cache.clear();
}

std::vector<std::string> PrefsStore::Keys() const {
    std::vector<std::string> keys;
    keys.reserve(m_Cache.size());
    for (const auto& [key, value] : m_Cache) keys.push_back(key);
    return keys;
}

std::vector<PrefsEntry> PrefsStore::Entries() const {
    std::vector<PrefsEntry> entries;
    entries.reserve(m_Cache.size());
    for (const auto& [key, value] : m_Cache) entries.push_back({key, value});
    return entries;
}

}  // namespace engine
