/*
 * Turns JSON into field values and back, checks values against their limits, and copies described
 * fields between objects. LoadFields, CopyFields and SaveFields walk lists of FieldRef and go
 * through the function pointers in FieldOps, which lead back to the detail readers and writers
 * here. A reader that refuses a value throws a FieldError with the reason; the levels it passes on
 * the way out add their index or name. Values go straight into the target as they are read, so a
 * throw leaves earlier ones changed.
 */
#include "engine/core/reflection.h"

#include <algorithm>
#include <cmath>

#include <nlohmann/json.hpp>

#include "engine/core/object.h"

namespace engine {

// The base class is built first, so the message copies both strings before the members take them
// by move.
FieldError::FieldError(std::string field, std::string reason)
    : std::runtime_error(field.empty() ? reason : "field '" + field + "': " + reason),
      m_Field(std::move(field)),
      m_Reason(std::move(reason)) {}

FieldError FieldError::Within(std::string_view outer) const {
    std::string path(outer);
    // An index joins without a dot: "[2]" within "Extents" gives "Extents[2]", while "Slope"
    // within "List[1]" gives "List[1].Slope". An empty inner path leaves just the outer name.
    if (!m_Field.empty()) {
        if (m_Field.front() != '[') path += '.';
        path += m_Field;
    }
    return FieldError(std::move(path), m_Reason);
}

FieldLimits Combine(const FieldLimits& a, const FieldLimits& b) {
    FieldLimits out = a;
    // The tighter bound wins, and of two equal bounds the open one, as it excludes more.
    // AtLeast(0) with Below(90) accepts 0 but not 90.
    if (b.min > out.min || (b.min == out.min && b.minOpen)) {
        out.min = b.min;
        out.minOpen = b.minOpen;
    }
    if (b.max < out.max || (b.max == out.max && b.maxOpen)) {
        out.max = b.max;
        out.maxOpen = b.maxOpen;
    }
    out.nonEmpty = a.nonEmpty || b.nonEmpty;
    out.required = a.required || b.required;
    if (b.names) {
        out.names = b.names;
        out.nameCount = b.nameCount;
    }
    return out;
}

std::string detail::Excerpt(const Json& value) {
    constexpr std::size_t kShown = 48;
    // A long list or object is cut before it is written out in full.
    if (value.is_array() && value.size() > kShown) return "[... " + std::to_string(value.size()) + " items]";
    if (value.is_object() && value.size() > kShown) return "{... " + std::to_string(value.size()) + " keys}";
    // Bytes that are not valid UTF-8 are replaced, because dump would otherwise throw its own
    // exception in place of the FieldError being built.
    std::string text = value.dump(-1, ' ', false, Json::error_handler_t::replace);
    if (text.size() > kShown) text = text.substr(0, kShown) + "...";
    return text;
}

void detail::TypeMismatch(const char* expected, const Json& got) {
    throw FieldError(std::string("expected ") + expected + ", found " + (got.is_null() ? "null" : Excerpt(got)));
}

namespace {

std::string NumberText(double v) {
    // Whole numbers print without a fraction, 90.0 as "90". The cap of 1e15 keeps the cast well
    // inside long long.
    if (v == std::floor(v) && std::fabs(v) < 1e15) return std::to_string(static_cast<long long>(v));
    std::string s = std::to_string(v);
    // to_string gives six decimals: -0.001 becomes "-0.001000" and is trimmed to "-0.001".
    // Trimming stops at the decimal point, so zeros of the whole part survive.
    s.erase(s.find_last_not_of('0') + 1);
    if (!s.empty() && s.back() == '.') s.pop_back();
    return s;
}

std::string BoundsText(const FieldLimits& l) {
    const bool low = l.min > -std::numeric_limits<double>::infinity();
    const bool high = l.max < std::numeric_limits<double>::infinity();
    if (low && high && !l.minOpen && !l.maxOpen) return "in " + NumberText(l.min) + ".." + NumberText(l.max);
    std::string s;
    if (low) s = std::string(l.minOpen ? "> " : ">= ") + NumberText(l.min);
    if (high) s += std::string(low ? " and " : "") + (l.maxOpen ? "< " : "<= ") + NumberText(l.max);
    return s;
}

// The one check of a number against a field's limits.
void CheckBounds(double v, const FieldLimits& l, const std::string& shown) {
    const bool below = l.minOpen ? !(v > l.min) : !(v >= l.min);
    const bool above = l.maxOpen ? !(v < l.max) : !(v <= l.max);
    if (below || above) throw FieldError("must be " + BoundsText(l) + ", not " + shown);
}

std::vector<float> Numbers(const Json& j, std::size_t minCount, std::size_t maxCount, const char* what) {
    if (!j.is_array() || j.size() < minCount || j.size() > maxCount) detail::TypeMismatch(what, j);
    std::vector<float> out;
    for (const auto& e : j) {
        if (!e.is_number()) detail::TypeMismatch(what, j);
        // 1e39 is a valid JSON number but too large for a float and becomes infinity, so
        // finiteness is tested after the narrowing. The error quotes the whole list and carries no
        // index.
        const float f = e.get<float>();
        if (!std::isfinite(f)) detail::TypeMismatch(what, j);
        out.push_back(f);
    }
    return out;
}

}  // namespace

bool detail::ReadBool(const Json& j) {
    if (!j.is_boolean()) TypeMismatch("a boolean", j);
    return j.get<bool>();
}

std::int64_t detail::ReadSigned(const Json& j, std::int64_t lowest, std::int64_t highest, const FieldLimits& limits) {
    if (!j.is_number_integer()) TypeMismatch("an integer", j);
    // A value past int64 arrives as unsigned; it fits no signed field.
    if (j.is_number_unsigned() && j.get<std::uint64_t>() > static_cast<std::uint64_t>(highest))
        throw FieldError("must be in " + std::to_string(lowest) + ".." + std::to_string(highest) + ", not " + j.dump());
    // An unsigned value that gets here is at most highest, so reading it as signed cannot wrap.
    const std::int64_t v = j.get<std::int64_t>();
    if (v < lowest || v > highest)
        throw FieldError("must be in " + std::to_string(lowest) + ".." + std::to_string(highest) + ", not " + j.dump());
    CheckBounds(static_cast<double>(v), limits, j.dump());
    return v;
}

std::uint64_t detail::ReadUnsigned(const Json& j, std::uint64_t highest, const FieldLimits& limits) {
    if (!j.is_number_integer()) TypeMismatch("an integer", j);
    // The sign is tested first because -1 read as uint64 wraps to 18446744073709551615, which
    // would pass as the highest value of a 64-bit field.
    const bool negative = !j.is_number_unsigned() && j.get<std::int64_t>() < 0;
    if (negative || j.get<std::uint64_t>() > highest)
        throw FieldError("must be in 0.." + std::to_string(highest) + ", not " + j.dump());
    const std::uint64_t v = j.get<std::uint64_t>();
    CheckBounds(static_cast<double>(v), limits, j.dump());
    return v;
}

std::int64_t detail::ReadEnum(const Json& j, std::int64_t lowest, std::int64_t highest, const FieldLimits& limits) {
    if (limits.names) {
        std::string list;
        // The position of the match is the enum value: "High" in "Off", "Low", "High" gives 2. The
        // same pass collects the names for the error; a number is refused here even if it is a
        // valid position.
        for (std::size_t i = 0; i < limits.nameCount; ++i) {
            if (j.is_string() && j.get_ref<const std::string&>() == limits.names[i]) return static_cast<std::int64_t>(i);
            list += std::string(i ? ", \"" : "\"") + limits.names[i] + "\"";
        }
        throw FieldError("expected one of " + list + ", found " + Excerpt(j));
    }
    if (!j.is_number_integer()) TypeMismatch("an integer (enum value)", j);
    return ReadSigned(j, lowest, highest, limits);
}

double detail::ReadNumber(const Json& j, double largest, const FieldLimits& limits) {
    if (!j.is_number()) TypeMismatch("a number", j);
    const double v = j.get<double>();
    // largest is the limit of the destination type, tested while the value is still a double, so
    // the caller's narrowing cast stays in range. 1e39 is finite as a double and is refused for a
    // float.
    if (!std::isfinite(v) || std::fabs(v) > largest) throw FieldError("must be a finite number, not " + Excerpt(j));
    CheckBounds(v, limits, j.dump());
    return v;
}

std::string detail::ReadString(const Json& j, const FieldLimits& limits) {
    if (!j.is_string()) TypeMismatch("a string", j);
    if (limits.nonEmpty && j.get_ref<const std::string&>().empty()) throw FieldError("must not be empty");
    return j.get<std::string>();
}

void detail::CheckVector(const float* values, int count, const FieldLimits& limits) {
    if (!limits.HasBounds()) return;
    for (int i = 0; i < count; ++i) {
        try {
            // A bad component is named by its position: [1, 2, 0] with Above(0) throws with the
            // path "[2]", and LoadFields puts the field name in front.
            CheckBounds(values[i], limits, NumberText(values[i]));
        } catch (const FieldError& e) {
            throw e.Within("[" + std::to_string(i) + "]");
        }
    }
}

bool detail::IsNull(const Json& j) { return j.is_null(); }

std::size_t detail::ReadListSize(const Json& j) {
    if (!j.is_array()) TypeMismatch("a list", j);
    return j.size();
}

const Json& detail::ListItem(const Json& j, std::size_t index) { return j[index]; }

void detail::RequireObject(const Json& j) {
    if (!j.is_object()) TypeMismatch("an object", j);
}

void detail::WriteBool(Json& out, bool v) { out = v; }
void detail::WriteSigned(Json& out, std::int64_t v) { out = v; }
void detail::WriteUnsigned(Json& out, std::uint64_t v) { out = v; }
void detail::WriteNumber(Json& out, double v) { out = v; }
void detail::WriteString(Json& out, const std::string& v) { out = v; }
void detail::WriteFloats(Json& out, const float* values, int count) {
    out = Json::array();
    for (int i = 0; i < count; ++i) out.push_back(values[i]);
}
void detail::WriteReference(Json& out, const SaveContext& ctx, const Object* target) { out = ctx.Reference(target); }
void detail::WriteNull(Json& out) { out = nullptr; }
void detail::MakeList(Json& out) { out = Json::array(); }
// The reference points into the list's own storage and another append may move it, so an item must
// be filled before the next is added.
Json& detail::AppendItem(Json& list) {
    list.push_back(nullptr);
    return list.back();
}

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
            // Takes two hex digits at position i and scales 0..255 to 0..1, so "#ff8000" gives 1,
            // about 0.502 and 0, with alpha 1.
            auto hex = [&](int i) { return static_cast<float>(std::stoi(s.substr(static_cast<std::size_t>(i), 2), nullptr, 16)) / 255.0f; };
            // stoi throws its own exceptions for a pair it cannot read; swallowing them leads on
            // to TypeMismatch, so the caller sees a FieldError.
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
    // The walk follows the JSON keys, not the fields, which is how a misspelt key is caught. A
    // field with no key keeps the value it had.
    for (auto it = object.begin(); it != object.end(); ++it) {
        const std::string& key = it.key();
        if (std::find(reservedKeys.begin(), reservedKeys.end(), key) != reservedKeys.end()) continue;
        auto f = std::find_if(fields.begin(), fields.end(), [&](const FieldRef& r) { return r.name == key; });
        if (f == fields.end()) throw FieldError(key, "no such field");
        try {
            f->ops->fromJson(it.value(), f->value, ctx, f->limits);
        } catch (const FieldError& e) {
            throw e.Within(key);
        }
    }
    // Checked after the values, so a faulty or unknown key is reported before a missing one.
    for (const auto& f : fields)
        if (f.limits.required && !object.contains(f.name)) throw FieldError(f.name, "missing");
}

void CopyFields(const std::vector<FieldRef>& src, std::vector<FieldRef>& dst, const CloneContext& ctx,
                std::string_view what) {
    const std::string owner = what.empty() ? std::string("a clone") : std::string(what);
    if (src.size() != dst.size())
        throw std::logic_error("cloning " + owner + ": the source describes " + std::to_string(src.size()) +
                               " fields, the copy " + std::to_string(dst.size()));
    for (std::size_t i = 0; i < src.size(); ++i) {
        // Values are untyped pointers, so the types must match before copy runs. FieldOpsFor keeps
        // one static table per type, so comparing addresses compares types. Fields before a
        // mismatch have already been copied.
        if (src[i].ops != dst[i].ops || src[i].name != dst[i].name)
            throw std::logic_error("cloning " + owner + ": field " + std::to_string(i) + " is '" + src[i].name +
                                   "' in the source but '" + dst[i].name + "' in the copy, or of another type");
        src[i].ops->copy(src[i].value, dst[i].value, ctx);
    }
}

void SaveFields(const std::vector<FieldRef>& fields, const SaveContext& ctx, Json& out) {
    out = Json::object();
    for (const auto& f : fields) f.ops->toJson(f.value, ctx, out[f.name]);
}

std::string FieldText(const FieldRef& field, const SaveContext& ctx) {
    Json j;
    field.ops->toJson(field.value, ctx, j);
    return j.dump();
}

}  // namespace engine
