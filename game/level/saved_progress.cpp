#include "game/level/saved_progress.h"

#include "engine/core/world.h"
#include "engine/log/log.h"
#include "engine/storage/storage_system.h"

namespace game {

namespace {
// Sums as the 32-bit integers they are stored as (wrapping, without undefined behaviour).
std::int32_t Wrap(std::int64_t v) { return static_cast<std::int32_t>(static_cast<std::uint32_t>(v)); }
}  // namespace

SavedProgress::SavedProgress(engine::World& world) : m_World(world) {
    if (auto* storage = world.GetSystem<engine::StorageSystem>()) {
        m_Prefs = &storage->Prefs();
        m_Analytics = &storage->Analytics();
    }
}

std::int32_t SavedProgress::Get(const std::string& key, std::int32_t defaultValue) const {
    return m_Prefs ? m_Prefs->GetInt(key, defaultValue) : defaultValue;
}

void SavedProgress::Set(const std::string& key, std::int32_t value) {
    if (!m_Prefs) {
        engine::Log().error("saved progress is not available; {} = {} was not kept", key, value);
        return;
    }
    m_Prefs->SetInt(key, value);
}

std::int32_t SavedProgress::AddLevelReward() {
    std::int32_t reward = Wrap(static_cast<std::int64_t>(CurrentLevel()) * kCoinsPerLevel + kCoinsPerLevel);
    Set("TotalCoins", Wrap(static_cast<std::int64_t>(TotalCoins()) + reward));
    return reward;
}

void SavedProgress::CountSuccess() { Set("LevelOpen", Wrap(static_cast<std::int64_t>(LevelOpen()) + 1)); }

void SavedProgress::UnlockAfterCompletion(std::int32_t sceneLevel) {
    std::int32_t unlocked = Unlocked();
    if (sceneLevel >= unlocked) Set("Unlocked", Wrap(static_cast<std::int64_t>(unlocked) + 1));
}

void SavedProgress::UnlockOnSuccessPanel() {
    std::int32_t unlocked = Unlocked();
    if (unlocked < CurrentLevel()) Set("Unlocked", Wrap(static_cast<std::int64_t>(unlocked) + 1));
}

void SavedProgress::AdvanceLevel(std::int32_t missionCount) {
    Set("CurrentLevel", Wrap(static_cast<std::int64_t>(CurrentLevel()) + 1));
    if (CurrentLevel() < 0) Set("CurrentLevel", 0);
    if (CurrentLevel() >= missionCount) Set("CurrentLevel", m_World.Random().Range(0, missionCount));
}

bool SavedProgress::BuyGun(int n, std::int32_t price) {
    if (GunBought(n)) return false;
    const std::int32_t balance = TotalCoins();
    if (balance <= price) return false;
    Set("TotalCoins", Wrap(static_cast<std::int64_t>(balance) - price));
    SetOwnedGun(n);
    return true;
}

bool SavedProgress::KeepOwnedGun(int n, bool unlocked) {
    if (!unlocked && !GunBought(n)) return false;
    SetOwnedGun(n);
    return true;
}

void SavedProgress::SendEvent(const std::string& name) {
    if (m_Analytics) m_Analytics->LogEvent(name, m_World.Time().unscaledTime);
}

}  // namespace game
