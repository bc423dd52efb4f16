#pragma once
// Objects: named, tagged, layered containers of components, arranged in a hierarchy.

#include <any>
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/transform.h"

namespace engine {

class World;

class Object {
public:
    ~Object();
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    const std::string& Name() const { return m_Name; }
    void SetName(std::string name) { m_Name = std::move(name); }
    const std::string& Tag() const { return m_Tag; }
    void SetTag(std::string tag) { m_Tag = std::move(tag); }
    bool CompareTag(std::string_view tag) const { return m_Tag == tag; }
    /// Physics layer [0..31].
    int Layer() const { return m_Layer; }
    void SetLayer(int layer);

    bool ActiveSelf() const { return m_ActiveSelf; }
    /// Active itself and every ancestor active (templates never are).
    bool ActiveInHierarchy() const { return m_ActiveInHierarchy; }
    /// Activates or deactivates; deactivation disables components and stops their timed sequences.
    void SetActive(bool active);

    Transform& GetTransform() const { return *m_Transform; }
    World& GetWorld() const { return *m_World; }
    /// Unique within its world, in creation order (never reused).
    std::uint64_t Id() const { return m_Id; }
    /// Slash-separated names from the root, e.g. "Canvas/Pause/Resume".
    std::string Path() const;
    /// Kept alive across scene loads.
    bool IsPersistent() const { return m_Persistent; }
    /// A template (never active, never found by searches; cloned with Instantiate).
    bool IsTemplate() const { return m_Template; }
    bool IsDestroyed() const { return m_Destroyed; }
    bool IsDestroyQueued() const { return m_DestroyQueued; }

    // --- Components ---
    template <class T, class... Args>
    T* AddComponent(Args&&... args) {
        static_assert(std::is_base_of_v<Component, T>);
        auto c = std::make_unique<T>(std::forward<Args>(args)...);
        T* raw = c.get();
        Attach(std::move(c));
        return raw;
    }
    /// Adds a component made by its type (for content); returns it.
    Component* AddComponent(const ComponentType& type);

    /// First component of type T (or derived from it) on this object.
    template <class T>
    T* GetComponent() const {
        if constexpr (std::is_same_v<T, Transform>) {
            return m_Transform;
        } else {
            // Asked of the same objects for the same few types every frame: the last answers are kept
            // (misses too) until a component is added or destroyed, since a failed cast walks the
            // whole class chain of every component.
            const std::type_info* type = &typeid(T);
            for (const Lookup& l : m_Lookups)
                if (l.Type == type) return static_cast<T*>(const_cast<void*>(l.Found));
            T* found = nullptr;
            for (const auto& c : m_Components) {
                if (c->m_Destroyed) continue;
                if (auto* t = dynamic_cast<T*>(c.get())) {
                    found = t;
                    break;
                }
            }
            m_Lookups[m_NextLookup] = {type, found};
            m_NextLookup = static_cast<std::uint8_t>((m_NextLookup + 1) % kLookups);
            return found;
        }
    }
    template <class T>
    std::vector<T*> GetComponents() const {
        std::vector<T*> out;
        for (const auto& c : m_Components)
            if (!c->m_Destroyed)
                if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
        return out;
    }
    /// On this object or its descendants, depth first; inactive ones only if asked.
    template <class T>
    T* GetComponentInChildren(bool includeInactive = false) const {
        if (includeInactive || m_ActiveInHierarchy)
            if (T* t = GetComponent<T>()) return t;
        for (Transform* child : m_Transform->Children())
            if (T* t = child->GetObject()->GetComponentInChildren<T>(includeInactive)) return t;
        return nullptr;
    }
    template <class T>
    std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const {
        std::vector<T*> out;
        CollectInChildren<T>(out, includeInactive);
        return out;
    }
    /// On this object or its ancestors.
    template <class T>
    T* GetComponentInParent() const {
        for (const Object* o = this; o; o = o->Parent())
            if (T* t = o->GetComponent<T>()) return t;
        return nullptr;
    }
    /// A component by its type name (or a base type's name); nullptr when absent.
    Component* GetComponentByTypeName(std::string_view typeName) const;
    const std::vector<std::unique_ptr<Component>>& Components() const { return m_Components; }

    Object* Parent() const;

    // --- Named messages ---
    /// Calls every component of this object that has a method of this name, disabled ones
    /// included; no receiver is not an error.
    void SendMessage(std::string_view message) const { SendMessage(InternName(message), nullptr); }
    template <class A>
    void SendMessage(std::string_view message, A&& arg) const {
        std::any value(std::forward<A>(arg));
        SendMessage(InternName(message), &value);
    }
    void SendMessage(NameId message, const std::any* arg) const;
    /// The same message to this object and every descendant.
    void BroadcastMessage(std::string_view message) const;

    const std::shared_ptr<Anchor>& GetAnchor() const { return m_Anchor; }

private:
    friend class World;
    friend class Component;
    friend class Transform;
    Object(World& world, std::string name);

    void Attach(std::unique_ptr<Component> component);
    void RefreshHierarchyActive();
    template <class T>
    void CollectInChildren(std::vector<T*>& out, bool includeInactive) const {
        if (includeInactive || m_ActiveInHierarchy)
            for (T* t : GetComponents<T>()) out.push_back(t);
        for (Transform* child : m_Transform->Children())
            child->GetObject()->CollectInChildren<T>(out, includeInactive);
    }

    // What GetComponent found for a type, until the components change (ForgetLookups).
    struct Lookup {
        const std::type_info* Type = nullptr;
        const void* Found = nullptr;
    };
    static constexpr std::size_t kLookups = 4;
    void ForgetLookups() const {
        m_Lookups = {};
        m_NextLookup = 0;
    }

    World* m_World;
    std::uint64_t m_Id = 0;
    std::string m_Name;
    std::string m_Tag = "Untagged";
    int m_Layer = 0;
    bool m_ActiveSelf = true;
    bool m_ActiveInHierarchy = false;
    bool m_Persistent = false;
    bool m_Template = false;
    bool m_Constructing = false;  // lifecycle held back while content fills it in
    bool m_DestroyQueued = false;
    bool m_Destroyed = false;
    std::size_t m_WorldIndex = 0;
    std::shared_ptr<Anchor> m_Anchor;
    Transform* m_Transform = nullptr;
    std::vector<std::unique_ptr<Component>> m_Components;
    mutable std::array<Lookup, kLookups> m_Lookups{};
    mutable std::uint8_t m_NextLookup = 0;
};

template <class T>
T* Component::GetComponent() const {
    return m_Object ? m_Object->GetComponent<T>() : nullptr;
}

template <class T>
void Handle<T>::Reset(T* target) {
    if (!target) {
        m_Anchor.reset();
        return;
    }
    m_Anchor = target->GetAnchor();
}

namespace detail {
template <class T>
Component* FindOfType(Object* object) {
    return object ? object->GetComponent<T>() : nullptr;
}
}  // namespace detail

}  // namespace engine
