/*
 * Queues delayed answers against the unscaled clock and delivers them: After stamps each callback
 * with a due time, and Run fires those that have come due before letting the house adverts close
 * an interstitial that has been up long enough.
 */
#include "kit/services/ad_networks.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "engine/core/load_error.h"

namespace kit {

AdNetworkSettings AdNetworkSettings::Load(const std::string& file) {
    AdNetworkSettings settings;
    engine::ReadSettings(engine::LoadJsonFile(file), settings, file);
    return settings;
}

void AdNetworks::After(float seconds, std::function<void()> fn) {
    m_Timers.push_back({m_World.Time().unscaledTime + std::max(0.0f, seconds), m_NextOrder++, std::move(fn)});
}

void AdNetworks::Run(engine::World& world, float) {
    const double now = world.Time().unscaledTime;
    // Only the answers due now; those they ask for wait for a later run.
    std::vector<Timer> due;
    for (auto it = m_Timers.begin(); it != m_Timers.end();) {
        if (it->due <= now + 1e-9) {
            due.push_back(std::move(*it));
            it = m_Timers.erase(it);
        } else {
            ++it;
        }
    }
    // Equal due times fall back on the order of queuing, because std::sort may otherwise swap
    // them.
    std::sort(due.begin(), due.end(), [](const Timer& a, const Timer& b) {
        return a.due != b.due ? a.due < b.due : a.order < b.order;
    });
    for (Timer& t : due)
        if (t.fn) t.fn();
    m_Ads.CloseAfterDelay(m_Settings.CloseDelay);
}

}  // namespace kit
