/*
 * Calls each registered section with the world and gathers the results by name.
 */
#include "engine/core/report.h"

#include <nlohmann/json.hpp>

namespace engine {

Json ReportSystem::Build(World& world) const {
    Json out = Json::object();
    for (const auto& [name, section] : m_Sections) out[name] = section(world);
    return out;
}

}  // namespace engine
