#pragma once
// The police's tests' scene: the armed enemies' yard (sidewalk "Ped" west, road east) with a hero, a
// population controller following him, a wanted row of five icons and a police spawner on its own
// object, and police templates built in code (armed enemies with PoliceDeath).

#include <vector>

#include "engine/ui/ui_components.h"
#include "game/enemy_ai/test_support/armed_scene.h"
#include "game/police/create_police_ai.h"
#include "game/police/stars_manager.h"
#include "kit/city/population_controller.h"

namespace game::test {

struct PoliceScene : ArmedScene {
    PoliceScene();

    /// A police unit template: a gunman with PoliceDeath, on "Police", health not flagged AI.
    engine::Object* AddPoliceTemplate(const char* name = "Officer");
    /// The spawner's kinds from caps, all cloning Template (an empty cap list leaves them as they are).
    void SetKinds(const std::vector<int>& caps);
    /// Sets the wanted level directly, with no pause before it falls (the manager has started).
    void SetStars(float stars);

    kit::CharacterMotor* Hero = nullptr;
    kit::PopulationController* Population = nullptr;
    StarsManager* Stars = nullptr;
    std::vector<engine::Image*> Icons;
    CreatePoliceAI* Spawner = nullptr;
    engine::Object* Template = nullptr;
};

/// A StarsManager over a row of icons (horizontal fill), starting at the next frame.
StarsManager* AddStarsManager(engine::World& world, int icons, std::vector<engine::Image*>* out = nullptr);

}  // namespace game::test
