#pragma once
// Saved progress, analytics, the player's settings and the cached remote configuration as a world
// system, so components reach them through the world. Once a frame it picks up what another process
// wrote to saved progress, and it retries writes that waited for another writer; at the end it
// makes them, waiting longer.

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
    /// How long the last writes wait for another writer when the world goes [ms].
    static constexpr int kFinalWaitMs = 30000;
    /// How often queued writes are tried again [s of unscaled time].
    static constexpr double kRetryInterval = 0.25;

    /// Opens (or creates) the data file in dataDir; throws StorageError when it cannot.
    explicit StorageSystem(const std::filesystem::path& dataDir);
    ~StorageSystem() override;
    PrefsStore& Prefs() { return m_Prefs; }
    AnalyticsLog& Analytics() { return m_Analytics; }
    RemoteConfigCache& RemoteConfig() { return m_RemoteConfig; }
    /// The player's settings, in their own table (never in the saved progress).
    SettingsStore& Settings() { return m_Settings; }
    Database& Data() { return m_Db; }

    SystemOrder Order() const override { return {FramePhase::FrameBegin, {}}; }
    void Run(World& world, float dt) override;
    /// Makes every queued write, waiting up to waitMs [ms]; true when none is left.
    bool Flush(int waitMs);

private:
    Database m_Db;
    PrefsStore m_Prefs;
    AnalyticsLog m_Analytics;
    RemoteConfigCache m_RemoteConfig;
    SettingsStore m_Settings;
    double m_NextRetry = 0;
};

}  // namespace engine
