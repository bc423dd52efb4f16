#pragma once
// Custom analytics events by name ("LevelComplete0", "LevelFailed3"), kept in the shared data
// file in the order they were logged, each committed before LogEvent returns (or, while another writer holds the
// file, queued and logged in order by Flush). The transport
// that sends them on reads them back with Events(afterSequence).

#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class Database;

struct AnalyticsEvent {
    std::int64_t Sequence = 0;   ///< grows by logging order, never reused
    std::string Name;
    std::int64_t WallTimeMs = 0; ///< wall clock when logged [ms since 1970-01-01 UTC]
    double Time = 0;             ///< the clock value the caller gave [s]
    bool operator==(const AnalyticsEvent&) const = default;
};

class AnalyticsLog {
public:
    /// db must outlive the log.
    explicit AnalyticsLog(Database& db);

    /// Records an event stamped with the wall clock now and the caller's time [s].
    void LogEvent(std::string_view name, double time);
    /// Records an event with an explicit wall-clock stamp [ms since 1970-01-01 UTC].
    void LogEvent(std::string_view name, double time, std::int64_t wallTimeMs);
    /// Events logged after the one with sequence afterSequence (all by default), oldest first.
    std::vector<AnalyticsEvent> Events(std::int64_t afterSequence = 0) const;
    /// Number of events of that name.
    int Count(std::string_view name) const;
    /// Number of events of any name.
    int TotalCount() const;
    /// Removes every event (sequence numbers keep growing).
    void Clear();
    /// Logs events that waited while another writer held the file, oldest first, waiting up to
    /// waitMs [ms] (the frame's short wait when negative). True when none is left.
    bool Flush(int waitMs = -1);
    std::size_t PendingEvents() const { return m_Pending.size(); }

private:
    struct Pending {
        std::string Name;
        double Time = 0;
        std::int64_t WallTimeMs = 0;
    };
    bool TryLog(const Pending& e);
    Database& m_Db;
    std::deque<Pending> m_Pending;
};

}  // namespace engine
