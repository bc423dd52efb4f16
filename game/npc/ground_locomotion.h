#pragma once
// The body locomotion shared by street fighters and pedestrians: the owner (an AI) calls Move once
// per frame with the velocity it wants; the body turns towards it, keeps track of the ground, shapes
// its capsule for crouching (forced under a low ceiling), feeds the animator and lets the animator's
// root motion carry it over the ground. It plays footsteps on a step cycle. The root motion is the
// body's only mover: the owner's agent plans the path without moving the object, and each Move tells
// it where the body stands, so the body's ground speed is the one its animation shows.
//
// Only the concrete kinds are components in content: ThirdPersonCharacterTwo (fighters) and
// ThirdPersonCharacter (pedestrians). They differ in their footstep default, in which crouch steps
// run and in what else the owner can tell them.
//
// The object must carry a Rigidbody, a CapsuleCollider, an Animator and an AudioSource.

#include <cstdint>
#include <vector>

#include "engine/animation/animator_instance.h"
#include "engine/audio/audio_source.h"
#include "engine/core/object.h"
#include "engine/navigation/nav_mesh_agent.h"
#include "engine/math/vector.h"

namespace engine {
class Animator;
class AnimatorController;
class CapsuleCollider;
class Rigidbody;
}  // namespace engine

namespace game {

class GroundLocomotion : public engine::Component {
    TETHER_COMPONENT(GroundLocomotion)
public:
    /// While the body moves up the ground ray is kept this short [m], so that it cannot find the
    /// ground it has just left.
    static constexpr float kRisingGroundCheckDistance = 0.01f;
    /// The longest time one move makes up for (a body left unmoved longer does not spin round) [s].
    static constexpr float kMaxMoveDeltaTime = 0.1f;

    /// Turn rate while moving forward [deg/s per rad of turn amount].
    float m_MovingTurnSpeed = 360;
    /// Turn rate while standing [deg/s per rad of turn amount].
    float m_StationaryTurnSpeed = 180;
    /// Upward speed of a jump [m/s].
    float m_JumpPower = 12;
    /// Gravity while airborne [x normal gravity, 1..4].
    float m_GravityMultiplier = 2;
    /// Phase offset of the leading leg in the run cycle [cycles].
    float m_RunCycleLegOffset = 0.2f;
    /// Scale of the root-motion speed [x].
    float m_MoveSpeedMultiplier = 1;
    /// Animator playback rate while moving on the ground [x].
    float m_AnimSpeedMultiplier = 1;
    /// Length of the ground ray [m]; shortened while rising.
    float m_GroundCheckDistance = 0.1f;
    /// Step-cycle length between two footsteps.
    float m_StepInterval = 1;
    /// Footsteps play only while set (each kind has its own default).
    bool footsSoundActive;
    /// Footstep sounds (at least two); entry 0 holds the one played last.
    std::vector<engine::AudioClipRef> m_FootstepSounds;
    /// What the ground ray can hit (bit i = layer i).
    std::uint32_t GroundLayer = 0xffffffffu;
    /// What the headroom test can hit (bit i = layer i).
    std::uint32_t HeadLayer = 0xffffffffu;

    void Describe(engine::FieldVisitor& v) override;

    void Start() override;
    /// The root-motion step.
    void OnAnimatorMove() override;

    /// One locomotion step: move is the wanted velocity in world space (longer than 1 counts as 1).
    /// A disabled body ignores it.
    void Move(engine::Vector3 move, bool crouch, bool jump);

    // Read-outs of the last Move.
    bool IsGrounded() const { return m_IsGrounded; }
    bool IsCrouching() const { return m_Crouching; }
    /// [rad]
    float TurnAmount() const { return m_TurnAmount; }
    float ForwardAmount() const { return m_ForwardAmount; }
    engine::Vector3 GroundNormal() const { return m_GroundNormal; }
    /// The ground ray's length now [m].
    float GroundCheckDistance() const { return m_GroundCheckDistance; }
    float StepCycle() const { return m_StepCycle; }
    float NextStep() const { return m_NextStep; }
    /// Footsteps played so far.
    int Footsteps() const { return m_Footsteps; }
    /// Standing capsule height and centre, taken at start [m].
    float StandingCapsuleHeight() const { return m_CapsuleHeight; }
    engine::Vector3 StandingCapsuleCenter() const { return m_CapsuleCenter; }

protected:
    explicit GroundLocomotion(bool footstepsOn) : footsSoundActive(footstepsOn) {}

    /// Whether Move runs the crouch-capsule step and the headroom step.
    virtual bool RunsCapsuleStep() const { return true; }
    virtual bool RunsHeadroomStep() const { return true; }

    engine::Animator* BodyAnimator() const;

private:
    static constexpr float k_Half = 0.5f;

    /// An agent that leaves the moving to the body is told where the body went.
    void FollowWithAgent();
    void CheckGroundStatus();
    /// The body stands at its agent's point of the walkable mesh (the agent on the mesh, the heights within a few centimetres).
    bool StandsOnAgentsGround(const engine::NavMeshAgent& agent) const;
    void HandleGroundedMovement(bool crouch, bool jump);
    void HandleAirborneMovement();
    void ApplyExtraTurnRotation();
    /// True when it tested the headroom and found it clear.
    bool ScaleCapsuleForCrouching(bool crouch);
    void PreventStandingInLowHeadroom();
    bool HeadroomBlocked() const;
    /// HeadroomBlocked, or for a far body its last answer between its check frames.
    bool HeadroomBlockedNow();
    void UpdateAnimator(const engine::Vector3& move);
    void ProgressStepCycle(float speed);
    void PlayFootStepAudio();
    void SetRootMotion(bool on);

    engine::Handle<engine::Rigidbody> m_Rigidbody;
    engine::Handle<engine::Animator> m_Animator;
    /// The animator parameters Move feeds, for the controller they were looked up in.
    struct AnimatorParams {
        const engine::AnimatorController* Controller = nullptr;
        engine::AnimatorParameterId Forward, Turn, Crouch, OnGround, Jump, JumpLeg;
    } m_Params;
    /// The navigation agent carrying the body, when there is one (far walkers check the ground less).
    engine::Handle<engine::NavMeshAgent> m_Agent;
    std::uint32_t m_GroundStagger = 0;
    bool m_IsGrounded = false;
    double m_LastMoveTime = -1.0;  // [s, game time]
    float m_MoveDeltaTime = 0.0f;   // since the last move [s]
    float m_OrigGroundCheckDistance = 0.1f;
    float m_TurnAmount = 0;
    float m_ForwardAmount = 0;
    engine::Vector3 m_GroundNormal = engine::Vector3::Up();
    float m_CapsuleHeight = 0;
    engine::Vector3 m_CapsuleCenter;
    engine::Handle<engine::CapsuleCollider> m_Capsule;
    bool m_Crouching = false;
    bool m_HeadroomKnown = false;
    bool m_HeadroomBlocked = false;
    engine::Vector3 m_HeadroomAt;        // where the last answer was cast from
    std::int64_t m_HeadroomFrame = -1;   // and when
    float m_StepCycle = 0;
    float m_NextStep = 0;
    engine::Handle<engine::AudioSource> m_AudioSource;
    int m_Footsteps = 0;
};

}  // namespace game
