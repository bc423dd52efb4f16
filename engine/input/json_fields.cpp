#include "engine/input/json_fields.h"

#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

namespace engine {

namespace {
const char* TypeName(const nlohmann::json& v) { return v.type_name(); }
}  // namespace

JsonFields::JsonFields(const nlohmann::json& object, std::string context)
    : m_Object(object), m_Context(std::move(context)) {
    if (!m_Object.is_object()) FailEntry(std::string("must be an object, not ") + TypeName(m_Object));
}

const nlohmann::json* JsonFields::Find(std::string_view key) const {
    auto it = m_Object.find(key);
    return it == m_Object.end() ? nullptr : &*it;
}

bool JsonFields::Has(std::string_view key) const { return Find(key) != nullptr; }

std::string JsonFields::String(std::string_view key) const {
    auto value = OptionalString(key);
    if (!value) Fail(key, "missing");
    return *value;
}

std::optional<std::string> JsonFields::OptionalString(std::string_view key) const {
    const auto* v = Find(key);
    if (!v) return std::nullopt;
    if (!v->is_string()) Fail(key, std::string("must be a string, not ") + TypeName(*v));
    auto s = v->get<std::string>();
    if (s.empty()) Fail(key, "must not be empty");
    return s;
}

double JsonFields::Number(std::string_view key) const {
    auto value = OptionalNumber(key);
    if (!value) Fail(key, "missing");
    return *value;
}

std::optional<double> JsonFields::OptionalNumber(std::string_view key) const {
    const auto* v = Find(key);
    if (!v) return std::nullopt;
    if (!v->is_number()) Fail(key, std::string("must be a number, not ") + TypeName(*v));
    return v->get<double>();
}

bool JsonFields::Bool(std::string_view key, bool defaultValue) const {
    const auto* v = Find(key);
    if (!v) return defaultValue;
    if (!v->is_boolean()) Fail(key, std::string("must be true or false, not ") + TypeName(*v));
    return v->get<bool>();
}

Vector3 JsonFields::Vec3(std::string_view key) const {
    const auto* v = Find(key);
    if (!v) Fail(key, "missing");
    if (!v->is_array() || v->size() != 3) Fail(key, "must be an array of three numbers [x, y, z]");
    Vector3 out;
    for (int i = 0; i < 3; ++i) {
        const auto& item = (*v)[static_cast<std::size_t>(i)];
        if (!item.is_number()) Fail(key, "must be an array of three numbers [x, y, z]");
        out[i] = item.get<float>();
    }
    return out;
}

std::vector<std::string> JsonFields::StringList(std::string_view key) const {
    const auto* v = Find(key);
    if (!v) return {};
    if (!v->is_array()) Fail(key, std::string("must be an array of strings, not ") + TypeName(*v));
    std::vector<std::string> out;
    for (std::size_t i = 0; i < v->size(); ++i) {
        const auto& item = (*v)[i];
        if (!item.is_string() || item.get<std::string>().empty())
            Fail(std::string(key) + "[" + std::to_string(i) + "]", "must be a non-empty string");
        out.push_back(item.get<std::string>());
    }
    return out;
}

const nlohmann::json& JsonFields::Object(std::string_view key) const {
    const auto* v = Find(key);
    if (!v) Fail(key, "missing");
    if (!v->is_object()) Fail(key, std::string("must be an object, not ") + TypeName(*v));
    return *v;
}

void JsonFields::AllowOnly(std::initializer_list<std::string_view> keys) const {
    for (auto it = m_Object.begin(); it != m_Object.end(); ++it) {
        if (it.key() == "comment") continue;
        bool known = false;
        for (auto k : keys) known = known || it.key() == k;
        if (!known) Fail(it.key(), "unknown field");
    }
}

void JsonFields::Fail(std::string_view key, std::string_view what) const {
    throw InputError(m_Context + ": field \"" + std::string(key) + "\": " + std::string(what));
}

void JsonFields::FailEntry(std::string_view what) const { throw InputError(m_Context + ": " + std::string(what)); }

nlohmann::json ReadJsonFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw InputError(path, "", "", "", "cannot be read");
    std::stringstream text;
    text << in.rdbuf();
    return ParseJsonText(text.str(), path);
}

nlohmann::json ParseJsonText(std::string_view text, const std::string& sourceName) {
    try {
        return nlohmann::json::parse(text);
    } catch (const nlohmann::json::parse_error& e) {
        throw InputError(sourceName, "", "", "", std::string("not valid JSON: ") + e.what());
    }
}

}  // namespace engine
