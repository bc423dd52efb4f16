/*
 * Gives a benchmark its own data folder and ticks a City session through its opening, so the
 * caller receives a level that is already running.
 */
#include "bench/game/started_level.h"

#include <unistd.h>

#include <stdexcept>

#include "engine/core/world.h"

namespace fs = std::filesystem;

namespace bench {

fs::path FreshDataDir(const std::string& bench, const std::string& tag) {
    fs::path dir = fs::temp_directory_path() / (bench + "_" + std::to_string(::getpid()) + (tag.empty() ? "" : "_" + tag));
    // Clears whatever an earlier call with the same bench, tag and process id left, so a second
    // call with those names empties the first one's folder.
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir;
}

std::unique_ptr<tether::Session> StartCityLevel(const fs::path& dataDir, unsigned seed, float frame, bool oneStepPerFrame) {
    tether::SessionSettings settings;
    settings.contentDir = fs::path(TETHER_SOURCE_DIR) / "content";
    settings.dataDir = dataDir;
    settings.seed = seed;
    settings.scene = "City";
    auto session = std::make_unique<tether::Session>(settings);
    if (oneStepPerFrame) session->World().Time().fixedDeltaTime = frame;
    auto shown = [&session](const char* path) {
        engine::Object* o = session->World().FindIncludingInactive(path);
        return o && o->ActiveInHierarchy();
    };
    // The mission statement shows at 1.5 s and stops time until START is clicked.
    while (!shown("UI/Mission") && session->Elapsed() < 5.0) session->Tick(frame);
    // The loop above also ends once 5 s of session time have passed, so this check tells a shown
    // statement from a timeout.
    if (!shown("UI/Mission")) throw std::runtime_error("the mission statement never showed");
    if (!session->ClickHandler("UI/Mission/Card/Start", "")) throw std::runtime_error("START could not be clicked");
    return session;
}

}  // namespace bench
