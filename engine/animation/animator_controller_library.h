#pragma once
// Controllers of a content folder by name, each file read once and shared by every animator
// that plays it (a crowd of pedestrians holds one controller).

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "engine/animation/animator_controller.h"

namespace engine {

class AnimatorControllerLibrary {
public:
    /// directory holds the controller files (content/animators).
    explicit AnimatorControllerLibrary(std::string directory);

    /// The controller "<directory>/<name>.json" (name may carry the ".json" itself); loaded on
    /// first use. Throws AnimatorLoadError when the file is missing or malformed.
    std::shared_ptr<const AnimatorController> Get(std::string_view name);
    /// Loads every controller file of the directory, so a malformed one stops a run before its
    /// first frame; throws AnimatorLoadError naming the first bad file.
    void LoadAll();
    /// Number of controllers loaded so far.
    size_t LoadedCount() const;
    const std::string& Directory() const { return m_Directory; }

private:
    std::string m_Directory;
    mutable std::mutex m_Mutex;
    std::map<std::string, std::shared_ptr<const AnimatorController>, std::less<>> m_Loaded;
};

}  // namespace engine
