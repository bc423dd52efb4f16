#include "game/level/saved_progress.h"

#include <memory>
#include <optional>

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
    try {
        m_Prefs->SetInt(key, value);
    } catch (const engine::StorageError& e) {
        // Play goes on with the value in memory; the success panel must still open.
        engine::Log().error("saved progress: {} = {} was not written: {}", key, value, e.what());
    }
}

std::int32_t SavedProgress::Update(const std::string& key, std::int32_t defaultValue,
                                   const std::function<std::int32_t(std::int32_t)>& rule) {
    if (!m_Prefs) {
        engine::Log().error("saved progress is not available; {} was not changed", key);
        return rule(defaultValue);
    }
    try {
        return m_Prefs->Update(key, defaultValue, rule);
    } catch (const engine::StorageError& e) {
        engine::Log().error("saved progress: {} was not written: {}", key, e.what());
        return m_Prefs->GetInt(key, defaultValue);
    }
}

// Each rule is one transaction on the current row, so a value another process wrote meanwhile
// (the prefs command line) is built on, not overwritten.
std::int32_t SavedProgress::AddLevelReward() {
    std::int32_t reward = Wrap(static_cast<std::int64_t>(CurrentLevel()) * kCoinsPerLevel + kCoinsPerLevel);
    Update("TotalCoins", 0, [reward](std::int32_t coins) { return Wrap(static_cast<std::int64_t>(coins) + reward); });
    return reward;
}

void SavedProgress::CountSuccess() {
    Update("LevelOpen", 1, [](std::int32_t count) { return Wrap(static_cast<std::int64_t>(count) + 1); });
}

void SavedProgress::UnlockAfterCompletion(std::int32_t sceneLevel) {
    Update("Unlocked", 0, [sceneLevel](std::int32_t unlocked) {
        return sceneLevel >= unlocked ? Wrap(static_cast<std::int64_t>(unlocked) + 1) : unlocked;
    });
}

void SavedProgress::UnlockOnSuccessPanel() {
    const std::int32_t current = CurrentLevel();
    Update("Unlocked", 0, [current](std::int32_t unlocked) {
        return unlocked < current ? Wrap(static_cast<std::int64_t>(unlocked) + 1) : unlocked;
    });
}

void SavedProgress::AdvanceLevel(std::int32_t missionCount) {
    // The final value is worked out first and written once: no stop between two writes can leave
    // "CurrentLevel" outside the missions. A random pick is drawn once, when first needed, so the
    // rule gives the same answer however often the store runs it.
    auto pick = std::make_shared<std::optional<std::int32_t>>();
    engine::World* world = &m_World;
    Update("CurrentLevel", 0, [missionCount, pick, world](std::int32_t level) {
        std::int32_t next = Wrap(static_cast<std::int64_t>(level) + 1);
        if (next < 0) next = 0;
        if (next >= missionCount) {
            if (!*pick) *pick = missionCount > 0 ? world->Random().Range(0, missionCount) : 0;
            next = **pick;
        }
        return next;
    });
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
    if (!m_Analytics) return;
    try {
        m_Analytics->LogEvent(name, m_World.Time().unscaledTime);
    } catch (const engine::StorageError& e) {
        engine::Log().error("analytics event {} was not kept: {}", name, e.what());
    }
}

}  // namespace game
