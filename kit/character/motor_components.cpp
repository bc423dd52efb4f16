/*
 * Hands the component types to the shared ComponentRegistry, one Register call per type. A
 * component type added to this group needs its own call here, because nothing in the function
 * finds types by itself.
 */
#include "kit/character/motor_components.h"

#include "kit/character/character_motor.h"
#include "kit/character/character_sounds.h"
#include "kit/character/cover.h"
#include "kit/character/follow_camera.h"
#include "kit/character/mobile_input_controller.h"
#include "kit/character/player_controller.h"
#include "kit/character/third_person_controller.h"

namespace kit {

void RegisterMotorComponents() {
    auto& registry = engine::ComponentRegistry::Instance();
    registry.Register<CharacterMotor>();
    registry.Register<Cover>();
    registry.Register<PlayerController>();
    registry.Register<ThirdPersonController>();
    registry.Register<MobileInputController>();
    registry.Register<FollowCamera>();
    registry.Register<CharacterSounds>();
}

}  // namespace kit
