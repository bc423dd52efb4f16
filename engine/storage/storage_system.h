#pragma once
// Saved progress, analytics and the cached remote configuration as a world system, so components reach them through the world.

#include <filesystem>

#include "engine/core/world.h"
#include "engine/storage/analytics_log.h"
#include "engine/storage/database.h"
#include "engine/storage/prefs_store.h"
#include "engine/storage/remote_config_cache.h"
#include "engine/storage/settings_store.h"

namespace engine {

class StorageSystem final : public WorldSystem {
public:
    /// Opens (or creates) the data file in dataDir; throws StorageError when it cannot.
    explicit StorageSystem(const std::filesystem::path& dataDir)
        : m_Db(dataDir), m_Prefs(m_Db), m_Analytics(m_Db), m_RemoteConfig(m_Db), m_Settings(m_Db) {}
    PrefsStore& Prefs() { return m_Prefs; }
    AnalyticsLog& Analytics() { return m_Analytics; }
    RemoteConfigCache& RemoteConfig() { return m_RemoteConfig; }
    /// The player's settings, in their own table (never in the saved progress).
    SettingsStore& Settings() { return m_Settings; }
    Database& Data() { return m_Db; }

private:
    Database m_Db;
    PrefsStore m_Prefs;
    AnalyticsLog m_Analytics;
    RemoteConfigCache m_RemoteConfig;
    SettingsStore m_Settings;
};

}  // namespace engine
