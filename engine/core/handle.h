#pragma once
// Weak references between objects and components: a handle to something destroyed reads as
// missing, so game code can hold references across frames without owning anything.

#include <memory>
#include <type_traits>

namespace engine {

class Object;
class Component;

/// Shared by a live object or component and every handle to it; cleared when it is destroyed.
struct Anchor {
    void* target = nullptr;
};

template <class T>
class Handle {
public:
    Handle() = default;
    Handle(std::nullptr_t) {}
    Handle(T* target) { Reset(target); }
    template <class U, class = std::enable_if_t<std::is_base_of_v<T, U> && !std::is_same_v<T, U>>>
    Handle(const Handle<U>& other) : Handle(other.Get()) {}

    void Reset(T* target = nullptr);

    /// The target, or nullptr once it has been destroyed (or was never set).
    T* Get() const {
        if (!m_Anchor || !m_Anchor->target) return nullptr;
        if constexpr (std::is_same_v<T, Object>) {
            return static_cast<Object*>(m_Anchor->target);
        } else {
            return static_cast<T*>(static_cast<Component*>(m_Anchor->target));
        }
    }
    T* operator->() const { return Get(); }
    T& operator*() const { return *Get(); }
    explicit operator bool() const { return Get() != nullptr; }
    bool operator==(const Handle& o) const { return Get() == o.Get(); }
    bool operator==(const T* p) const { return Get() == p; }
    /// True when it once pointed at something that has since been destroyed.
    bool IsDestroyed() const { return m_Anchor && !m_Anchor->target; }

private:
    std::shared_ptr<Anchor> m_Anchor;
};

}  // namespace engine
