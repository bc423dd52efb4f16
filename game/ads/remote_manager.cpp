/*
 * Fetches the remote settings when the component starts, copies the advert ones into AdsData if
 * they were loaded this session, and then starts the advert manager whatever the origin was. The
 * order matters, because AdsManager::Start_ reads AdsData to choose the networks and the loading
 * delay.
 */
#include "game/ads/remote_manager.h"

#include "engine/log/log.h"
#include "game/ads/ads_data.h"
#include "game/ads/ads_manager.h"

namespace game {

void RemoteManager::Start() { FetchRemoteConfiguration(); }

void RemoteManager::OnDestroy() {
    // Zero means that no handler was ever added, so there is nothing to take back from the client.
    if (m_Handler == 0) return;
    if (auto* client = GetWorld().GetSystem<kit::RemoteConfigClient>()) client->RemoveFetchCompleted(m_Handler);
}

void RemoteManager::FetchRemoteConfiguration() {
    if (!GetObject()->ActiveInHierarchy()) return;
    auto* client = GetWorld().GetSystem<kit::RemoteConfigClient>();
    if (!client) {
        // Adverts must never hold up the game: without a client it goes on as with no service.
        engine::Log().error("RemoteManager: this world has no remote configuration client");
        ApplyRemoteSettings(kit::ConfigResponse{});
        return;
    }
    engine::Handle<RemoteManager> self(this);
    // Added before the fetch is asked for, so that its completion cannot be missed. The handle
    // makes the call harmless if this component has been destroyed by then.
    m_Handler = client->AddFetchCompleted([self](const kit::ConfigResponse& response) {
        if (RemoteManager* m = self.Get()) m->ApplyRemoteSettings(response);
    });
    // The game tells the service nothing about the player or the app.
    const kit::ConfigAttributes userAttributes, appAttributes;
    client->FetchConfigs(userAttributes, appAttributes);
}

// Only origin 2 writes to AdsData; with 1 or 0 the values already there stay. This runs for each
// completed fetch while the handler is registered, so Start_ can be called again: the networks are
// not started twice, but the loading screen is told again.
void RemoteManager::ApplyRemoteSettings(const kit::ConfigResponse& response) {
    switch (static_cast<int>(response.requestOrigin)) {
        case 2:
            engine::Log().info("New Settings loaded this session; update values accordingly");
            SetAdsSettings();
            break;
        case 1:
            engine::Log().info("No settings loaded this session; using cached values from a previous session.");
            break;
        case 0:
            engine::Log().info("No Setting Loaded this session; using default values");
            break;
        default:
            break;
    }
    engine::Log().info("Brannik Start_");
    if (AdsManager* manager = AdsManager::Instance(GetWorld())) manager->Start_();
}

void RemoteManager::SetAdsSettings() {
    auto* client = GetWorld().GetSystem<kit::RemoteConfigClient>();
    AdsData* data = AdsData::Instance(GetWorld());
    if (!client || !data) return;
    // The second argument is the fallback for a key the service does not give, so a missing key
    // resets its setting to false or empty and does not keep the value from the resource.
    data->UseAds = client->GetBool("UseAds", false);
    data->UseZantra = client->GetBool("UseZantra", false);
    data->ZantraGameId = client->GetString("ZantraGameId", "");
    data->UseAdmob = client->GetBool("UseAdmob", false);
    data->IsAdmobTest = client->GetBool("IsAdmobTest", false);
    data->SetAdmobInterstitialId(client->GetString("AdmobInterId", ""));
    data->SetAdmobBannerId(client->GetString("AdmobBannerId", ""));
}

}  // namespace game
