/*
 * Turns each enabling of the component into one ShowInterAd call, or just a log line when the
 * world has no advert manager.
 */
#include "game/ads/ads_caller.h"

#include "engine/log/log.h"
#include "game/ads/ads_manager.h"

namespace game {

void AdsCaller::OnEnable() {
    if (AdsManager* manager = AdsManager::Instance(GetWorld())) {
        engine::Log().info("brannik calling ads");
        manager->ShowInterAd();
    } else {
        engine::Log().info("brannik No Ads manager found");
    }
}

}  // namespace game
