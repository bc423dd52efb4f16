/*
 * Names the settings of the remote configuration client with the limits each must keep, checks the
 * address, and fills the struct's defaults from a JSON file.
 */
#include "kit/services/remote_config_settings.h"

#include <nlohmann/json.hpp>

#include "engine/core/load_error.h"
#include "kit/services/service_address.h"

namespace kit {

void RemoteConfigSettings::Describe(engine::FieldVisitor& v) {
    v.Field("Url", Url);
    v.Field("ConnectTimeout", ConnectTimeout, engine::Above(0), engine::Below(60));
    v.Field("ReadTimeout", ReadTimeout, engine::Above(0), engine::Below(60));
    v.Field("TotalTimeout", TotalTimeout, engine::Above(0), engine::Below(120));
    v.Field("MaxBodyBytes", MaxBodyBytes, engine::Range(16, 16 * 1024 * 1024));
}

void RemoteConfigSettings::OnValidate() const {
    std::string why;
    if (!Url.empty() && !ParseServiceAddress(Url, &why)) throw engine::FieldError("Url", why + ", not '" + Url + "'");
}

RemoteConfigSettings RemoteConfigSettings::Load(const std::string& file) {
    RemoteConfigSettings settings;
    engine::ReadSettings(engine::LoadJsonFile(file), settings, file);
    return settings;
}

}  // namespace kit
