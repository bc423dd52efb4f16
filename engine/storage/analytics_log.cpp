/*
 * Stores named events in the analytics table and reads them back in sequence order. LogEvent
 * inserts through TryLog; when another writer holds the file, the event goes to m_Pending, an
 * in-memory queue that Flush drains from the front. Queries see only rows already in the table, so
 * queued events appear in Events and the counts after a successful Flush.
 */
#include "engine/storage/analytics_log.h"

#include <chrono>

#include "engine/log/log.h"
#include "engine/storage/database_impl.h"

namespace engine {

AnalyticsLog::AnalyticsLog(Database& db) : m_Db(db) {}

void AnalyticsLog::LogEvent(std::string_view name, double time) {
    auto now = std::chrono::system_clock::now().time_since_epoch();
    LogEvent(name, time, std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
}

void AnalyticsLog::LogEvent(std::string_view name, double time, std::int64_t wallTimeMs) {
    Pending e{std::string(name), time, wallTimeMs};
    // While older events wait, a new one must join the queue even if the file is free again, or it
    // would get a lower seq than they do.
    if (m_Pending.empty() && TryLog(e)) return;
    m_Pending.push_back(std::move(e));
}

// False means only that the file was busy; other faults throw, and LogEvent then does not queue
// the event.
bool AnalyticsLog::TryLog(const Pending& e) {
    const bool done = m_Db.TryWrite([&] {
        Query q(m_Db.Internals(), "INSERT INTO analytics(name, wall_ms, time) VALUES(?1, ?2, ?3)");
        q.Bind(1, e.Name).Bind(2, e.WallTimeMs).Bind(3, e.Time).Step("logging an analytics event");
    });
    if (done) Log().debug("Analytics event {} at {:.3f} s", e.Name, e.Time);
    return done;
}

bool AnalyticsLog::Flush(int waitMs) {
    if (m_Pending.empty()) return true;
    const int frameWait = m_Db.BusyWait();
    // The wait applies to each attempt, not the whole flush, and the first busy attempt ends the
    // loop.
    if (waitMs >= 0) m_Db.SetBusyWait(waitMs);
    // An event is popped only after its commit, so a busy file or a throw leaves it at the front.
    try {
        while (!m_Pending.empty() && TryLog(m_Pending.front())) m_Pending.pop_front();
    } catch (...) {
        m_Db.SetBusyWait(frameWait);
        throw;
    }
    // The busy wait belongs to the shared connection, so other stores would inherit a long wait
    // left in place.
    m_Db.SetBusyWait(frameWait);
    return m_Pending.empty();
}

std::vector<AnalyticsEvent> AnalyticsLog::Events(std::int64_t afterSequence) const {
    std::vector<AnalyticsEvent> events;
    Query q(m_Db.Internals(), "SELECT seq, name, wall_ms, time FROM analytics WHERE seq > ?1 ORDER BY seq");
    q.Bind(1, afterSequence);
    while (q.Step("reading analytics events")) events.push_back({q.Int64(0), q.Text(1), q.Int64(2), q.Double(3)});
    return events;
}

int AnalyticsLog::Count(std::string_view name) const {
    Query q(m_Db.Internals(), "SELECT COUNT(*) FROM analytics WHERE name = ?1");
    q.Bind(1, name).Step("counting analytics events");
    return static_cast<int>(q.Int64(0));
}

int AnalyticsLog::TotalCount() const {
    Query q(m_Db.Internals(), "SELECT COUNT(*) FROM analytics");
    q.Step("counting analytics events");
    return static_cast<int>(q.Int64(0));
}

void AnalyticsLog::Clear() {
    Query q(m_Db.Internals(), "DELETE FROM analytics");
    q.Step("clearing analytics events");
}

}  // namespace engine
