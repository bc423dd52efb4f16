#pragma once
// Looks by name: the game registers how its figures and cars look, content names them. Names match
// with letter case, spaces and underscores ignored.

#include <cctype>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <utility>

namespace engine {

template <typename Style>
class LookRegistry {
public:
    /// Makes a look for a variation (any number, e.g. an object id).
    using Maker = std::function<Style(std::uint32_t variation)>;

    /// A second registration of a name replaces the first.
    void Register(std::string_view name, Maker make) { m_Looks[Key(name)] = std::move(make); }
    /// False, leaving out alone, for an unknown name.
    bool Find(std::string_view name, std::uint32_t variation, Style& out) const {
        auto it = m_Looks.find(Key(name));
        if (it == m_Looks.end()) return false;
        out = it->second(variation);
        return true;
    }

private:
    static std::string Key(std::string_view name) {
        std::string key;
        for (char ch : name)
            if (std::isalnum(static_cast<unsigned char>(ch)))
                key += static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
        return key;
    }

    std::map<std::string, Maker> m_Looks;
};

}  // namespace engine
