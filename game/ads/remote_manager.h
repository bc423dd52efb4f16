#pragma once
// The first scene's start-up of the advert settings: asks the remote configuration client for the
// current values, copies fresh ones into AdsData, then starts the advert manager.

#include "engine/core/object.h"
#include "kit/services/remote_config_client.h"

namespace game {

class RemoteManager : public engine::Component {
    TETHER_COMPONENT(RemoteManager)
public:
    void Start() override;
    void OnDestroy() override;

    /// Adds the completion handler and starts the fetch, only while the object is active.
    void FetchRemoteConfiguration();
    /// The fetch's completion: fresh values are applied; then the advert manager starts.
    void ApplyRemoteSettings(const kit::ConfigResponse& response);
    /// Copies the seven remote keys into AdsData.
    void SetAdsSettings();

private:
    int m_Handler = 0;
};

}  // namespace game
