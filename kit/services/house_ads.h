#pragma once
// The house adverts the ad networks' stand-ins serve, drawn by the interface layer: a full-screen
// interstitial card with a large close button, and one banner strip per network at the top or the
// bottom of the screen. They live under one object kept across scene loads ("House Ads"), made on
// first use; headless, a timeline clicks the card's button by path ("House Ads/Interstitial/Card/Close")
// or label ("CLOSE AD").

#include <functional>
#include <string>

#include "engine/core/world.h"

namespace kit {

class HouseAds {
public:
    explicit HouseAds(engine::World& world) : m_World(world) {}

    /// Covers the screen with the card; false (and nothing shown) while another card is up.
    /// onClosed runs once, when the card closes by its button or by CloseAfterDelay.
    bool ShowInterstitial(const std::string& network, const std::string& unit, std::function<void()> onClosed);
    bool InterstitialShown() const { return m_Up; }
    /// Closes the card, if one is up, and runs its onClosed.
    void CloseInterstitial();
    /// Closes a card that has been up for delay unscaled seconds [s].
    void CloseAfterDelay(float delay);

    /// Shows a network's banner strip (one per network; a new one replaces its text and place).
    void ShowBanner(const std::string& network, const std::string& unit, bool top);
    void HideBanner(const std::string& network);
    bool BannerShown(const std::string& network) const;

private:
    engine::Object* Root();
    engine::Object* Interstitial();
    engine::World& m_World;
    engine::Handle<engine::Object> m_Root;
    std::function<void()> m_OnClosed;
    bool m_Up = false;
    double m_ShownAt = 0;
};

}  // namespace kit
