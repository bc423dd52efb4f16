#pragma once
// Saved progress: integers under text keys, kept across runs in the shared data file.
// Keys are case-sensitive and may hold any text. Reads come from an in-memory copy loaded at
// construction; every write goes to the file and is committed before the call returns.
// Another process writing the same file (the prefs command line) is seen after Reload().

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace engine {

class Database;

struct PrefsEntry {
    std::string Key;
    std::int32_t Value = 0;
    bool operator==(const PrefsEntry&) const = default;
};

class PrefsStore {
public:
    /// Loads every entry of the file; db must outlive the store.
    explicit PrefsStore(Database& db);

    /// The value under key, or defaultValue when the key was never written (or was deleted).
    std::int32_t GetInt(std::string_view key, std::int32_t defaultValue = 0) const;
    /// Writes value under key, committed before return. Throws StorageError when the write fails.
    void SetInt(std::string_view key, std::int32_t value);
    /// True when key has been written (and not deleted since).
    bool HasKey(std::string_view key) const;
    /// Removes key; true when it existed.
    bool DeleteKey(std::string_view key);
    /// Removes every key.
    void DeleteAll();
    /// Every key, in byte order.
    std::vector<std::string> Keys() const;
    /// Every entry, in byte order of keys.
    std::vector<PrefsEntry> Entries() const;
    /// Re-reads the file, dropping the in-memory copy.
    void Reload();

private:
    Database& m_Db;
    std::map<std::string, std::int32_t, std::less<>> m_Cache;
};

}  // namespace engine
