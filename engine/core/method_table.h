#pragma once
// Operations callable by name: named messages, scheduled calls and editor-style events all
// reach a component's registered methods through its type's table.

#include <any>
#include <functional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "engine/core/reflection.h"

namespace engine {

class Component;

/// Interned name of a message or method; comparing ids is cheaper than comparing text.
using NameId = int;
/// The id of a name, interned on first use.
NameId InternName(std::string_view name);
/// The text of an interned id.
const std::string& NameOf(NameId id);

enum class ArgKind { None, Bool, Int, Float, String, Other };

struct MethodEntry {
    NameId id;
    std::string name;
    ArgKind argKind;
    /// Calls the method; arg is nullptr for a call with no argument.
    std::function<void(Component&, const std::any* arg)> call;
};

namespace detail {
template <class P>
constexpr ArgKind ArgKindOf() {
    using D = std::decay_t<P>;
    if constexpr (std::is_same_v<D, bool>) return ArgKind::Bool;
    else if constexpr (std::is_integral_v<D> || std::is_enum_v<D>) return ArgKind::Int;
    else if constexpr (std::is_floating_point_v<D>) return ArgKind::Float;
    else if constexpr (std::is_same_v<D, std::string>) return ArgKind::String;
    else return ArgKind::Other;
}
/// Reads an argument of type D from a call's value, converting between number types.
template <class D>
const D* ArgAs(const std::any* arg, D& storage) {
    if (!arg) return nullptr;
    if (auto* p = std::any_cast<D>(arg)) return p;
    if constexpr (std::is_arithmetic_v<D> || std::is_enum_v<D>) {
        if (auto* i = std::any_cast<int>(arg)) { storage = static_cast<D>(*i); return &storage; }
        if (auto* f = std::any_cast<float>(arg)) { storage = static_cast<D>(*f); return &storage; }
        if (auto* d = std::any_cast<double>(arg)) { storage = static_cast<D>(*d); return &storage; }
        if (auto* b = std::any_cast<bool>(arg)) { storage = static_cast<D>(*b); return &storage; }
    }
    if constexpr (std::is_same_v<D, std::string>) {
        if (auto* s = std::any_cast<const char*>(arg)) { storage = *s; return &storage; }
    }
    return nullptr;
}
void ReportBadArgument(const Component& c, std::string_view method);
}  // namespace detail

class MethodTable {
public:
    /// Registers a method with no argument, or one whose argument is passed by value or const reference.
    template <class T, class R>
    void Add(std::string_view name, R (T::*method)()) {
        Push(name, ArgKind::None, [method](Component& c, const std::any*) { (static_cast<T&>(c).*method)(); });
    }
    template <class T, class R, class P>
    void Add(std::string_view name, R (T::*method)(P)) {
        using D = std::decay_t<P>;
        Push(name, detail::ArgKindOf<P>(), [method, n = std::string(name)](Component& c, const std::any* arg) {
            D storage{};
            const D* value = detail::ArgAs<D>(arg, storage);
            if (!value) {
                if (arg) {
                    detail::ReportBadArgument(c, n);
                    return;
                }
                value = &storage;  // called with no argument: the parameter's default value
            }
            (static_cast<T&>(c).*method)(*value);
        });
    }

    const MethodEntry* Find(NameId id) const {
        for (const auto& e : m_Entries)
            if (e.id == id) return &e;
        return nullptr;
    }
    const MethodEntry* Find(std::string_view name) const { return Find(InternName(name)); }
    const std::vector<MethodEntry>& Entries() const { return m_Entries; }

private:
    void Push(std::string_view name, ArgKind kind, std::function<void(Component&, const std::any*)> fn);
    std::vector<MethodEntry> m_Entries;
};

}  // namespace engine
