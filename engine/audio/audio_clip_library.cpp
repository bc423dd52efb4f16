/*
 * Maps clip names to loaded clips: a file is read when its name is first asked for, and later
 * calls share the same clip. One mutex guards both the loaded clips and the names already warned
 * about.
 */
#include "engine/audio/audio_clip_library.h"

#include <algorithm>
#include <filesystem>

#include "engine/log/log.h"

namespace engine {

namespace {
std::string Key(std::string_view name) {
    std::string key(name);
    if (key.size() > 4 && key.ends_with(".wav")) key.resize(key.size() - 4);
    return key;
}
}  // namespace

AudioClipLibrary::AudioClipLibrary(std::string directory) : m_Directory(std::move(directory)) {}

std::shared_ptr<const AudioClip> AudioClipLibrary::Get(std::string_view name) {
    std::string key = Key(name);
    std::lock_guard lock(m_Mutex);
    auto it = m_Loaded.find(key);
    if (it != m_Loaded.end()) return it->second;
    // A failed load throws before the emplace, so nothing is cached and the next call tries the
    // file again.
    auto clip = AudioClip::LoadWav((std::filesystem::path(m_Directory) / (key + ".wav")).string());
    m_Loaded.emplace(key, clip);
    return clip;
}

std::shared_ptr<const AudioClip> AudioClipLibrary::Find(std::string_view name) {
    try {
        return Get(name);
    } catch (const AudioError& e) {
        // Get's own lock is released as the exception leaves it, so the mutex can be taken again
        // here.
        std::lock_guard lock(m_Mutex);
        if (m_Missing.emplace(Key(name), true).second) Log().warn("{}", e.what());
        return nullptr;
    }
}

std::vector<std::string> AudioClipLibrary::Available() const {
    std::vector<std::string> names;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(m_Directory, error))
        if (entry.path().extension() == ".wav") names.push_back(entry.path().stem().string());
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace engine
