/*
 * Splits an HTTP address into scheme, host, port and path, and builds the origin back from those
 * parts. Parsing cuts the text from left to right: scheme first, then the authority up to the
 * path, then host and port within the authority. The first rule broken ends it with a reason for
 * the caller.
 */
#include "kit/services/service_address.h"

#include <charconv>

namespace kit {

std::string ServiceAddress::Origin() const {
    std::string host = Host.find(':') == std::string::npos ? Host : "[" + Host + "]";
    return Scheme + "://" + host + ":" + std::to_string(Port);
}

std::optional<ServiceAddress> ParseServiceAddress(std::string_view text, std::string* why) {
    auto fail = [why](const char* reason) -> std::optional<ServiceAddress> {
        if (why) *why = reason;
        return std::nullopt;
    };
    ServiceAddress a;
    std::string_view rest;
    if (text.starts_with("http://")) {
        a.Scheme = "http";
        a.Port = 80;
        rest = text.substr(7);
    } else if (text.starts_with("https://")) {
        a.Scheme = "https";
        a.Port = 443;
        rest = text.substr(8);
    } else {
        return fail("needs an http:// or https:// address");
    }
    std::size_t slash = rest.find_first_of("/?");
    std::string_view authority = rest.substr(0, slash);
    a.Path = slash == std::string_view::npos ? "/" : std::string(rest.substr(slash));
    if (a.Path.front() == '?') a.Path.insert(a.Path.begin(), '/');
    if (authority.find('@') != std::string_view::npos) return fail("takes no user name or password");
    std::string_view host = authority;
    if (authority.starts_with('[')) {
        std::size_t close = authority.find(']');
        if (close == std::string_view::npos) return fail("has an unclosed [ in its host");
        host = authority.substr(1, close - 1);
        authority.remove_prefix(close + 1);
        if (!authority.empty() && authority.front() != ':') return fail("has text after its host");
    } else {
        std::size_t colon = authority.find(':');
        host = authority.substr(0, colon);
        // From here authority holds only the port part with its colon, or nothing, as in the
        // bracket branch.
        authority = colon == std::string_view::npos ? std::string_view() : authority.substr(colon);
    }
    if (host.empty()) return fail("has no host");
    if (host.find_first_of(" \t\r\n") != std::string_view::npos) return fail("has spaces in its host");
    a.Host = std::string(host);
    if (!authority.empty()) {
        std::string_view port = authority.substr(1);
        int value = 0;
        auto [end, ec] = std::from_chars(port.data(), port.data() + port.size(), value);
        // The number must use up the whole text, so 80x is refused, and so is a colon with no
        // digits after it.
        if (port.empty() || ec != std::errc() || end != port.data() + port.size() || value < 1 || value > 65535)
            return fail("needs a port in 1..65535");
        a.Port = value;
    }
    if (a.Path.find_first_of(" \t\r\n") != std::string::npos) return fail("has spaces in its path");
    return a;
}

}  // namespace kit
