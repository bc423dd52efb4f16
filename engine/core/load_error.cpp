#include "engine/core/load_error.h"

#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

namespace engine {

std::string LoadErrorText(const std::string& file, const std::string& object, const std::string& component,
                          const std::string& field, const std::string& reason) {
    std::string parts;
    auto part = [&](const char* label, const std::string& value) {
        if (value.empty()) return;
        parts += std::string(parts.empty() ? "" : ", ") + label + " '" + value + "'";
    };
    part("object", object);
    part("component", component);
    part("field", field);
    std::string head = file;
    if (!parts.empty()) head += (head.empty() ? "" : ": ") + parts;
    return head.empty() ? reason : head + ": " + reason;
}

LoadError::LoadError(std::string file, std::string object, std::string component, std::string field, std::string reason)
    : std::runtime_error(LoadErrorText(file, object, component, field, reason)),
      m_File(std::move(file)),
      m_Object(std::move(object)),
      m_Component(std::move(component)),
      m_Field(std::move(field)),
      m_Reason(std::move(reason)) {}

Json ParseJson(std::string_view text, const std::string& file) {
    try {
        return Json::parse(text);
    } catch (const Json::parse_error& e) {
        throw LoadError(file, "", "", "", std::string("not valid JSON: ") + e.what());
    }
}

Json LoadJsonFile(const std::string& path, const std::string& shownAs) {
    const std::string& name = shownAs.empty() ? path : shownAs;
    std::ifstream in(path, std::ios::binary);
    if (!in) throw LoadError(name, "", "", "", "cannot open the file");
    std::stringstream text;
    text << in.rdbuf();
    return ParseJson(text.str(), name);
}

namespace {
// Settings files hold values only; a reference to an object has nothing to point at.
struct NoReferences final : LoadContext {
    Object* ResolveObject(const Json&) override { throw FieldError("a settings file cannot refer to objects"); }
};
}  // namespace

void detail::ThrowLoadError(const FieldError& e, const std::string& file, const std::string& object) {
    throw LoadError(file, object, "", e.Field(), e.Reason());
}

void detail::ReadValueFields(const Json& object, std::vector<FieldRef>& fields,
                             const std::vector<std::string_view>& reservedKeys) {
    if (!object.is_object()) throw FieldError("expected a JSON object, found " + std::string(object.type_name()));
    NoReferences none;
    LoadFields(fields, object, none, reservedKeys);
}

}  // namespace engine
