#pragma once
// Sections of the run report (`tether --report FILE`): systems and game code add what a
// reviewer or a test should see from outside (panels, saved progress, the hero's state...).

#include <functional>
#include <map>
#include <string>

#include "engine/core/reflection.h"
#include "engine/core/world.h"

namespace engine {

class ReportSystem final : public WorldSystem {
public:
    using Section = std::function<Json(World&)>;
    /// Adds or replaces the section `name`.
    void Add(const std::string& name, Section section) { m_Sections[name] = std::move(section); }
    void Remove(const std::string& name) { m_Sections.erase(name); }
    /// Every section, by name.
    Json Build(World& world) const;

private:
    std::map<std::string, Section> m_Sections;
};

}  // namespace engine
