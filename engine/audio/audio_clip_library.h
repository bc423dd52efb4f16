#pragma once
// Clips of a content folder by name ("punch" is "<folder>/punch.wav"), each read once.

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "engine/audio/audio_clip.h"

namespace engine {

class AudioClipLibrary {
public:
    /// directory holds the sound files (content/sounds).
    explicit AudioClipLibrary(std::string directory);

    /// The clip of that name (a ".wav" ending is optional); throws AudioError when the file is
    /// missing or cannot be read.
    std::shared_ptr<const AudioClip> Get(std::string_view name);
    /// Like Get, but logs a warning once per name and returns null instead of throwing: for
    /// game code, where a missing sound is skipped.
    std::shared_ptr<const AudioClip> Find(std::string_view name);
    /// Names of the .wav files in the folder, sorted.
    std::vector<std::string> Available() const;
    const std::string& Directory() const { return m_Directory; }

private:
    std::string m_Directory;
    std::mutex m_Mutex;
    std::map<std::string, std::shared_ptr<const AudioClip>, std::less<>> m_Loaded;
    std::map<std::string, bool, std::less<>> m_Missing;
};

}  // namespace engine
