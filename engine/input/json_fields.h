#pragma once
// Reading the input files (bindings, timelines) as JSON, with faults as InputError naming the
// file. Their fields are read through the engine's field pipeline (engine/core/load_error.h).

#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

#include "engine/input/input_error.h"

namespace engine {

/// Parses a whole file; throws InputError naming the file for a missing file or bad JSON.
nlohmann::json ReadJsonFile(const std::string& path);
/// Parses text; sourceName stands for the file in errors.
nlohmann::json ParseJsonText(std::string_view text, const std::string& sourceName);

}  // namespace engine
