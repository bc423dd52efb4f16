#pragma once
// How the remote configuration client reaches its service: content/services/remote_config.json,
// the address overridden by --remote-config or $TETHER_REMOTE_CONFIG.
//
//   "Url"             "" (no service: every fetch ends with cached or default values) or http[s]://...
//   "ConnectTimeout"  number > 0 [s]
//   "ReadTimeout"     number > 0 [s]   longest silence while the answer is read
//   "TotalTimeout"    number > 0 [s]   a fetch ends by then, whatever the service does
//   "MaxBodyBytes"    integer 16..16777216  a longer answer is refused

#include <cstdint>
#include <string>

#include "engine/core/reflection.h"

namespace kit {

struct RemoteConfigSettings {
    std::string Url;
    float ConnectTimeout = 3;
    float ReadTimeout = 3;
    float TotalTimeout = 8;
    std::int32_t MaxBodyBytes = 64 * 1024;

    void Describe(engine::FieldVisitor& v);
    /// The address must be one the client can open.
    void OnValidate() const;
    /// Reads the file; a malformed one throws LoadError.
    static RemoteConfigSettings Load(const std::string& file);
};

}  // namespace kit
