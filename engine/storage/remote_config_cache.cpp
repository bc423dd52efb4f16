#include "engine/storage/remote_config_cache.h"

#include "engine/storage/database_impl.h"

namespace engine {

RemoteConfigCache::RemoteConfigCache(Database& db) : m_Db(db) {}

std::optional<CachedConfig> RemoteConfigCache::Load() const {
    Query q(m_Db.Internals(), "SELECT body, fetched_ms FROM remote_config WHERE id = 1");
    if (!q.Step("reading the cached remote configuration")) return std::nullopt;
    return CachedConfig{q.Text(0), q.Int64(1)};
}

void RemoteConfigCache::Store(std::string_view body, std::int64_t fetchedMs) {
    // One row, replaced in one statement: a kill mid-write leaves the old document or the new one.
    Query q(m_Db.Internals(), "INSERT OR REPLACE INTO remote_config(id, body, fetched_ms) VALUES(1, ?1, ?2)");
    q.Bind(1, body).Bind(2, fetchedMs).Step("caching the remote configuration");
}

}  // namespace engine
