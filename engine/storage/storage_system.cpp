/*
 * Builds the stores on one shared Database and keeps their queues moving. Run refreshes the saved
 * progress and retries waiting writes at intervals; the destructor makes one last, longer attempt.
 */
#include "engine/storage/storage_system.h"

#include "engine/log/log.h"

namespace engine {

StorageSystem::StorageSystem(const std::filesystem::path& dataDir) : m_Db(dataDir), m_Prefs(m_Db), m_Analytics(m_Db), m_RemoteConfig(m_Db), m_Settings(m_Db) {}

StorageSystem::~StorageSystem() {
    // An exception leaving a destructor would end the program, so failures are only logged.
    try {
        if (!Flush(kFinalWaitMs))
            Log().error("Saved progress: {} writes and {} analytics events could not be made: the data file {} stayed busy",
                        m_Prefs.PendingWrites(), m_Analytics.PendingEvents(), m_Db.FilePath().string());
    } catch (const std::exception& e) {
        Log().error("Saved progress: the last writes failed: {}", e.what());
    }
}

void StorageSystem::Run(World& world, float) {
    // A fault of the file must not stop play: the values stay in memory and the log says why.
    try {
        m_Prefs.Refresh();
        const double now = world.Time().unscaledTime;
        if ((m_Prefs.PendingWrites() || m_Analytics.PendingEvents()) && now >= m_NextRetry) {
            // Set before the flush, so a flush that throws also waits out the interval.
            m_NextRetry = now + kRetryInterval;
            Flush(-1);
        }
    } catch (const StorageError& e) {
        Log().error("{}", e.what());
    }
}

bool StorageSystem::Flush(int waitMs) {
    // Both flushes run before the results are joined; a direct && would skip analytics whenever
    // prefs stayed queued.
    const bool prefs = m_Prefs.Flush(waitMs);
    const bool analytics = m_Analytics.Flush(waitMs);
    return prefs && analytics;
}

}  // namespace engine
