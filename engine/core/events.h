#pragma once
// Editor-style events: lists of (object, component, method) set in content, plus listeners
// added by code. Buttons, dialogue lines and intros call them.

#include <any>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/handle.h"
#include "engine/core/reflection.h"

namespace engine {

class Object;

/// One call set in content. The component "Object" stands for the object itself (SetActive).
struct EventCall {
    Handle<Object> target;
    std::string component;
    std::string method;
    std::any arg;  // empty for a call without argument
};

class EventList {
public:
    /// Runs every content call, then every listener; missing targets are skipped.
    void Invoke() const;
    void AddListener(std::function<void()> listener) { m_Listeners.push_back(std::move(listener)); }
    void RemoveAllListeners() { m_Listeners.clear(); }
    std::vector<EventCall>& Calls() { return m_Calls; }
    const std::vector<EventCall>& Calls() const { return m_Calls; }
    /// Adds a call as content would.
    void AddCall(Object* target, std::string component, std::string method, std::any arg = {});

private:
    std::vector<EventCall> m_Calls;
    std::vector<std::function<void()>> m_Listeners;
};

}  // namespace engine
