#pragma once
// Reading one JSON object of a content file with errors that name the file, the entry and the
// field ("bindings.json: axes[2] \"Horizontal\": field \"gravity\": must be greater than 0").

#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "engine/input/input_error.h"
#include "engine/math/vector.h"

namespace engine {

class JsonFields {
public:
    /// context names the file and the entry, e.g. "timeline.json: events[3]".
    JsonFields(const nlohmann::json& object, std::string context);

    /// True when the object has the field.
    bool Has(std::string_view key) const;
    /// A required non-empty string.
    std::string String(std::string_view key) const;
    /// A non-empty string, or nothing when absent.
    std::optional<std::string> OptionalString(std::string_view key) const;
    /// A required number.
    double Number(std::string_view key) const;
    /// A number, or nothing when absent.
    std::optional<double> OptionalNumber(std::string_view key) const;
    /// A boolean, or defaultValue when absent.
    bool Bool(std::string_view key, bool defaultValue) const;
    /// An array of three numbers.
    Vector3 Vec3(std::string_view key) const;
    /// An array of non-empty strings (possibly empty).
    std::vector<std::string> StringList(std::string_view key) const;
    /// A nested object.
    const nlohmann::json& Object(std::string_view key) const;

    /// Fails on any field not listed ("comment" is always allowed).
    void AllowOnly(std::initializer_list<std::string_view> keys) const;

    /// Throws InputError "<context>: field \"<key>\": <what>".
    [[noreturn]] void Fail(std::string_view key, std::string_view what) const;
    /// Throws InputError "<context>: <what>".
    [[noreturn]] void FailEntry(std::string_view what) const;
    /// The file and entry named in errors.
    const std::string& Context() const { return m_Context; }

private:
    const nlohmann::json* Find(std::string_view key) const;
    const nlohmann::json& m_Object;
    std::string m_Context;
};

/// Parses a whole file; throws InputError naming the file for a missing file or bad JSON.
nlohmann::json ReadJsonFile(const std::string& path);
/// Parses text; sourceName stands for the file in errors.
nlohmann::json ParseJsonText(std::string_view text, const std::string& sourceName);

}  // namespace engine
