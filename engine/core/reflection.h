#pragma once
// Editor fields: each component describes its fields once through a visitor; the same
// description serves loading from content, cloning templates and the object browser.
//
// Only the forward declaration of nlohmann::json is seen here: every component includes this
// header, and the readers and writers per field type live out of line in reflection.cpp.

#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "engine/core/handle.h"
#include "engine/math/quaternion.h"

namespace engine {

using Json = nlohmann::json;

class Object;
class Component;
class FieldVisitor;

/// A field value that does not fit its description. Field() is the path of the faulty value
/// inside what was being read ("Areas[0].Cost", empty when the fault is the whole thing); the
/// reader of a file adds file, object and component (see LoadError).
class FieldError : public std::runtime_error {
public:
    explicit FieldError(const std::string& reason) : FieldError("", reason) {}
    FieldError(std::string field, std::string reason);
    const std::string& Field() const { return m_Field; }
    const std::string& Reason() const { return m_Reason; }
    /// The same fault seen one level out: `outer` is the enclosing field name or "[index]".
    FieldError Within(std::string_view outer) const;

private:
    std::string m_Field, m_Reason;
};

/// Resolves references while loading: object paths to objects.
class LoadContext {
public:
    virtual ~LoadContext() = default;
    /// The object named by a reference value (a path); throws FieldError when it does not exist.
    virtual Object* ResolveObject(const Json& value) = 0;
};

/// Maps references inside a cloned hierarchy to their copies.
class CloneContext {
public:
    virtual ~CloneContext() = default;
    virtual Object* Remap(Object* original) const = 0;
    virtual Component* Remap(Component* original) const = 0;
};

/// Describes how to read a reference back as text (for saving and the object browser).
class SaveContext {
public:
    virtual ~SaveContext() = default;
    virtual Json Reference(const Object* target) const = 0;
};

/// Optional limits on a field, checked when it is loaded. Numbers (and each component of a
/// vector) must lie within the bounds; strings must not be empty with `nonEmpty`; an enum with
/// `names` is written as one of those names (value = position in the list); a `required` field
/// must be present. On a list, the limits apply to each item (`required` to the list itself).
struct FieldLimits {
    double min = -std::numeric_limits<double>::infinity();
    double max = std::numeric_limits<double>::infinity();
    bool minOpen = false, maxOpen = false;
    bool nonEmpty = false;
    bool required = false;
    const char* const* names = nullptr;
    std::size_t nameCount = 0;

    bool HasBounds() const { return min > -std::numeric_limits<double>::infinity() || max < std::numeric_limits<double>::infinity(); }
};

/// Within [min, max].
constexpr FieldLimits Range(double min, double max) { return {.min = min, .max = max}; }
/// min or more.
constexpr FieldLimits AtLeast(double min) { return {.min = min}; }
/// More than min.
constexpr FieldLimits Above(double min) { return {.min = min, .minOpen = true}; }
/// Less than max.
constexpr FieldLimits Below(double max) { return {.max = max, .maxOpen = true}; }
/// A string that must not be empty.
inline constexpr FieldLimits NonEmpty{.nonEmpty = true};
/// A field the file must give.
inline constexpr FieldLimits Required{.required = true};
/// An enum written by name; `names` is in value order and must outlive the description.
template <std::size_t N>
constexpr FieldLimits EnumNames(const char* const (&names)[N]) {
    return {.names = names, .nameCount = N};
}

/// Several limits on one field, in the order given (bounds narrow, flags add up).
FieldLimits Combine(const FieldLimits& a, const FieldLimits& b);

enum class FieldKind { Bool, Int, Float, String, Vector2, Vector3, Quaternion, Color, Enum, ObjectRef, ComponentRef, List, Record, Event, Optional };

struct FieldOps {
    FieldKind kind;
    void (*fromJson)(const Json&, void*, LoadContext&, const FieldLimits&);
    void (*toJson)(const void*, const SaveContext&, Json& out);
    void (*copy)(const void* src, void* dst, const CloneContext&);
};

template <class T>
const FieldOps& FieldOpsFor();

class FieldVisitor {
public:
    virtual ~FieldVisitor() = default;
    virtual void Visit(std::string_view name, const FieldOps& ops, void* value, const FieldLimits& limits) = 0;

    /// Declares one editor field, with optional limits: `v.Field("Damage", Damage, Range(0, 1000))`.
    template <class T, class... L>
    void Field(std::string_view name, T& value, const L&... limits) {
        static_assert((std::is_same_v<L, FieldLimits> && ...), "field limits are Range, AtLeast, Above, Below, NonEmpty, Required, EnumNames");
        FieldLimits all;
        ((all = Combine(all, limits)), ...);
        Visit(name, FieldOpsFor<T>(), &value, all);
    }
};

/// One described field of a described thing, as collected by DescribedFields.
struct FieldRef {
    std::string name;
    const FieldOps* ops;
    void* value;
    FieldLimits limits;
};

/// The fields a describable thing declares, in declaration order.
template <class T>
std::vector<FieldRef> DescribedFields(T& describable);

/// Reads described fields from a JSON object; an unknown key, a value that does not fit and a
/// missing required field are FieldErrors naming the field. This is the one place every field
/// of every file is read.
void LoadFields(std::vector<FieldRef>& fields, const Json& object, LoadContext& ctx,
                const std::vector<std::string_view>& reservedKeys = {});
/// Copies each described field of src into the same field of dst. Both must be described alike
/// (same names, same types, same order); anything else is a fault of the engine and throws
/// std::logic_error naming `what` and the field.
void CopyFields(const std::vector<FieldRef>& src, std::vector<FieldRef>& dst, const CloneContext& ctx,
                std::string_view what = "");
/// Writes described fields as a JSON object.
void SaveFields(const std::vector<FieldRef>& fields, const SaveContext& ctx, Json& out);
/// One field as JSON text (the object browser).
std::string FieldText(const FieldRef& field, const SaveContext& ctx);

namespace detail {

template <class T>
concept MemberDescribable = requires(T& t, FieldVisitor& v) { t.Describe(v); };
// Settings records that live in headers without the engine's reflection describe themselves
// with a free function found by argument-dependent lookup: `void Describe(FieldVisitor&, T&)`.
template <class T>
concept FreeDescribable = requires(T& t, FieldVisitor& v) { Describe(v, t); };
template <class T>
concept Describable = MemberDescribable<T> || FreeDescribable<T>;

template <class T>
void DescribeInto(T& t, FieldVisitor& v) {
    if constexpr (MemberDescribable<T>) t.Describe(v);
    else Describe(v, t);
}

/// A record's check of its whole content after loading (member OnValidate or free Validate).
template <class T>
void ValidateRecord(T& t) {
    if constexpr (requires { t.OnValidate(); }) t.OnValidate();
    else if constexpr (requires { Validate(t); }) Validate(t);
}

template <class T>
struct IsVector : std::false_type {};
template <class T, class A>
struct IsVector<std::vector<T, A>> : std::true_type {
    using Element = T;
};

template <class T>
struct IsOptional : std::false_type {};
template <class T>
struct IsOptional<std::optional<T>> : std::true_type {
    using Inner = T;
};

template <class T>
struct IsHandle : std::false_type {};
template <class T>
struct IsHandle<Handle<T>> : std::true_type {
    using Target = T;
};

[[noreturn]] void TypeMismatch(const char* expected, const Json& got);
/// A value as messages quote it: its JSON text, cut short past a few dozen characters.
std::string Excerpt(const Json& value);
Vector2 Vector2FromJson(const Json& j);
Vector3 Vector3FromJson(const Json& j);
Quaternion QuaternionFromJson(const Json& j);
Color ColorFromJson(const Json& j);
Component* FindComponentForHandle(Object* object, Component* (*finder)(Object*), const char* typeName);

// Readers per field type, out of line so that no component sees the JSON library.
bool ReadBool(const Json& j);
std::int64_t ReadSigned(const Json& j, std::int64_t lowest, std::int64_t highest, const FieldLimits& limits);
std::uint64_t ReadUnsigned(const Json& j, std::uint64_t highest, const FieldLimits& limits);
std::int64_t ReadEnum(const Json& j, std::int64_t lowest, std::int64_t highest, const FieldLimits& limits);
double ReadNumber(const Json& j, double largest, const FieldLimits& limits);
std::string ReadString(const Json& j, const FieldLimits& limits);
void CheckVector(const float* values, int count, const FieldLimits& limits);
bool IsNull(const Json& j);
std::size_t ReadListSize(const Json& j);
const Json& ListItem(const Json& j, std::size_t index);
void RequireObject(const Json& j);

void WriteBool(Json& out, bool v);
void WriteSigned(Json& out, std::int64_t v);
void WriteUnsigned(Json& out, std::uint64_t v);
void WriteNumber(Json& out, double v);
void WriteString(Json& out, const std::string& v);
void WriteFloats(Json& out, const float* values, int count);
void WriteReference(Json& out, const SaveContext& ctx, const Object* target);
void WriteNull(Json& out);
void MakeList(Json& out);
Json& AppendItem(Json& list);

template <class T>
Component* FindOfType(Object* object);

template <class T>
constexpr FieldKind KindOf() {
    if constexpr (std::is_same_v<T, bool>) return FieldKind::Bool;
    else if constexpr (std::is_enum_v<T>) return FieldKind::Enum;
    else if constexpr (std::is_integral_v<T>) return FieldKind::Int;
    else if constexpr (std::is_floating_point_v<T>) return FieldKind::Float;
    else if constexpr (std::is_same_v<T, std::string>) return FieldKind::String;
    else if constexpr (std::is_same_v<T, Vector2>) return FieldKind::Vector2;
    else if constexpr (std::is_same_v<T, Vector3>) return FieldKind::Vector3;
    else if constexpr (std::is_same_v<T, Quaternion>) return FieldKind::Quaternion;
    else if constexpr (std::is_same_v<T, Color>) return FieldKind::Color;
    else if constexpr (IsHandle<T>::value) {
        if constexpr (std::is_same_v<typename IsHandle<T>::Target, Object>) return FieldKind::ObjectRef;
        else return FieldKind::ComponentRef;
    } else if constexpr (IsVector<T>::value) return FieldKind::List;
    else if constexpr (IsOptional<T>::value) return FieldKind::Optional;
    else return FieldKind::Record;
}

/// Reads a described record: an object of its fields, then its own check.
template <class T>
void ReadRecord(const Json& j, T& v, LoadContext& ctx) {
    RequireObject(j);
    auto fields = DescribedFields(v);
    LoadFields(fields, j, ctx);
    ValidateRecord(v);
}

}  // namespace detail

template <class T>
std::vector<FieldRef> DescribedFields(T& describable) {
    struct Collector final : FieldVisitor {
        std::vector<FieldRef> fields;
        void Visit(std::string_view name, const FieldOps& ops, void* value, const FieldLimits& limits) override {
            fields.push_back({std::string(name), &ops, value, limits});
        }
    } collector;
    detail::DescribeInto(describable, collector);
    return std::move(collector.fields);
}

// Editor-style events (lists of object, component, method) have their own field support.
class EventList;
template <>
const FieldOps& FieldOpsFor<EventList>();

template <class T>
const FieldOps& FieldOpsFor() {
    using namespace detail;
    static const FieldOps ops = [] {
        FieldOps o{};
        o.kind = KindOf<T>();
        o.fromJson = [](const Json& j, void* p, LoadContext& ctx, const FieldLimits& limits) {
            T& v = *static_cast<T*>(p);
            if constexpr (std::is_same_v<T, bool>) {
                v = ReadBool(j);
            } else if constexpr (std::is_enum_v<T>) {
                using U = std::underlying_type_t<T>;
                v = static_cast<T>(ReadEnum(j, static_cast<std::int64_t>(std::numeric_limits<U>::min()),
                                            static_cast<std::int64_t>(std::numeric_limits<U>::max()), limits));
            } else if constexpr (std::is_integral_v<T> && std::is_signed_v<T>) {
                v = static_cast<T>(ReadSigned(j, std::numeric_limits<T>::min(), std::numeric_limits<T>::max(), limits));
            } else if constexpr (std::is_integral_v<T>) {
                v = static_cast<T>(ReadUnsigned(j, std::numeric_limits<T>::max(), limits));
            } else if constexpr (std::is_floating_point_v<T>) {
                v = static_cast<T>(ReadNumber(j, static_cast<double>(std::numeric_limits<T>::max()), limits));
            } else if constexpr (std::is_same_v<T, std::string>) {
                v = ReadString(j, limits);
            } else if constexpr (std::is_same_v<T, Vector2>) {
                v = Vector2FromJson(j);
                const float values[] = {v.x, v.y};
                CheckVector(values, 2, limits);
            } else if constexpr (std::is_same_v<T, Vector3>) {
                v = Vector3FromJson(j);
                const float values[] = {v.x, v.y, v.z};
                CheckVector(values, 3, limits);
            } else if constexpr (std::is_same_v<T, Quaternion>) {
                v = QuaternionFromJson(j);
            } else if constexpr (std::is_same_v<T, Color>) {
                v = ColorFromJson(j);
            } else if constexpr (IsHandle<T>::value) {
                using Target = typename IsHandle<T>::Target;
                if (IsNull(j)) {
                    v = nullptr;
                } else if constexpr (std::is_same_v<Target, Object>) {
                    v = ctx.ResolveObject(j);
                } else {
                    Object* obj = ctx.ResolveObject(j);
                    v = static_cast<Target*>(FindComponentForHandle(obj, &FindOfType<Target>, Target::kTypeName.data()));
                }
            } else if constexpr (IsVector<T>::value) {
                using E = typename IsVector<T>::Element;
                const std::size_t n = ReadListSize(j);
                FieldLimits itemLimits = limits;
                itemLimits.required = false;
                v.clear();
                v.resize(n);
                for (std::size_t i = 0; i < n; ++i) {
                    try {
                        FieldOpsFor<E>().fromJson(ListItem(j, i), &v[i], ctx, itemLimits);
                    } catch (const FieldError& e) {
                        throw e.Within("[" + std::to_string(i) + "]");
                    }
                }
            } else if constexpr (IsOptional<T>::value) {
                v.emplace();
                FieldOpsFor<typename IsOptional<T>::Inner>().fromJson(j, &*v, ctx, limits);
            } else {
                static_assert(Describable<T>, "field type has no field support and no Describe");
                ReadRecord(j, v, ctx);
            }
        };
        o.toJson = [](const void* p, const SaveContext& ctx, Json& out) {
            const T& v = *static_cast<const T*>(p);
            if constexpr (std::is_same_v<T, bool>) {
                WriteBool(out, v);
            } else if constexpr (std::is_enum_v<T>) {
                WriteSigned(out, static_cast<std::int64_t>(v));
            } else if constexpr (std::is_integral_v<T> && std::is_signed_v<T>) {
                WriteSigned(out, v);
            } else if constexpr (std::is_integral_v<T>) {
                WriteUnsigned(out, v);
            } else if constexpr (std::is_floating_point_v<T>) {
                WriteNumber(out, static_cast<double>(v));
            } else if constexpr (std::is_same_v<T, std::string>) {
                WriteString(out, v);
            } else if constexpr (std::is_same_v<T, Vector2>) {
                const float values[] = {v.x, v.y};
                WriteFloats(out, values, 2);
            } else if constexpr (std::is_same_v<T, Vector3>) {
                const float values[] = {v.x, v.y, v.z};
                WriteFloats(out, values, 3);
            } else if constexpr (std::is_same_v<T, Quaternion>) {
                Vector3 e = v.EulerAngles();
                const float values[] = {e.x, e.y, e.z};
                WriteFloats(out, values, 3);
            } else if constexpr (std::is_same_v<T, Color>) {
                const float values[] = {v.r, v.g, v.b, v.a};
                WriteFloats(out, values, 4);
            } else if constexpr (IsHandle<T>::value) {
                auto* target = v.Get();
                if (!target) WriteNull(out);
                else if constexpr (std::is_same_v<typename IsHandle<T>::Target, Object>) WriteReference(out, ctx, target);
                else WriteReference(out, ctx, target->GetObject());
            } else if constexpr (IsVector<T>::value) {
                using E = typename IsVector<T>::Element;
                MakeList(out);
                for (const auto& e : v) FieldOpsFor<E>().toJson(&e, ctx, AppendItem(out));
            } else if constexpr (IsOptional<T>::value) {
                if (v) FieldOpsFor<typename IsOptional<T>::Inner>().toJson(&*v, ctx, out);
                else WriteNull(out);
            } else {
                auto fields = DescribedFields(const_cast<T&>(v));
                SaveFields(fields, ctx, out);
            }
        };
        o.copy = [](const void* src, void* dst, const CloneContext& ctx) {
            const T& s = *static_cast<const T*>(src);
            T& d = *static_cast<T*>(dst);
            if constexpr (IsHandle<T>::value) {
                using Target = typename IsHandle<T>::Target;
                Target* target = s.Get();
                if constexpr (std::is_same_v<Target, Object>) d = ctx.Remap(target);
                else d = static_cast<Target*>(ctx.Remap(static_cast<Component*>(target)));
            } else if constexpr (IsVector<T>::value) {
                using E = typename IsVector<T>::Element;
                d.clear();
                d.resize(s.size());
                for (std::size_t i = 0; i < s.size(); ++i) FieldOpsFor<E>().copy(&s[i], &d[i], ctx);
            } else if constexpr (IsOptional<T>::value) {
                if (!s) {
                    d.reset();
                } else {
                    d.emplace();
                    FieldOpsFor<typename IsOptional<T>::Inner>().copy(&*s, &*d, ctx);
                }
            } else if constexpr (KindOf<T>() == FieldKind::Record) {
                auto sf = DescribedFields(const_cast<T&>(s));
                auto df = DescribedFields(d);
                CopyFields(sf, df, ctx, "a record");
            } else {
                d = s;
            }
        };
        return o;
    }();
    return ops;
}

}  // namespace engine
