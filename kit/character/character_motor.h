#pragma once
// The character motor: moves a kit character (the hero or an armed enemy) from per-frame
// inputs. Controllers (the player's, an AI) call the Input* operations during Update; the motor
// acts on them once, late in the frame, and forgets them, so a held control is given every frame.
//
// The body is the object's CapsuleCollider with a dynamic Rigidbody (rotation frozen), moved by
// setting its horizontal velocity; gravity and contacts stay with physics. The object's origin is
// at the character's feet. Without a body the motor moves the object itself.
//
// Covers: a character takes a cover when it moves into its back face, stands still right behind
// it, or is told to (InputTakeCover). In a cover it slides along the back face, carries on into an
// adjacent cover at an end, crouches behind a low cover unless aiming over it, and at a tall
// cover's end steps out past the corner to aim ("peeks"), stepping back when the aim ends.
//
// Weapons are slots: 0 is bare hands, slot i (1..WeaponCount) is Weapons[i - 1]. Only the gun of
// the current slot has its object active.

#include <vector>

#include "engine/core/object.h"
#include "engine/math/quaternion.h"
#include "kit/character/cover.h"

namespace engine {
class Animator;
class CapsuleCollider;
class Rigidbody;
}  // namespace engine

namespace kit {

class Gun;

/// How a motor uses covers.
struct MotorCoverSettings {
    /// A cover whose box rises more than this above its bottom is tall [m].
    float TallThreshold = 1.5f;
    /// Within this distance of a tall cover's end a character is at its corner and aims out [m].
    float CornerAimTriggerDistance = 0.6f;
    /// How far inside a low cover's ends a character keeps [m].
    float LowSideEnterRadius = 0.5f;
    /// Largest gap between the capsule and a back face at which the cover is taken [m].
    float EnterDistance = 0.4f;
    /// Moving within this angle of straight into a back face takes the cover [deg].
    float EnterAngle = 50.0f;
    /// Standing still right behind a cover takes it (how an AI settles at the spot it walked to).
    bool TakeWhenStill = true;
    /// How far from a cover the cover input still finds it [m].
    float SearchRadius = 2.5f;
    /// Moving within this angle of straight away from the cover leaves it [deg].
    float LeaveAngle = 60.0f;
    /// Sliding speed along a cover [m/s].
    float SlideSpeed = 2.2f;
    /// Pushing past an end with no adjacent cover this long leaves the cover [s].
    float EndHoldTime = 0.35f;
    /// How far past a tall cover's end the body's centre steps to aim [m].
    float PeekDistance = 0.45f;
    /// Speed of stepping out and back [m/s].
    float PeekSpeed = 4.0f;
    /// After leaving a cover, none is taken by moving or standing for this long [s].
    float RetakeDelay = 0.5f;

    void Describe(engine::FieldVisitor& v) {
        v.Field("TallThreshold", TallThreshold);
        v.Field("CornerAimTriggerDistance", CornerAimTriggerDistance);
        v.Field("LowSideEnterRadius", LowSideEnterRadius);
        v.Field("EnterDistance", EnterDistance);
        v.Field("EnterAngle", EnterAngle);
        v.Field("TakeWhenStill", TakeWhenStill);
        v.Field("SearchRadius", SearchRadius);
        v.Field("LeaveAngle", LeaveAngle);
        v.Field("SlideSpeed", SlideSpeed);
        v.Field("EndHoldTime", EndHoldTime);
        v.Field("PeekDistance", PeekDistance);
        v.Field("PeekSpeed", PeekSpeed);
        v.Field("RetakeDelay", RetakeDelay);
    }
};

class CharacterMotor : public engine::Component {
    TETHER_COMPONENT(CharacterMotor)
public:
    /// Guns by slot: slot i + 1 is Weapons[i].
    std::vector<engine::Handle<Gun>> Weapons;
    /// Slot held when the scene starts.
    int StartWeapon = 0;
    MotorCoverSettings CoverSettings;
    /// Speeds at movement magnitude 0.5 and 1 [m/s].
    float WalkSpeed = 1.6f;
    float RunSpeed = 4.5f;
    /// Top speeds while crouching and while aiming [m/s].
    float CrouchSpeed = 1.3f;
    float AimSpeed = 2.2f;
    /// Speeding up and slowing down on the ground [m/s²]; in the air only AirControl of it.
    float Acceleration = 20.0f;
    float Deceleration = 28.0f;
    float AirControl = 0.25f;
    /// Turn rates: moving freely, and aiming or settling in a cover [deg/s].
    float TurnSpeed = 600.0f;
    float AimTurnSpeed = 900.0f;
    /// Aimed shots only leave once the body faces within this of the target [deg].
    float FireAngle = 40.0f;
    /// Upward speed of a jump [m/s].
    float JumpSpeed = 5.0f;
    /// Gap below the capsule within which the character stands on ground [m].
    float GroundCheckDistance = 0.2f;
    /// Standing height used when the object has no CapsuleCollider [m].
    float Height = 1.8f;
    /// Capsule height while crouching [m].
    float CrouchHeight = 1.1f;
    /// Capsule radius used when the object has no CapsuleCollider [m].
    float Radius = 0.3f;
    /// Height of the pivot (the point cameras follow) as a fraction of the current height.
    float PivotHeight = 0.8f;
    /// Time to raise a gun after switching to it [s].
    float SwitchTime = 0.3f;
    /// Firing with an empty clip starts a reload.
    bool AutoReload = true;

    void Describe(engine::FieldVisitor& v) override;
    static void DescribeMethods(engine::MethodTable& t);

    void Awake() override;
    void Start() override;
    void OnEnable() override;
    void OnDisable() override;
    void LateUpdate() override;
    /// Animation root motion is ignored: the motor alone moves the character.
    void OnAnimatorMove() override {}

    // --- Per-frame inputs (acted on late in this frame) ---
    /// Move along a horizontal direction; magnitude 0 stands, 0.5 walks, 1 runs.
    void InputMovement(const engine::Vector3& direction, float magnitude);
    /// Raise the gun and aim at the fire target.
    void InputAim() { m_In.Aim = true; }
    /// Pull the trigger (aims too).
    void InputFire() { m_In.Fire = true; }
    void InputReload() { m_In.Reload = true; }
    void InputCrouch() { m_In.Crouch = true; }
    void InputJump() { m_In.Jump = true; }
    /// Take up the weapon of a slot (0 bare hands); the current slot or one out of range is ignored.
    void InputWeapon(int slot);
    /// The point the character faces and looks at [world m].
    void InputLookTarget(const engine::Vector3& target);
    /// The point the gun aims at [world m].
    void InputFireTarget(const engine::Vector3& target);
    /// Take the nearest cover in reach (within CoverSettings.SearchRadius behind it).
    void InputTakeCover() { m_In.TakeCover = true; }
    void InputLeaveCover() { m_In.LeaveCover = true; }
    /// In a tall cover: stand at (and peek from) its left or right end.
    void InputStandLeft() { m_In.StandLeft = true; }
    void InputStandRight() { m_In.StandRight = true; }
    /// Stay in the current cover whatever the movement this frame.
    void InputMaintainCover() { m_In.MaintainCover = true; }
    /// Step out at the corner when aiming, whichever way the target lies.
    void InputForcedCornerPeek() { m_In.ForcedPeek = true; }

    // --- Queries ---
    bool IsAlive() const { return m_Alive; }
    bool IsCrouching() const { return m_Crouching; }
    /// In a cover and not stepped out of a tall cover to aim.
    bool IsInCover() const;
    bool IsInTallCover() const;
    /// The cover the character is at (also while peeking out of it); null when none.
    Cover* CurrentCover() const { return m_Cover.Get(); }
    /// At the left (right) end of the current cover.
    bool IsNearLeftCorner() const { return NearCorner(-1); }
    bool IsNearRightCorner() const { return NearCorner(1); }
    /// Stepped out past a tall cover's corner to aim.
    bool IsPeeking() const { return m_Peek != PeekState::None && m_Peek != PeekState::Returning; }
    /// A gun in hand, raised, and not reloading.
    bool IsGunReady() const;
    int CurrentWeapon() const { return m_Weapon; }
    int WeaponCount() const { return static_cast<int>(Weapons.size()); }
    /// The gun of the current slot; null for bare hands or a missing gun.
    Gun* ActiveGun() const;
    bool IsReloading() const;
    bool IsAiming() const { return m_Aiming; }
    bool IsGrounded() const { return m_Grounded; }
    /// Standing capsule height [m].
    float DefaultCapsuleHeight() const { return m_DefaultHeight; }
    /// Current capsule height (lower while crouching) [m].
    float CurrentHeight() const { return m_Height; }
    /// The point cameras follow: above the feet by PivotHeight of the current height [world m].
    engine::Vector3 Pivot() const;
    /// Horizontal velocity the motor is driving [m/s].
    engine::Vector3 Velocity() const { return m_Velocity; }
    /// The side the character looks along in a cover (-1 left, +1 right).
    int CoverSide() const { return m_CoverSide; }

    /// Ends the character: no more inputs; the hero's death is reported to Hooks::HeroDied.
    void Die();
    /// Alive again (a respawned character).
    void Revive();

    /// Every enabled motor of a world.
    static std::vector<CharacterMotor*> AllIn(const engine::World& world);

private:
    enum class PeekState { None, Out, Returning };
    struct Inputs {
        engine::Vector3 Direction;
        float Magnitude = 0;
        bool Aim = false, Fire = false, Reload = false, Crouch = false, Jump = false;
        bool HasLook = false, HasFireTarget = false;
        engine::Vector3 Look, FireTarget;
        bool TakeCover = false, LeaveCover = false, StandLeft = false, StandRight = false;
        bool MaintainCover = false, ForcedPeek = false;
    };

    // Frame work (character_motor.cpp).
    void Step(float dt);
    void SenseGround();
    void UpdateWeapons(float dt);
    void UpdateAimAndFire(float dt);
    void UpdateHeight(float dt);
    void ApplyVelocity(const engine::Vector3& horizontal, float dt);
    void TurnTowards(const engine::Vector3& direction, float rate, float dt);
    void UpdateAnimator(float dt);
    /// A dynamic body in the physics world moves this character.
    bool Physical() const;
    void StopHorizontally();
    void SetWeaponParameter();
    /// Sets an animator trigger when the controller has it.
    void Trigger(std::string_view name);
    void SwitchWeapon(int slot);
    void ShowGuns();
    void BeginReload();
    float SpeedFor(float magnitude) const;
    engine::Vector3 AimPoint() const;

    // Covers (character_motor_cover.cpp).
    void FreeMovement(float dt, bool mayTakeCover = true);
    void CoverMovement(float dt);
    Cover* FindCoverToTake() const;
    void TakeCover(Cover* cover);
    void LeaveCover();
    bool NearCorner(int side) const;
    int PeekSide() const;

    Inputs m_In;
    // Found at Awake; handles, since content may remove them.
    engine::Rigidbody* Body() const;
    engine::CapsuleCollider* Capsule() const;
    engine::Animator* Anim() const;
    engine::Handle<engine::Rigidbody> m_Body;
    engine::Handle<engine::CapsuleCollider> m_Capsule;
    engine::Handle<engine::Animator> m_Animator;

    bool m_Alive = true;
    bool m_Crouching = false;
    bool m_Grounded = true;
    bool m_Aiming = false;
    float m_DefaultHeight = 1.8f;
    float m_Height = 1.8f;
    float m_Radius = 0.3f;
    engine::Vector3 m_Velocity;
    bool m_JumpNow = false;  // a jump starts in this frame's velocity
    float m_JumpLock = 0;    // time a fresh jump ignores the ground

    int m_Weapon = 0;
    bool m_WeaponChosen = false;
    float m_SwitchLeft = 0;
    std::vector<engine::Quaternion> m_GunRestRotations;

    engine::Handle<Cover> m_Cover;
    int m_CoverSide = 1;
    PeekState m_Peek = PeekState::None;
    int m_PeekSide = 1;
    float m_PeekReturnLateral = 0;
    float m_EndHold = 0;
    float m_RetakeLeft = 0;
    float m_TurnRate = 0;  // [deg/s], for the animator
};

}  // namespace kit
