#pragma once
// Components: behaviour attached to objects, called by the world at fixed moments of a frame.

#include <any>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/handle.h"
#include "engine/core/method_table.h"
#include "engine/core/reflection.h"
#include "engine/core/sequence.h"

namespace engine {

class Object;
class Transform;
class World;
class Component;
class Collider;
class Rigidbody;
struct Collision;

/// Which per-frame callbacks a component type overrides; only those are dispatched.
enum CallbackMask : std::uint32_t {
    kCallsUpdate = 1u << 0,
    kCallsFixedUpdate = 1u << 1,
    kCallsLateUpdate = 1u << 2,
    kTakesRootMotion = 1u << 3,
};

/// Run-time description of a component type: its name, how to make one, what it overrides
/// and which methods it offers by name.
struct ComponentType {
    std::string name;
    std::function<std::unique_ptr<Component>()> create;  // null for abstract types
    std::uint32_t callbacks = 0;
    MethodTable methods;
};

template <class T>
const ComponentType& TypeOf();

namespace detail {
template <class T>
concept HasMethods = requires(MethodTable& t) { T::DescribeMethods(t); };
}  // namespace detail

/// Declares a component class to the runtime. Put it first in the class body.
#define TETHER_COMPONENT(T)                                                                 \
public:                                                                                     \
    static constexpr std::string_view kTypeName = #T;                                        \
    const ::engine::ComponentType& Type() const override { return ::engine::TypeOf<T>(); } \
    template <class>                                                                        \
    friend const ::engine::ComponentType& ::engine::TypeOf();                               \
                                                                                            \
public:

class Component {
public:
    static constexpr std::string_view kTypeName = "Component";
    Component();
    virtual ~Component();
    Component(const Component&) = delete;
    Component& operator=(const Component&) = delete;

    virtual const ComponentType& Type() const = 0;

    // Lifecycle and frame callbacks; see DESIGN.md for their order.
    virtual void Awake() {}
    virtual void OnEnable() {}
    virtual void Start() {}
    virtual void Update() {}
    virtual void FixedUpdate() {}
    virtual void LateUpdate() {}
    virtual void OnDisable() {}
    virtual void OnDestroy() {}
    /// A trigger collider of this object touched other (once per entry).
    virtual void OnTriggerEnter(Collider& /*other*/) {}
    virtual void OnTriggerExit(Collider& /*other*/) {}
    /// A solid collider of this object started touching another.
    virtual void OnCollisionEnter(const Collision& /*collision*/) {}
    /// The object's animator produced root motion this frame; only called for components
    /// that declare they take it (see Animator).
    virtual void OnAnimatorMove() {}

    /// Editor fields of this component (for loading, cloning and the object browser).
    virtual void Describe(FieldVisitor& /*visitor*/) {}
    /// Called once content has set every field; throws FieldError for a setup the component cannot
    /// work with, which stops the load with the file, object and component named.
    virtual void OnValidate() {}

    Object* GetObject() const { return m_Object; }
    Transform& GetTransform() const;
    World& GetWorld() const;

    bool Enabled() const { return m_Enabled; }
    /// Enables or disables per-frame callbacks (timed sequences keep running).
    void SetEnabled(bool enabled);
    /// Enabled and on an object active in the hierarchy.
    bool IsActiveAndEnabled() const { return m_Live; }
    bool IsDestroyed() const { return m_Destroyed; }
    /// The callbacks this component's type overrides (CallbackMask bits).
    std::uint32_t Callbacks() const { return m_Callbacks; }

    // Convenience lookups on the same object.
    template <class T>
    T* GetComponent() const;

    // --- Timed sequences ---
    /// Runs a sequence at once up to its first wait; it then belongs to this component.
    SequenceRef StartSequence(Sequence sequence);
    /// Same, remembering the name so that StopSequence(name) can stop it.
    SequenceRef StartSequence(std::string_view name, Sequence sequence);
    /// Stops the runs that were started under this name (runs started without a name go on).
    void StopSequence(std::string_view name);
    void StopSequence(const SequenceRef& run);
    void StopAllSequences();
    /// Number of runs of this component that have not finished.
    int RunningSequences() const { return static_cast<int>(m_Runs.size()); }

    // --- Scheduled calls ---
    /// Calls the registered method `method` of this component after delay scaled seconds.
    void Invoke(std::string_view method, float delay);
    /// Calls it after delay, then every rate scaled seconds.
    void InvokeRepeating(std::string_view method, float delay, float rate);
    void CancelInvoke(std::string_view method);
    void CancelInvoke();
    bool IsInvoking(std::string_view method) const;

    /// Calls a registered method of this component by name; false when there is none.
    bool CallMethod(std::string_view method, const std::any* arg = nullptr);

    const std::shared_ptr<Anchor>& GetAnchor() const { return m_Anchor; }

private:
    friend class Object;
    friend class World;
    friend struct SequencePromise;
    friend class Scheduler;

    Object* m_Object = nullptr;
    std::shared_ptr<Anchor> m_Anchor;
    bool m_Enabled = true;
    bool m_Awoken = false;
    bool m_Live = false;  // OnEnable delivered, in the dispatch lists
    bool m_Started = false;
    bool m_StartQueued = false;
    bool m_Destroyed = false;
    bool m_RemovalQueued = false;
    std::uint32_t m_Callbacks = 0;
    int m_ListIndex[3] = {-1, -1, -1};
    std::vector<SequencePromise*> m_Runs;
};

/// Built-in behaviour base: plain components derive from this to get TETHER_COMPONENT.
template <class T>
const ComponentType& TypeOf() {
    static const ComponentType type = [] {
        ComponentType t;
        t.name = std::string(T::kTypeName);
        if constexpr (!std::is_abstract_v<T> && std::is_default_constructible_v<T>) {
            t.create = [] { return std::unique_ptr<Component>(new T()); };
        }
        if constexpr (!std::is_same_v<decltype(&T::Update), void (Component::*)()>) t.callbacks |= kCallsUpdate;
        if constexpr (!std::is_same_v<decltype(&T::FixedUpdate), void (Component::*)()>)
            t.callbacks |= kCallsFixedUpdate;
        if constexpr (!std::is_same_v<decltype(&T::LateUpdate), void (Component::*)()>)
            t.callbacks |= kCallsLateUpdate;
        if constexpr (!std::is_same_v<decltype(&T::OnAnimatorMove), void (Component::*)()>)
            t.callbacks |= kTakesRootMotion;
        if constexpr (detail::HasMethods<T>) T::DescribeMethods(t.methods);
        return t;
    }();
    return type;
}

/// Component types known by name, for content.
class ComponentRegistry {
public:
    static ComponentRegistry& Instance();
    template <class T>
    void Register() {
        Add(&TypeOf<T>());
    }
    void Add(const ComponentType* type);
    const ComponentType* Find(std::string_view name) const;
    std::vector<const ComponentType*> All() const;

private:
    std::vector<const ComponentType*> m_Types;
};

}  // namespace engine
