#pragma once
// The character kit's motor, cover, controllers, camera and sounds, made known to content by name.

namespace kit {

/// Registers CharacterMotor, Cover, PlayerController, ThirdPersonController,
/// MobileInputController, FollowCamera and CharacterSounds (once at start-up; repeating is harmless).
void RegisterMotorComponents();

}  // namespace kit
