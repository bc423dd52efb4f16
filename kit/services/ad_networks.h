#pragma once
// The two ad networks of the platform, one pair per world: a world system that runs the stand-in
// SDKs' delayed answers on the unscaled clock (so a frozen game still gets its adverts), closes a
// shown interstitial after its close delay, and owns the house adverts they draw.

#include <cstdint>
#include <functional>
#include <vector>

#include "engine/core/world.h"
#include "kit/services/ad_network_settings.h"
#include "kit/services/admob_sdk.h"
#include "kit/services/house_ads.h"
#include "kit/services/zantra_sdk.h"

namespace kit {

class AdNetworks final : public engine::WorldSystem {
public:
    explicit AdNetworks(engine::World& world, AdNetworkSettings settings = {})
        : m_World(world), m_Settings(settings), m_Ads(world), m_Admob(*this), m_Zantra(*this) {}

    /// The world's networks, or nullptr when the world has none.
    static AdNetworks* Of(engine::World& world) { return world.GetSystem<AdNetworks>(); }

    engine::SystemOrder Order() const override { return {engine::FramePhase::Update, {}}; }
    void Run(engine::World& world, float dt) override;

    AdmobSdk& Admob() { return m_Admob; }
    ZantraSdk& Zantra() { return m_Zantra; }
    HouseAds& Ads() { return m_Ads; }
    /// Read at each answer, so a test may change them between calls.
    AdNetworkSettings& Settings() { return m_Settings; }

    /// Runs fn on the main thread once `seconds` of unscaled time have passed, at the earliest in
    /// the next run of this system [s].
    void After(float seconds, std::function<void()> fn);

private:
    struct Timer {
        double due;
        std::uint64_t order;
        std::function<void()> fn;
    };
    engine::World& m_World;
    AdNetworkSettings m_Settings;
    HouseAds m_Ads;
    AdmobSdk m_Admob;
    ZantraSdk m_Zantra;
    std::vector<Timer> m_Timers;
    std::uint64_t m_NextOrder = 0;
};

}  // namespace kit
