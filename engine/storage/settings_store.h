#pragma once
// The player's settings (volumes, graphics quality, on-screen controls): numbers under text keys
// in a table of their own in the shared data file, apart from the saved progress. Reads come from
// an in-memory copy loaded at construction; every write is committed before the call returns.

#include <map>
#include <string>
#include <string_view>

namespace engine {

class Database;

class SettingsStore {
public:
    /// Makes the table when the file has none yet and loads it; db must outlive the store.
    explicit SettingsStore(Database& db);
    /// The value under key, or defaultValue when it was never written.
    double Get(std::string_view key, double defaultValue) const;
    /// Writes value under key. Throws StorageError when the write fails.
    void Set(std::string_view key, double value);
    /// Every entry, in byte order of keys.
    const std::map<std::string, double, std::less<>>& Entries() const { return m_Cache; }

private:
    Database& m_Db;
    std::map<std::string, double, std::less<>> m_Cache;
};

}  // namespace engine
