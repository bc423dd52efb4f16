/*
 * Caches controllers by file stem behind one mutex, loading each on first request.
 */
#include "engine/animation/animator_controller_library.h"

#include <algorithm>
#include <filesystem>
#include <vector>

namespace engine {

AnimatorControllerLibrary::AnimatorControllerLibrary(std::string directory) : m_Directory(std::move(directory)) {}

std::shared_ptr<const AnimatorController> AnimatorControllerLibrary::Get(std::string_view name) {
    std::string key(name);
    // Both spellings share one cache entry.
    if (key.size() > 5 && key.ends_with(".json")) key.resize(key.size() - 5);
    // Held through the load, so two threads asking for the same name do not both read the file.
    std::lock_guard lock(m_Mutex);
    auto it = m_Loaded.find(key);
    if (it != m_Loaded.end()) return it->second;
    auto path = (std::filesystem::path(m_Directory) / (key + ".json")).string();
    // A throw here leaves nothing cached, so the next call tries the file again.
    auto controller = AnimatorController::LoadFile(path);
    m_Loaded.emplace(key, controller);
    return controller;
}

void AnimatorControllerLibrary::LoadAll() {
    std::error_code ec;
    if (!std::filesystem::is_directory(m_Directory, ec)) return;
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(m_Directory, ec))
        if (entry.path().extension() == ".json") files.push_back(entry.path());
    std::sort(files.begin(), files.end());  // the first fault reported is the same every run
    // Get takes the mutex itself, so it must not be held here.
    for (const auto& f : files) Get(f.stem().string());
}

size_t AnimatorControllerLibrary::LoadedCount() const {
    std::lock_guard lock(m_Mutex);
    return m_Loaded.size();
}

}  // namespace engine
