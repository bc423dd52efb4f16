#include "engine/core/reflection.h"

#include <algorithm>

#include "engine/core/object.h"

namespace engine {

void detail::TypeMismatch(const char* expected, const Json& got) {
    throw FieldError(std::string("expected ") + expected + ", found " + (got.is_null() ? "null" : got.dump()));
}

namespace {
std::vector<float> Numbers(const Json& j, std::size_t minCount, std::size_t maxCount, const char* what) {
    if (!j.is_array() || j.size() < minCount || j.size() > maxCount) detail::TypeMismatch(what, j);
    std::vector<float> out;
    for (const auto& e : j) {
        if (!e.is_number()) detail::TypeMismatch(what, j);
        out.push_back(e.get<float>());
    }
    return out;
}
}  // namespace

Vector2 detail::Vector2FromJson(const Json& j) {
    auto n = Numbers(j, 2, 2, "a list of 2 numbers [x, y]");
    return {n[0], n[1]};
}

Vector3 detail::Vector3FromJson(const Json& j) {
    auto n = Numbers(j, 3, 3, "a list of 3 numbers [x, y, z]");
    return {n[0], n[1], n[2]};
}

Quaternion detail::QuaternionFromJson(const Json& j) {
    // Written as Euler angles in degrees, as an editor shows rotations.
    auto n = Numbers(j, 3, 3, "a list of 3 Euler angles in degrees [x, y, z]");
    return Quaternion::Euler(n[0], n[1], n[2]);
}

Color detail::ColorFromJson(const Json& j) {
    if (j.is_string()) {
        std::string s = j.get<std::string>();
        if (s.size() == 7 && s[0] == '#') {
            auto hex = [&](int i) { return static_cast<float>(std::stoi(s.substr(static_cast<std::size_t>(i), 2), nullptr, 16)) / 255.0f; };
            try {
                return {hex(1), hex(3), hex(5), 1.0f};
            } catch (const std::exception&) {
            }
        }
        TypeMismatch("a colour \"#rrggbb\" or [r, g, b(, a)]", j);
    }
    auto n = Numbers(j, 3, 4, "a colour \"#rrggbb\" or [r, g, b(, a)]");
    return {n[0], n[1], n[2], n.size() == 4 ? n[3] : 1.0f};
}

Component* detail::FindComponentForHandle(Object* object, Component* (*finder)(Object*), const char* typeName) {
    Component* c = finder(object);
    if (!c) throw FieldError("object '" + object->Path() + "' has no " + typeName + " component");
    return c;
}

void LoadFields(std::vector<FieldRef>& fields, const Json& object, LoadContext& ctx,
                const std::vector<std::string_view>& reservedKeys) {
    if (!object.is_object()) detail::TypeMismatch("an object of fields", object);
    for (auto it = object.begin(); it != object.end(); ++it) {
        const std::string& key = it.key();
        if (std::find(reservedKeys.begin(), reservedKeys.end(), key) != reservedKeys.end()) continue;
        auto f = std::find_if(fields.begin(), fields.end(), [&](const FieldRef& r) { return r.name == key; });
        if (f == fields.end()) throw FieldError("field '" + key + "': no such field");
        try {
            f->ops->fromJson(it.value(), f->value, ctx);
        } catch (const FieldError& e) {
            throw FieldError("field '" + key + "': " + e.what());
        }
    }
}

void CopyFields(const std::vector<FieldRef>& src, std::vector<FieldRef>& dst, const CloneContext& ctx) {
    std::size_t n = std::min(src.size(), dst.size());
    for (std::size_t i = 0; i < n; ++i) {
        if (src[i].ops != dst[i].ops || src[i].name != dst[i].name) continue;  // described differently: skip
        src[i].ops->copy(src[i].value, dst[i].value, ctx);
    }
}

Json SaveFields(const std::vector<FieldRef>& fields, const SaveContext& ctx) {
    Json out = Json::object();
    for (const auto& f : fields) out[f.name] = f.ops->toJson(f.value, ctx);
    return out;
}

}  // namespace engine
