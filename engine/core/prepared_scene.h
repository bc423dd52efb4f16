#pragma once
// What an asynchronous scene load made off the main thread (checked content, a navigation
// mesh), in typed parts that the builder and the systems take over when the scene replaces the
// running one.

#include <functional>
#include <memory>
#include <string>
#include <typeindex>
#include <unordered_map>

namespace engine {

struct SceneInfo;

class PreparedScene {
public:
    template <class T>
    void Put(std::shared_ptr<T> part) {
        m_Parts[std::type_index(typeid(T))] = std::move(part);
    }
    /// The part of this type; nullptr when no preparer made one.
    template <class T>
    T* Part() const {
        auto it = m_Parts.find(std::type_index(typeid(T)));
        return it == m_Parts.end() ? nullptr : static_cast<T*>(it->second.get());
    }

private:
    std::unordered_map<std::type_index, std::shared_ptr<void>> m_Parts;
};

/// One step of an asynchronous load, run on the loader's worker thread in the order the steps were
/// added. It must not touch the world; it reports the share of its own work done [0..1] through
/// `progress` and throws, with a one-line message, when the scene cannot be loaded.
using ScenePreparer =
    std::function<void(const SceneInfo& scene, PreparedScene& prepared, const std::function<void(float)>& progress)>;

}  // namespace engine
