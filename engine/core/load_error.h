#pragma once
// The one way a file that cannot be loaded is reported, for scenes and templates as for the
// settings files (input bindings, navigation, animator controllers, physics layers, the city):
//
//   FILE: object 'OBJECT', component 'COMPONENT', field 'FIELD': REASON
//
// with the parts that do not apply left out ("settings.json: field 'Build.CellSize': must be > 0, not 0").
// A settings file has no objects or components; its entries may be named as the object
// ("bindings.json: object 'Horizontal', field 'axes[2].gravity': ...").

#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/reflection.h"

namespace engine {

class LoadError : public std::runtime_error {
public:
    LoadError(std::string file, std::string object, std::string component, std::string field, std::string reason);
    const std::string& File() const { return m_File; }
    const std::string& ObjectPath() const { return m_Object; }
    const std::string& ComponentName() const { return m_Component; }
    const std::string& FieldName() const { return m_Field; }
    const std::string& Reason() const { return m_Reason; }

private:
    std::string m_File, m_Object, m_Component, m_Field, m_Reason;
};

/// The text of a LoadError.
std::string LoadErrorText(const std::string& file, const std::string& object, const std::string& component,
                          const std::string& field, const std::string& reason);

/// Limits on every file the game reads: size [bytes] and nesting [levels of lists and objects].
inline constexpr std::size_t kMaxJsonBytes = 16 * 1024 * 1024;
inline constexpr std::size_t kMaxJsonDepth = 64;

/// Parses JSON text; a fault is a LoadError naming `file`. Every content and settings file is
/// parsed here, so limits on a whole file belong here.
Json ParseJson(std::string_view text, const std::string& file);
/// Reads and parses a file (`shownAs` names it in errors; the path when empty).
Json LoadJsonFile(const std::string& path, const std::string& shownAs = "");

/// Reads a record that holds values only (no references) from a JSON object, then its own
/// check; faults are FieldErrors naming the field, for a reader inside a larger file.
template <class T>
void ReadValues(const Json& object, T& record, const std::vector<std::string_view>& reservedKeys = {});

/// Reads a settings record (anything with Describe) from JSON through the same field readers
/// as components. A fault throws LoadError naming file, `object` and the field's path; keys in
/// `reservedKeys` are skipped at the top level.
template <class T>
void ReadSettings(const Json& root, T& record, const std::string& file, const std::string& object = "",
                  const std::vector<std::string_view>& reservedKeys = {"comment"});

namespace detail {
void ReadValueFields(const Json& object, std::vector<FieldRef>& fields, const std::vector<std::string_view>& reservedKeys);
[[noreturn]] void ThrowLoadError(const FieldError& e, const std::string& file, const std::string& object);
}  // namespace detail

template <class T>
void ReadValues(const Json& object, T& record, const std::vector<std::string_view>& reservedKeys) {
    auto fields = DescribedFields(record);
    detail::ReadValueFields(object, fields, reservedKeys);
    detail::ValidateRecord(record);
}

template <class T>
void ReadSettings(const Json& root, T& record, const std::string& file, const std::string& object,
                  const std::vector<std::string_view>& reservedKeys) {
    try {
        ReadValues(root, record, reservedKeys);
    } catch (const FieldError& e) {
        detail::ThrowLoadError(e, file, object);
    }
}

}  // namespace engine
