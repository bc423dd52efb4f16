#pragma once
// One run of the game: the world with its systems and content, the input layer, saved progress,
// and the report. The executable and the end-to-end tests both drive a Session.

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "engine/content/content_loader.h"
#include "engine/core/report.h"
#include "engine/core/world.h"
#include "engine/input/input_module.h"
#include "engine/storage/storage_system.h"

namespace tether {

struct SessionSettings {
    std::filesystem::path contentDir;
    std::filesystem::path dataDir;
    std::optional<unsigned long long> seed;
    std::optional<std::string> scene;      // build index or name; default 0
    std::optional<std::string> inputFile;  // scripted timeline
    std::optional<std::string> remoteConfig;  // the remote configuration service; else $TETHER_REMOTE_CONFIG, then content
    bool headless = true;
};

class Session {
public:
    /// Builds the world and loads the first scene; throws ContentError, StorageError or
    /// InputError (the caller reports them and exits 2).
    explicit Session(const SessionSettings& settings);
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    engine::World& World() { return *m_World; }
    engine::ContentLoader& Content() { return m_Content; }
    engine::InputModule& Input() { return *m_Input; }
    engine::StorageSystem& Storage() { return *m_Storage; }
    unsigned long long Seed() const { return m_Seed; }

    /// One frame of dt real seconds: input first, then the world's frame.
    void Tick(float dt);
    /// Plays the timeline again from its start (a soak loops the demo).
    void RestartTimeline();
    /// The game asked to quit, or the timeline's quit event fired.
    bool QuitRequested() const;
    /// Seconds of unscaled time since the session started.
    double Elapsed() const { return m_World->Time().unscaledTime; }
    long long Frames() const { return static_cast<long long>(m_World->Time().frameCount); }

    /// The run report (scene, time scale, panels, saved progress, population, hero, wanted level...).
    engine::Json Report();
    /// One line for the terminal.
    std::string Summary();

    /// Interface clicks from the timeline: by path, or by label when path is empty.
    std::function<bool(const std::string& path, const std::string& label)> ClickHandler;
    /// Camera turns from the timeline [deg].
    std::function<void(std::optional<float> yaw, std::optional<float> pitch, bool relative)> CameraHandler;

private:
    void InstallTimeline(const std::string& file);
    double m_TimelineStart = 0;  // unscaled time at which the timeline (re)started [s]

    std::unique_ptr<engine::World> m_World;
    engine::ContentLoader m_Content;
    engine::StorageSystem* m_Storage = nullptr;
    engine::InputModule* m_Input = nullptr;
    engine::ReportSystem* m_Report = nullptr;
    unsigned long long m_Seed = 0;
};

/// Makes every engine component type known to content.
void RegisterEngineComponents();

/// Default folders: --content, $TETHER_CONTENT, content/ beside or above the executable, the source tree.
std::filesystem::path FindContentDir(const std::optional<std::string>& option, const char* argv0);
/// Default data folder: --data-dir, $TETHER_DATA_DIR, $XDG_DATA_HOME/tether, ~/.local/share/tether.
std::filesystem::path FindDataDir(const std::optional<std::string>& option);

}  // namespace tether
