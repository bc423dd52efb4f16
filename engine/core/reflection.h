#pragma once
// Editor fields: each component describes its fields once through a visitor; the same
// description serves loading from content, cloning templates and the debug inspector.

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/handle.h"
#include "engine/math/quaternion.h"

namespace engine {

using Json = nlohmann::json;

class Object;
class Component;
class FieldVisitor;

/// A field value that does not fit its description; the loader adds file, object and component.
class FieldError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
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

/// Describes how to read a reference back as text (for saving and the inspector).
class SaveContext {
public:
    virtual ~SaveContext() = default;
    virtual Json Reference(const Object* target) const = 0;
};

enum class FieldKind { Bool, Int, Float, String, Vector2, Vector3, Quaternion, Color, Enum, ObjectRef, ComponentRef, List, Record, Event };

struct FieldOps {
    FieldKind kind;
    void (*fromJson)(const Json&, void*, LoadContext&);
    Json (*toJson)(const void*, const SaveContext&);
    void (*copy)(const void* src, void* dst, const CloneContext&);
};

template <class T>
const FieldOps& FieldOpsFor();

class FieldVisitor {
public:
    virtual ~FieldVisitor() = default;
    virtual void Visit(std::string_view name, const FieldOps& ops, void* value) = 0;

    /// Declares one editor field.
    template <class T>
    void Field(std::string_view name, T& value) {
        Visit(name, FieldOpsFor<T>(), &value);
    }
};

/// One described field of a described thing, as collected by DescribedFields.
struct FieldRef {
    std::string name;
    const FieldOps* ops;
    void* value;
};

/// The fields a describable thing declares, in declaration order.
template <class T>
std::vector<FieldRef> DescribedFields(T& describable) {
    struct Collector final : FieldVisitor {
        std::vector<FieldRef> fields;
        void Visit(std::string_view name, const FieldOps& ops, void* value) override {
            fields.push_back({std::string(name), &ops, value});
        }
    } collector;
    describable.Describe(collector);
    return std::move(collector.fields);
}

/// Reads described fields from a JSON object; an unknown key is an error naming it.
void LoadFields(std::vector<FieldRef>& fields, const Json& object, LoadContext& ctx,
                const std::vector<std::string_view>& reservedKeys = {});
/// Copies each described field of src into the same field of dst.
void CopyFields(const std::vector<FieldRef>& src, std::vector<FieldRef>& dst, const CloneContext& ctx);
/// Writes described fields as a JSON object.
Json SaveFields(const std::vector<FieldRef>& fields, const SaveContext& ctx);

namespace detail {

template <class T>
concept Describable = requires(T& t, FieldVisitor& v) { t.Describe(v); };

template <class T>
struct IsVector : std::false_type {};
template <class T, class A>
struct IsVector<std::vector<T, A>> : std::true_type {
    using Element = T;
};

template <class T>
struct IsHandle : std::false_type {};
template <class T>
struct IsHandle<Handle<T>> : std::true_type {
    using Target = T;
};

[[noreturn]] void TypeMismatch(const char* expected, const Json& got);
Vector2 Vector2FromJson(const Json& j);
Vector3 Vector3FromJson(const Json& j);
Quaternion QuaternionFromJson(const Json& j);
Color ColorFromJson(const Json& j);
Component* FindComponentForHandle(Object* object, Component* (*finder)(Object*), const char* typeName);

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
    else return FieldKind::Record;
}

}  // namespace detail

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
        o.fromJson = [](const Json& j, void* p, LoadContext& ctx) {
            T& v = *static_cast<T*>(p);
            if constexpr (std::is_same_v<T, bool>) {
                if (!j.is_boolean()) TypeMismatch("a boolean", j);
                v = j.get<bool>();
            } else if constexpr (std::is_enum_v<T>) {
                if (!j.is_number_integer()) TypeMismatch("an integer (enum value)", j);
                v = static_cast<T>(j.get<std::int64_t>());
            } else if constexpr (std::is_integral_v<T>) {
                if (!j.is_number_integer()) TypeMismatch("an integer", j);
                v = static_cast<T>(j.get<std::int64_t>());
            } else if constexpr (std::is_floating_point_v<T>) {
                if (!j.is_number()) TypeMismatch("a number", j);
                v = j.get<T>();
            } else if constexpr (std::is_same_v<T, std::string>) {
                if (!j.is_string()) TypeMismatch("a string", j);
                v = j.get<std::string>();
            } else if constexpr (std::is_same_v<T, Vector2>) {
                v = Vector2FromJson(j);
            } else if constexpr (std::is_same_v<T, Vector3>) {
                v = Vector3FromJson(j);
            } else if constexpr (std::is_same_v<T, Quaternion>) {
                v = QuaternionFromJson(j);
            } else if constexpr (std::is_same_v<T, Color>) {
                v = ColorFromJson(j);
            } else if constexpr (IsHandle<T>::value) {
                using Target = typename IsHandle<T>::Target;
                if (j.is_null()) {
                    v = nullptr;
                } else if constexpr (std::is_same_v<Target, Object>) {
                    v = ctx.ResolveObject(j);
                } else {
                    Object* obj = ctx.ResolveObject(j);
                    v = static_cast<Target*>(FindComponentForHandle(obj, &FindOfType<Target>, Target::kTypeName.data()));
                }
            } else if constexpr (IsVector<T>::value) {
                using E = typename IsVector<T>::Element;
                if (!j.is_array()) TypeMismatch("a list", j);
                v.clear();
                v.resize(j.size());
                for (std::size_t i = 0; i < j.size(); ++i) {
                    try {
                        FieldOpsFor<E>().fromJson(j[i], &v[i], ctx);
                    } catch (const FieldError& e) {
                        throw FieldError("[" + std::to_string(i) + "] " + e.what());
                    }
                }
            } else {
                static_assert(Describable<T>, "field type has no field support and no Describe");
                if (!j.is_object()) TypeMismatch("an object", j);
                auto fields = DescribedFields(v);
                LoadFields(fields, j, ctx);
            }
        };
        o.toJson = [](const void* p, const SaveContext& ctx) -> Json {
            const T& v = *static_cast<const T*>(p);
            if constexpr (std::is_enum_v<T>) {
                return static_cast<std::int64_t>(v);
            } else if constexpr (std::is_arithmetic_v<T> || std::is_same_v<T, std::string>) {
                return v;
            } else if constexpr (std::is_same_v<T, Vector2>) {
                return Json::array({v.x, v.y});
            } else if constexpr (std::is_same_v<T, Vector3>) {
                return Json::array({v.x, v.y, v.z});
            } else if constexpr (std::is_same_v<T, Quaternion>) {
                Vector3 e = v.EulerAngles();
                return Json::array({e.x, e.y, e.z});
            } else if constexpr (std::is_same_v<T, Color>) {
                return Json::array({v.r, v.g, v.b, v.a});
            } else if constexpr (IsHandle<T>::value) {
                auto* target = v.Get();
                if (!target) return nullptr;
                if constexpr (std::is_same_v<typename IsHandle<T>::Target, Object>) return ctx.Reference(target);
                else return ctx.Reference(target->GetObject());
            } else if constexpr (IsVector<T>::value) {
                using E = typename IsVector<T>::Element;
                Json arr = Json::array();
                for (const auto& e : v) arr.push_back(FieldOpsFor<E>().toJson(&e, ctx));
                return arr;
            } else {
                auto fields = DescribedFields(const_cast<T&>(v));
                return SaveFields(fields, ctx);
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
            } else if constexpr (KindOf<T>() == FieldKind::Record) {
                auto sf = DescribedFields(const_cast<T&>(s));
                auto df = DescribedFields(d);
                CopyFields(sf, df, ctx);
            } else {
                d = s;
            }
        };
        return o;
    }();
    return ops;
}

}  // namespace engine
