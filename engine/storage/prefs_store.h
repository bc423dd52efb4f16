#pragma once
// Saved progress: integers under text keys, kept across runs in the shared data file.
// Keys are case-sensitive and may hold any text. Reads come from an in-memory copy loaded at
// construction and refreshed by Refresh() when another process has written the file (the
// storage system calls it every frame). A write is a transaction that reads the current row and
// computes the new value from it (Update), so a value written by another process (the prefs
// command line) is never overwritten by a stale copy. When another writer holds the file past the
// short busy wait, the write is queued, shown at once in the copy, and made by Flush() later, in
// order: nothing is lost and nothing waits for seconds.

#include <cstdint>
#include <deque>
#include <functional>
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
    /// Writes value under key: committed before return, or queued while another writer holds
    /// the file. Throws StorageError when the write fails for another reason.
    void SetInt(std::string_view key, std::int32_t value);
    /// Writes rule(current) under key, current being the stored value (defaultValue when absent)
    /// read in the same transaction; queued like SetInt. Returns the value as it now reads.
    std::int32_t Update(std::string_view key, std::int32_t defaultValue,
                        std::function<std::int32_t(std::int32_t)> rule);
    /// Makes queued writes, oldest first, waiting up to waitMs for another writer [ms] (the
    /// frame's short wait when negative). True when none is left.
    bool Flush(int waitMs = -1);
    /// Writes waiting for the file.
    std::size_t PendingWrites() const { return m_Pending.size(); }
    /// Re-reads the file when another connection has changed it since the last read.
    void Refresh();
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
    struct Write {
        std::string Key;
        std::int32_t Default = 0;
        std::function<std::int32_t(std::int32_t)> Rule;
    };
    bool TryWrite(const Write& w);

    Database& m_Db;
    std::map<std::string, std::int32_t, std::less<>> m_Cache;
    std::deque<Write> m_Pending;
    std::int64_t m_DataVersion = 0;
};

}  // namespace engine
