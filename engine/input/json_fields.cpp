#include "engine/input/json_fields.h"

#include <nlohmann/json.hpp>

namespace engine {

// The engine's one reader of JSON files, with its faults given the input files' type.
nlohmann::json ReadJsonFile(const std::string& path) {
    try {
        return LoadJsonFile(path);
    } catch (const LoadError& e) {
        throw InputError(e.File(), "", "", "", e.Reason());
    }
}

nlohmann::json ParseJsonText(std::string_view text, const std::string& sourceName) {
    try {
        return ParseJson(text, sourceName);
    } catch (const LoadError& e) {
        throw InputError(e.File(), "", "", "", e.Reason());
    }
}

}  // namespace engine
