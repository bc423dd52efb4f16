#pragma once
// The last fresh document of the remote configuration service, kept in the shared data file in a
// table of its own (never beside saved progress), so a run that cannot reach the service can
// still tell that values of an earlier run exist.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace engine {

class Database;

struct CachedConfig {
    std::string Body;             ///< the document as the service sent it, checked before it was kept
    std::int64_t FetchedMs = 0;   ///< wall clock of the fetch [ms since 1970-01-01 UTC]
    bool operator==(const CachedConfig&) const = default;
};

class RemoteConfigCache {
public:
    /// db must outlive the cache.
    explicit RemoteConfigCache(Database& db);

    /// The kept document, or nothing when no fetch ever succeeded.
    std::optional<CachedConfig> Load() const;
    /// Replaces the kept document in one commit. Throws StorageError when the write fails.
    void Store(std::string_view body, std::int64_t fetchedMs);

private:
    Database& m_Db;
};

}  // namespace engine
