#pragma once
// The one connection to the game's data file, shared by the saved-progress store and the
// analytics log. Every write commits on its own before the call returns (WAL journal with
// full sync), so a kill at any moment loses nothing that a caller was told is written.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

namespace engine {

/// A storage failure: cannot create or write the data directory, cannot open, read or write
/// the data file. The message names the path and the reason.
class StorageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

/// The file is held by another writer (another process) longer than the busy wait; the write
/// can be made later.
class StorageBusy : public StorageError {
public:
    using StorageError::StorageError;
};

/// What happened to a damaged data file found at open.
struct DamagedFileReport {
    std::filesystem::path OriginalPath;
    std::filesystem::path MovedTo;  ///< `<name>.damaged-<UTC timestamp>`
    std::string Reason;             ///< why it was judged damaged (SQLite's own words)
};

class Database {
public:
    /// Default file name inside the data directory.
    static constexpr const char* kDefaultFileName = "tether.db";

    /// Opens (or creates) `<dataDir>/<fileName>`, creating dataDir if missing. A damaged file is
    /// moved aside, logged in one line and replaced by a fresh store (see DamagedFile()).
    /// Throws StorageError when the directory cannot be created or written, or the file cannot
    /// be opened for writing.
    explicit Database(const std::filesystem::path& dataDir, const std::string& fileName = kDefaultFileName);
    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    /// Full path of the data file.
    const std::filesystem::path& FilePath() const;
    /// Set when the file found at open was damaged and moved aside.
    const std::optional<DamagedFileReport>& DamagedFile() const;

    /// How long a statement waits for another writer before it gives up [ms]. Short by default
    /// (kFrameBusyWaitMs), so a store held by another process never stalls a frame for long.
    void SetBusyWait(int milliseconds);
    int BusyWait() const;
    static constexpr int kFrameBusyWaitMs = 10;

    /// Runs body inside one write transaction (BEGIN IMMEDIATE ... COMMIT), so what it reads is
    /// the current row, whoever wrote it. False, with nothing changed, when another writer holds
    /// the file; other faults throw StorageError.
    bool TryWrite(const std::function<void()>& body);
    /// Changes when another connection commits (SQLite's data_version).
    std::int64_t DataVersion();

    struct Impl;
    /// For the stores built on this connection (their .cpp files only).
    Impl& Internals() { return *m_Impl; }

private:
    std::unique_ptr<Impl> m_Impl;
};

}  // namespace engine
