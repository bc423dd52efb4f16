#pragma once
// `tether --validate`: loads and checks everything a run would read, without running it.

#include <filesystem>
#include <optional>
#include <string>

namespace tether {

/// Loads the input bindings, the physics layers, the navigation settings, every animator
/// controller, every scene of the build list and every template (and the timeline, when one is
/// given); throws the first LoadError (or InputError), naming its file.
void CheckContent(const std::filesystem::path& contentDir, const std::optional<std::string>& timeline);

}  // namespace tether
