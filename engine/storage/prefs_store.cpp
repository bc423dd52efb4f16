/*
 * Serves 32-bit integers from m_Cache, a copy of the prefs table. SetInt and Update share one
 * path: TryWrite at once when m_Pending is empty, otherwise the rule is applied to the copy and
 * queued. Flush drains the queue oldest first, and Reload rebuilds the copy from the rows, then
 * replays the queue over it. A queued rule can run several times, so its result must depend on its
 * argument alone.
 */
#include "engine/storage/prefs_store.h"

#include <limits>

#include "engine/log/log.h"
#include "engine/storage/database_impl.h"

namespace engine {

PrefsStore::PrefsStore(Database& db) : m_Db(db) { Reload(); }

void PrefsStore::Reload() {
    // Taken before the rows are read: a commit that lands in between leaves an older number here,
    // so the next Refresh reads again instead of missing it.
    m_DataVersion = m_Db.DataVersion();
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
            // The clamp touches the copy only: a row of 3000000000 reads as 2147483647 and stays
            // as it is on file.
            raw = raw < lo ? lo : hi;
        }
        loaded.emplace(std::move(key), static_cast<std::int32_t>(raw));
    }
    // Replaced only after the last row is read, so a read that throws leaves the old copy whole.
    m_Cache = std::move(loaded);
    // Writes still waiting for the file stay visible.
    for (const Write& w : m_Pending) {
        // Looked up before operator[], which would insert 0 and hide the write's own default.
        auto it = m_Cache.find(w.Key);
        m_Cache[w.Key] = w.Rule(it == m_Cache.end() ? w.Default : it->second);
    }
}

void PrefsStore::Refresh() {
    if (m_Db.DataVersion() != m_DataVersion) Reload();
}

std::int32_t PrefsStore::GetInt(std::string_view key, std::int32_t defaultValue) const {
    auto it = m_Cache.find(key);
    return it == m_Cache.end() ? defaultValue : it->second;
}

void PrefsStore::SetInt(std::string_view key, std::int32_t value) {
    Update(key, 0, [value](std::int32_t) { return value; });
}

bool PrefsStore::TryWrite(const Write& w) {
    std::int32_t written = 0;
    bool done = m_Db.TryWrite([&] {
        // The row is read inside the transaction, so the rule and the insert below work from the
        // same state of the file.
        std::int32_t current = w.Default;
        {
            Query q(m_Db.Internals(), "SELECT value FROM prefs WHERE key = ?1");
            q.Bind(1, w.Key);
            if (q.Step("reading saved progress")) current = static_cast<std::int32_t>(q.Int64(0));
        }
        written = w.Rule(current);
        Query q(m_Db.Internals(),
                "INSERT INTO prefs(key, value) VALUES(?1, ?2) ON CONFLICT(key) DO UPDATE SET value = excluded.value");
        q.Bind(1, w.Key).Bind(2, static_cast<std::int64_t>(written)).Step("writing saved progress");
    });
    if (done) m_Cache[w.Key] = written;
    return done;
}

std::int32_t PrefsStore::Update(std::string_view key, std::int32_t defaultValue,
                                std::function<std::int32_t(std::int32_t)> rule) {
    Write w{std::string(key), defaultValue, std::move(rule)};
    // Writes keep their order: behind a queued one, a new one queues too.
    if (m_Pending.empty() && TryWrite(w)) return m_Cache[w.Key];
    auto it = m_Cache.find(w.Key);
    // Built on the copy, so it can differ from what Flush writes: with 20 in the copy and 1000 on
    // file, adding 350 shows 370 now and writes 1350 later.
    const std::int32_t shown = w.Rule(it == m_Cache.end() ? defaultValue : it->second);
    m_Cache[w.Key] = shown;
    if (m_Pending.empty()) Log().warn("Saved progress is held by another writer; \"{}\" will be written when it is free", w.Key);
    m_Pending.push_back(std::move(w));
    return shown;
}

bool PrefsStore::Flush(int waitMs) {
    if (m_Pending.empty()) return true;
    const int frameWait = m_Db.BusyWait();
    if (waitMs >= 0) m_Db.SetBusyWait(waitMs);
    try {
        while (!m_Pending.empty() && TryWrite(m_Pending.front())) m_Pending.pop_front();
    } catch (...) {
        // The connection gets its earlier wait back on this path too; the write that threw stays
        // at the front of the queue.
        m_Db.SetBusyWait(frameWait);
        throw;
    }
    m_Db.SetBusyWait(frameWait);
    if (m_Pending.empty()) {
        Log().info("Saved progress: the queued writes are made");
        Reload();  // the rules ran on the current rows; show what was written
    }
    return m_Pending.empty();
}

bool PrefsStore::HasKey(std::string_view key) const { return m_Cache.find(key) != m_Cache.end(); }

bool PrefsStore::DeleteKey(std::string_view key) {
    {
        Query q(m_Db.Internals(), "DELETE FROM prefs WHERE key = ?1");
        q.Bind(1, key).Step("deleting a saved key");
    }
    // Counts the rows of the latest statement on this connection, so it must be read before
    // another one runs. The answer comes from the file, not the copy.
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
