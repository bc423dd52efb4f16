#pragma once

namespace engine {
class World;
}

namespace game {

/// Registers the loading screen, main menu, level selection and splash components, and adds the
/// loading bar's fill ("loading") and the shown level buttons ("levelSelection") to the report.
void InstallMenus(engine::World& world);

}  // namespace game
