#pragma once
// The street yard (see StreetYard) set up for the pedestrian tests: pedestrians are made like the
// content template.

#include <string>

#include "game/npc/test_support/street_yard.h"

namespace game::test {

struct PedestrianScene : StreetYard {
    /// A pedestrian standing at `at`, built like the content template (AICharacterControl,
    /// ThirdPersonCharacter, agent on "Ped", body, capsule, animator, audio, skeleton, figure).
    engine::Object* AddPedestrian(const engine::Vector3& at, const std::string& name = "Pedestrian");
    /// The same as a template (inactive, for the population controller to clone).
    engine::Object* MakePedestrianTemplate();

private:
    void BuildPedestrian(engine::Object& o);
};

}  // namespace game::test
