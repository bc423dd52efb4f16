/*
 * Gives method names small integer ids, stores each type's callable methods under those ids, and
 * lets a component reach its world's sequences and scheduled calls. A component keeps little logic
 * of its own here: it passes itself, plus an interned name where a method is meant, to the world,
 * which it finds through its object. Calls that need the world therefore require an attached
 * object. The name table and the type registry are each one instance for the whole program, made
 * on first use.
 */
#include "engine/core/component.h"

#include <algorithm>
#include <deque>
#include <unordered_map>

#include "engine/core/object.h"
#include "engine/core/world.h"
#include "engine/log/log.h"

namespace engine {

namespace {
struct TransparentHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
};
struct NameTable {
    std::unordered_map<std::string, NameId, TransparentHash, std::equal_to<>> ids;
    // A deque does not move its elements when it grows at the end, so references handed out by
    // NameOf stay valid.
    std::deque<std::string> names;
};
NameTable& Names() {
    static NameTable table;
    return table;
}
}  // namespace

NameId InternName(std::string_view name) {
    auto& t = Names();
    auto it = t.ids.find(name);
    if (it != t.ids.end()) return it->second;
    // The id is the index the name is about to take in the deque, so ids run 0, 1, 2 and entries
    // must not be removed or reordered.
    NameId id = static_cast<NameId>(t.names.size());
    t.names.emplace_back(name);
    t.ids.emplace(t.names.back(), id);
    return id;
}

const std::string& NameOf(NameId id) { return Names().names.at(static_cast<std::size_t>(id)); }

void MethodTable::Push(std::string_view name, ArgKind kind, std::function<void(Component&, const std::any*)> fn) {
    NameId id = InternName(name);
    for (auto& e : m_Entries)
        if (e.id == id) {
            e.argKind = kind;
            e.call = std::move(fn);  // a derived type's registration replaces the base's
            return;
        }
    m_Entries.push_back({id, std::string(name), kind, std::move(fn)});
}

void detail::ReportBadArgument(const Component& c, std::string_view method) {
    Log().warn("{}.{} on '{}' received an argument of the wrong type; call skipped", c.Type().name, method,
               c.GetObject() ? c.GetObject()->Name() : std::string("?"));
}

// Stored as a Component pointer, because Handle casts the void pointer back to Component before
// going on to the derived type.
Component::Component() : m_Anchor(std::make_shared<Anchor>()) { m_Anchor->target = this; }

Component::~Component() { m_Anchor->target = nullptr; }

Transform& Component::GetTransform() const { return m_Object->GetTransform(); }

World& Component::GetWorld() const { return m_Object->GetWorld(); }

void Component::SetEnabled(bool enabled) {
    if (m_Enabled == enabled) return;
    m_Enabled = enabled;
    if (m_Object) m_Object->GetWorld().RefreshLive(this);
}

SequenceRef Component::StartSequence(Sequence sequence) {
    return GetWorld().Sequences().Start(this, std::move(sequence), {}, false);
}

SequenceRef Component::StartSequence(std::string_view name, Sequence sequence) {
    return GetWorld().Sequences().Start(this, std::move(sequence), name, true);
}

void Component::StopSequence(std::string_view name) {
    // The matching runs are gathered first, so a Stop that alters m_Runs cannot disturb the loop
    // over it.
    std::vector<SequencePromise*> matching;
    for (auto* run : m_Runs)
        if (run->byName && run->name == name) matching.push_back(run);
    for (auto* run : matching) GetWorld().Sequences().Stop(run);
}

void Component::StopSequence(const SequenceRef& run) {
    if (auto* p = run.Get(); p && p->owner == this) GetWorld().Sequences().Stop(p);
}

void Component::StopAllSequences() {
    if (m_Runs.empty() || !m_Object) return;
    std::vector<SequencePromise*> runs = m_Runs;
    for (auto* run : runs) m_Object->GetWorld().Sequences().Stop(run);
}

void Component::Invoke(std::string_view method, float delay) { GetWorld().Invoke(this, InternName(method), delay); }

void Component::InvokeRepeating(std::string_view method, float delay, float rate) {
    GetWorld().Invoke(this, InternName(method), delay, rate);
}

void Component::CancelInvoke(std::string_view method) { GetWorld().CancelInvoke(this, InternName(method)); }

// Ids start at 0, so -1 cannot be mistaken for a method name.
void Component::CancelInvoke() { GetWorld().CancelInvoke(this, -1); }

bool Component::IsInvoking(std::string_view method) const { return GetWorld().IsInvoking(this, InternName(method)); }

// True means the name was found, even if the method then threw: a std::exception goes to the world
// as a fault of this component and does not reach the caller.
bool Component::CallMethod(std::string_view method, const std::any* arg) {
    const MethodEntry* entry = Type().methods.Find(method);
    if (!entry) return false;
    try {
        entry->call(*this, arg);
    } catch (const std::exception& e) {
        GetWorld().ReportComponentFault(this, method, e.what());
    }
    return true;
}

ComponentRegistry& ComponentRegistry::Instance() {
    static ComponentRegistry registry;
    return registry;
}

void ComponentRegistry::Add(const ComponentType* type) {
    // TypeOf keeps one static per type, so comparing addresses is enough to ignore a repeated
    // registration.
    if (std::find(m_Types.begin(), m_Types.end(), type) == m_Types.end()) m_Types.push_back(type);
}

const ComponentType* ComponentRegistry::Find(std::string_view name) const {
    for (auto* t : m_Types)
        if (t->name == name) return t;
    return nullptr;
}

std::vector<const ComponentType*> ComponentRegistry::All() const { return m_Types; }

}  // namespace engine
