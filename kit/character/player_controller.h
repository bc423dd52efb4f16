#pragma once
// The hero's input handling: reads the input layer and drives the hero's motor. Its presence
// marks the hero's object.
//
// Each frame it first runs the game's melee step (Hooks::MeleeStep), before any other control
// is read; then, while the hero's third-person controller is on, it turns the movement axes into
// a world movement (through the mobile input controller's stick frame when the object has one,
// otherwise relative to the camera) and passes that and the buttons on.

#include <string>

#include "engine/core/object.h"

namespace kit {

class PlayerController : public engine::Component {
    TETHER_COMPONENT(PlayerController)
public:
    /// Input names read (axes, then buttons).
    std::string HorizontalAxis = "Horizontal";
    std::string VerticalAxis = "Vertical";
    std::string FireButton = "Fire1";
    std::string AimButton = "Aim";
    std::string ReloadButton = "Reload";
    std::string CrouchButton = "Crouch";
    std::string CoverButton = "Cover";
    std::string JumpButton = "Jump";
    /// Held: the movement is halved, so full stick or W gives the motor's walk speed, not its run.
    std::string WalkButton = "Walk";
    void Describe(engine::FieldVisitor& v) override {
        v.Field("HorizontalAxis", HorizontalAxis);
        v.Field("VerticalAxis", VerticalAxis);
        v.Field("FireButton", FireButton);
        v.Field("AimButton", AimButton);
        v.Field("ReloadButton", ReloadButton);
        v.Field("CrouchButton", CrouchButton);
        v.Field("CoverButton", CoverButton);
        v.Field("JumpButton", JumpButton);
        v.Field("WalkButton", WalkButton);
    }

    void Update() override;
};

}  // namespace kit
