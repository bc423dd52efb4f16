/*
 * Runs lists of method calls by name and moves such lists between JSON, memory and cloned objects.
 * Loading checks each entry against the target's real components and method table, and turns its
 * argument into the C++ type the method declares, so that Invoke can later look up by name and
 * pass the value on. Invoke resolves targets afresh on each run, content calls first and code
 * listeners after. Listeners are neither saved nor cloned.
 */
#include "engine/core/events.h"

#include <nlohmann/json.hpp>

#include "engine/core/object.h"
#include "engine/core/world.h"
#include "engine/log/log.h"

namespace engine {

void EventList::AddCall(Object* target, std::string component, std::string method, std::any arg) {
    m_Calls.push_back({Handle<Object>(target), std::move(component), std::move(method), std::move(arg)});
}

void EventList::Invoke() const {
    // Copies: a call may change this list (a panel rebinding its buttons).
    std::vector<EventCall> calls = m_Calls;
    for (const auto& call : calls) {
        // Resolved at its turn, so a target destroyed by an earlier call in the same run is
        // skipped too.
        Object* target = call.target.Get();
        if (!target) continue;
        const std::any* arg = call.arg.has_value() ? &call.arg : nullptr;
        if (call.component == "Object") {
            if (call.method == "SetActive") {
                // The pointer form of any_cast gives null on another type, so a missing or
                // non-boolean argument means true: false switches the object off, 3 switches it
                // on.
                const bool* on = arg ? std::any_cast<bool>(arg) : nullptr;
                target->SetActive(on ? *on : true);
            }
            continue;
        }
        Component* c = target->GetComponentByTypeName(call.component);
        if (!c) {
            Log().warn("event target '{}' has no {} component", target->Path(), call.component);
            continue;
        }
        if (!c->CallMethod(call.method, arg))
            Log().warn("{} on '{}' has no method {}", call.component, target->Path(), call.method);
    }
    // Copied after the calls have run: a listener added by one of them is heard in this run, one
    // added by another listener waits for the next.
    auto listeners = m_Listeners;
    for (const auto& l : listeners) l();
}

namespace {
// A whole number such as 3 is accepted for a float, but 3.0 is refused for an int.
std::any ArgFromJson(const Json& j, ArgKind kind) {
    switch (kind) {
        case ArgKind::None: throw FieldError("the method takes no argument");
        case ArgKind::Bool:
            if (!j.is_boolean()) detail::TypeMismatch("a boolean argument", j);
            return j.get<bool>();
        case ArgKind::Int:
            if (!j.is_number_integer()) detail::TypeMismatch("an integer argument", j);
            return j.get<int>();
        case ArgKind::Float:
            if (!j.is_number()) detail::TypeMismatch("a number argument", j);
            return j.get<float>();
        case ArgKind::String:
            if (!j.is_string()) detail::TypeMismatch("a text argument", j);
            return j.get<std::string>();
        case ArgKind::Other: break;
    }
    throw FieldError("the method's argument cannot be set in content");
}
}  // namespace

template <>
const FieldOps& FieldOpsFor<EventList>() {
    static const FieldOps ops = [] {
        FieldOps o{};
        o.kind = FieldKind::Event;
        o.fromJson = [](const Json& j, void* p, LoadContext& ctx, const FieldLimits&) {
            auto& list = *static_cast<EventList*>(p);
            if (!j.is_array()) detail::TypeMismatch("a list of calls", j);
            // The old calls go first and entries are added one by one, so a failure at entry [2]
            // leaves the list holding the first two.
            list.Calls().clear();
            for (std::size_t i = 0; i < j.size(); ++i) {
                const Json& e = j[i];
                std::string where = "[" + std::to_string(i) + "] ";
                if (!e.is_object() || !e.contains("target") || !e.contains("method") || !e["method"].is_string())
                    throw FieldError(where + "expected {\"target\": path, \"component\": type, \"method\": name}");
                // A misspelt key such as "args" stops the load here instead of quietly leaving the
                // call without its argument.
                for (auto it = e.begin(); it != e.end(); ++it)
                    if (it.key() != "target" && it.key() != "component" && it.key() != "method" && it.key() != "arg")
                        throw FieldError(where + "unknown key '" + it.key() + "'");
                Object* target = nullptr;
                try {
                    target = ctx.ResolveObject(e["target"]);
                } catch (const FieldError& err) {
                    throw FieldError(where + err.what());
                }
                // value() throws the JSON library's own error on a non-string, so this check comes
                // first to give a FieldError with the entry's position.
                if (e.contains("component") && !e["component"].is_string())
                    throw FieldError(where + "component: expected a type name, found " + detail::Excerpt(e["component"]));
                std::string component = e.value("component", std::string("Object"));
                std::string method = e["method"].get<std::string>();
                std::any arg;
                if (component == "Object") {
                    if (method != "SetActive") throw FieldError(where + "objects only offer SetActive");
                    if (e.contains("arg")) {
                        if (!e["arg"].is_boolean()) detail::TypeMismatch("a boolean argument", e["arg"]);
                        arg = e["arg"].get<bool>();
                    }
                } else {
                    // Components are looked up while loading, so the target must already have them
                    // when this field is read.
                    Component* c = target->GetComponentByTypeName(component);
                    if (!c) throw FieldError(where + "object '" + target->Path() + "' has no " + component + " component");
                    const MethodEntry* m = c->Type().methods.Find(method);
                    if (!m) throw FieldError(where + component + " has no method '" + method + "'");
                    // Without "arg" the value stays empty even if the method declares one, and the
                    // method is then called with a null argument pointer.
                    if (e.contains("arg")) {
                        try {
                            arg = ArgFromJson(e["arg"], m->argKind);
                        } catch (const FieldError& err) {
                            throw FieldError(where + method + ": " + err.what());
                        }
                    }
                }
                list.AddCall(target, component, method, arg);
            }
        };
        o.toJson = [](const void* p, const SaveContext& ctx, Json& out) {
            const auto& list = *static_cast<const EventList*>(p);
            Json arr = Json::array();
            for (const auto& c : list.Calls()) {
                // Every inner pair starts with a string, so the list builds a JSON object and not
                // an array; a destroyed target is written as null.
                Json e{{"target", c.target ? ctx.Reference(c.target.Get()) : Json()},
                       {"component", c.component},
                       {"method", c.method}};
                if (auto* b = std::any_cast<bool>(&c.arg)) e["arg"] = *b;
                else if (auto* i = std::any_cast<int>(&c.arg)) e["arg"] = *i;
                else if (auto* f = std::any_cast<float>(&c.arg)) e["arg"] = *f;
                else if (auto* s = std::any_cast<std::string>(&c.arg)) e["arg"] = *s;
                arr.push_back(e);
            }
            out = std::move(arr);
        };
        o.copy = [](const void* src, void* dst, const CloneContext& ctx) {
            const auto& s = *static_cast<const EventList*>(src);
            auto& d = *static_cast<EventList*>(dst);
            // Only the calls of the destination are replaced; its listeners stay as they are.
            d.Calls().clear();
            for (const auto& c : s.Calls()) d.AddCall(ctx.Remap(c.target.Get()), c.component, c.method, c.arg);
        };
        return o;
    }();
    return ops;
}

}  // namespace engine
