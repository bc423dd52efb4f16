#pragma once
// Everything the game remembers between runs: integers under fixed keys, and the rules that
// change them. The one place that knows the keys "CurrentLevel", "Unlocked", "TotalCoins",
// "LevelOpen" and "OwnedGun<n>".

#include <cstdint>
#include <functional>
#include <string>

namespace engine {
class World;
class PrefsStore;
class AnalyticsLog;
}  // namespace engine

namespace game {

class SavedProgress {
public:
    /// Reward per level: (level index + 1) x 350 coins.
    static constexpr std::int32_t kCoinsPerLevel = 350;

    explicit SavedProgress(engine::World& world);

    std::int32_t CurrentLevel() const { return Get("CurrentLevel", 0); }
    std::int32_t Unlocked() const { return Get("Unlocked", 0); }
    std::int32_t TotalCoins() const { return Get("TotalCoins", 0); }
    std::int32_t LevelOpen() const { return Get("LevelOpen", 1); }
    void SetCurrentLevel(std::int32_t level) { Set("CurrentLevel", level); }

    /// Adds the reward of the current level to the balance; returns the reward.
    std::int32_t AddLevelReward();
    /// One more success ("LevelOpen", from its default 1).
    void CountSuccess();
    /// When the last objective of a level is done: a scene whose level is at or past the
    /// unlocked one opens one more.
    void UnlockAfterCompletion(std::int32_t sceneLevel);
    /// When the success panel opens: a current level past the unlocked one opens one more.
    void UnlockOnSuccessPanel();
    /// The next level: one up, never negative, and a random mission past the last one.
    void AdvanceLevel(std::int32_t missionCount);

    /// "OwnedGun" followed by n.
    static std::string GunKey(int n) { return "OwnedGun" + std::to_string(n); }
    std::int32_t OwnedGun(int n) const { return Get(GunKey(n), 0); }
    void SetOwnedGun(int n) { Set(GunKey(n), 1); }
    /// Owned as the shop counts it: the key holds exactly 1.
    bool GunBought(int n) const { return OwnedGun(n) == 1; }
    /// Gun purchase: with a balance strictly above price, pays it and owns gun n (a balance equal
    /// to the price is refused, so it never reaches 0 this way). A gun already owned is not paid
    /// for again. True when bought.
    bool BuyGun(int n, std::int32_t price);
    /// Guns owned from the start: a gun granted in the editor, or one whose key holds 1, is
    /// written owned. True when it is owned.
    bool KeepOwnedGun(int n, bool unlocked);

    /// A custom analytics event by name.
    void SendEvent(const std::string& name);

    std::int32_t Get(const std::string& key, std::int32_t defaultValue) const;
    /// Writes a value; a store that cannot be written is logged and play goes on.
    void Set(const std::string& key, std::int32_t value);
    /// Writes rule(stored value) in one transaction on the current row; returns the new value.
    std::int32_t Update(const std::string& key, std::int32_t defaultValue,
                        const std::function<std::int32_t(std::int32_t)>& rule);

private:
    engine::World& m_World;
    engine::PrefsStore* m_Prefs = nullptr;
    engine::AnalyticsLog* m_Analytics = nullptr;
};

}  // namespace game
