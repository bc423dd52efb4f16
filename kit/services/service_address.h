#pragma once
// The address of an HTTP service as the remote configuration client uses it.

#include <optional>
#include <string>
#include <string_view>

namespace kit {

struct ServiceAddress {
    std::string Scheme;  ///< "http" or "https"
    std::string Host;
    int Port = 0;
    std::string Path;    ///< from the first '/' on, query included; "/" when the address has none

    /// "scheme://host:port", as an HTTP client is opened on.
    std::string Origin() const;
};

/// Reads "http[s]://host[:port][/path]"; nothing (and `why`, when given, says what is wrong) for
/// any other text.
std::optional<ServiceAddress> ParseServiceAddress(std::string_view text, std::string* why = nullptr);

}  // namespace kit
