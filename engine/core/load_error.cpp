#include "engine/core/load_error.h"

#include <algorithm>
#include <filesystem>
#include <fstream>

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

namespace {

// The line of a byte offset, for messages about the text itself.
std::size_t LineOf(std::string_view text, std::size_t offset) {
    return 1 + static_cast<std::size_t>(std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(std::min(offset, text.size())), '\n'));
}

// Deep nesting is refused before parsing: every later walk over a value (reading, messages,
// destruction) recurses, and no file of ours needs more than a few dozen levels.
void CheckNesting(std::string_view text, const std::string& file) {
    std::size_t depth = 0;
    bool inString = false, escaped = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (inString) {
            if (escaped) escaped = false;
            else if (c == '\\') escaped = true;
            else if (c == '"') inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            if (++depth > kMaxJsonDepth)
                throw LoadError(file, "", "", "",
                                "nested deeper than " + std::to_string(kMaxJsonDepth) + " levels at line " +
                                    std::to_string(LineOf(text, i)));
        } else if ((c == ']' || c == '}') && depth > 0) {
            --depth;
        }
    }
}

}  // namespace

Json ParseJson(std::string_view text, const std::string& file) {
    if (text.size() > kMaxJsonBytes)
        throw LoadError(file, "", "", "", "larger than " + std::to_string(kMaxJsonBytes / (1024 * 1024)) + " MiB");
    CheckNesting(text, file);
    try {
        return Json::parse(text);
    } catch (const Json::parse_error& e) {
        throw LoadError(file, "", "", "", std::string("not valid JSON: ") + e.what());
    } catch (const Json::exception& e) {
        // A number past the range of a double ("1e999") arrives here, not as a parse error.
        throw LoadError(file, "", "", "", std::string("not valid JSON: ") + e.what());
    }
}

Json LoadJsonFile(const std::string& path, const std::string& shownAs) {
    const std::string& name = shownAs.empty() ? path : shownAs;
    std::error_code ec;
    if (std::filesystem::is_directory(path, ec)) throw LoadError(name, "", "", "", "is a folder, not a file");
    std::ifstream in(path, std::ios::binary);
    if (!in) throw LoadError(name, "", "", "", "cannot open the file");
    // Read at most one byte past the cap, so an endless device (/dev/zero) ends here too.
    std::string text;
    char buffer[64 * 1024];
    while (text.size() <= kMaxJsonBytes) {
        in.read(buffer, sizeof buffer);
        text.append(buffer, static_cast<std::size_t>(in.gcount()));
        if (!in) break;
    }
    if (in.bad()) throw LoadError(name, "", "", "", "cannot read the file");
    return ParseJson(text, name);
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
