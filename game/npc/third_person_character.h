#pragma once
// The pedestrians' locomotion: the AI hands it a wanted velocity each frame and it turns the body,
// keeps track of the ground, feeds the animator and lets the animation's root motion carry the
// body. Crouch-capsule shaping and the low-headroom test are off unless switched on, so an
// ordinary pedestrian never crouches under an awning.
//
// The object must carry a Rigidbody, a CapsuleCollider, an Animator and an AudioSource.

#include <cstdint>
#include <vector>

#include "engine/audio/audio_source.h"
#include "engine/core/object.h"
#include "engine/math/vector.h"

namespace engine {
class Animator;
class CapsuleCollider;
class Rigidbody;
}  // namespace engine

namespace game {

class ThirdPersonCharacter : public engine::Component {
    TETHER_COMPONENT(ThirdPersonCharacter)
public:
    /// Turn rate while moving forward [deg/s per rad of turn amount]
    float m_MovingTurnSpeed = 360;
    /// Turn rate while standing [deg/s per rad of turn amount]
    float m_StationaryTurnSpeed = 180;
    /// Upward speed of a jump [m/s]
    float m_JumpPower = 12;
    /// Extra gravity while airborne [x, 1..4]
    float m_GravityMultiplier = 2;
    /// Phase offset of the leading leg in the run cycle [cycles]
    float m_RunCycleLegOffset = 0.2f;
    /// Scale of the root-motion speed [x]
    float m_MoveSpeedMultiplier = 1;
    /// Animation speed while moving on the ground [x]
    float m_AnimSpeedMultiplier = 1;
    /// Length of the ground ray [m]; lengthened while airborne
    float m_GroundCheckDistance = 0.1f;
    /// Step-cycle length between two footsteps
    float m_StepInterval = 1.0f;
    /// Footsteps are played only when on
    bool footsSoundActive = false;
    /// Entry 0 holds the sound played last; give at least two
    std::vector<engine::AudioClipRef> m_FootstepSounds;
    /// What the ground ray can hit (bit i = layer i)
    std::uint32_t GroundLayer = 0xffffffffu;
    /// What the headroom test can hit (bit i = layer i)
    std::uint32_t HeadLayer = 0xffffffffu;
    /// Run the crouch-capsule step in Move
    bool UseScaleCapsuleForCrouch = false;
    /// Run the headroom step in Move
    bool UsePreventStandingInLowHead = false;

    void Describe(engine::FieldVisitor& v) override;

    void Start() override;
    /// One locomotion step with a wanted velocity in world space [m/s, longer than 1 counts as 1].
    void Move(engine::Vector3 move, bool crouch, bool jump);
    void OnAnimatorMove() override;

    bool IsGrounded() const { return m_IsGrounded; }
    bool IsCrouching() const { return m_Crouching; }
    float TurnAmount() const { return m_TurnAmount; }
    float ForwardAmount() const { return m_ForwardAmount; }
    engine::Vector3 GroundNormal() const { return m_GroundNormal; }
    float GroundCheckDistance() const { return m_GroundCheckDistance; }
    float StepCycle() const { return m_StepCycle; }
    /// Footsteps played so far.
    int Footsteps() const { return m_Footsteps; }

private:
    void CheckGroundStatus();
    void HandleGroundedMovement(bool crouch, bool jump);
    void HandleAirborneMovement();
    void ApplyExtraTurnRotation();
    void ScaleCapsuleForCrouching(bool crouch);
    void PreventStandingInLowHeadroom();
    bool HeadroomBlocked() const;
    void UpdateAnimator(const engine::Vector3& move);
    void ProgressStepCycle(float speed);
    void PlayFootStepAudio();
    void SetRootMotion(bool on);

    engine::Handle<engine::Rigidbody> m_Rigidbody;
    engine::Handle<engine::Animator> m_Animator;
    bool m_IsGrounded = false;
    float m_OrigGroundCheckDistance = 0.1f;
    static constexpr float k_Half = 0.5f;
    float m_TurnAmount = 0;
    float m_ForwardAmount = 0;
    engine::Vector3 m_GroundNormal{0, 1, 0};
    float m_CapsuleHeight = 0;
    engine::Vector3 m_CapsuleCenter;
    engine::Handle<engine::CapsuleCollider> m_Capsule;
    bool m_Crouching = false;
    float m_StepCycle = 0;
    float m_NextStep = 0;
    bool m_Jumping = false;
    engine::Handle<engine::AudioSource> m_AudioSource;
    int m_Footsteps = 0;
};

}  // namespace game
