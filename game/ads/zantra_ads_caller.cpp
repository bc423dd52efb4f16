/*
 * Finds the wrapper through the world's advert manager; without either one, enabling does nothing.
 */
#include "game/ads/zantra_ads_caller.h"

#include "game/ads/ads_manager.h"
#include "game/ads/zantra_ads.h"

namespace game {

void ZantraAdsCaller::OnEnable() {
    if (AdsManager* manager = AdsManager::Instance(GetWorld()))
        if (ZantraAds* second = manager->ZantraAds.Get()) second->ShowNonRewardedAd();
}

}  // namespace game
