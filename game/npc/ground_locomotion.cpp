#include "game/npc/ground_locomotion.h"

#include <cmath>

#include "engine/animation/animator.h"
#include "engine/core/world.h"
#include "engine/physics/capsule_collider.h"
#include "engine/physics/physics_system.h"
#include "engine/physics/rigidbody.h"

namespace game {

using engine::Vector3;

namespace {

// Far from the player (its agent's IsFar) a body checks the ground and its headroom once in this
// many frames [frames].
constexpr std::int64_t kFarGroundCheckInterval = 4;
// Near the player, once in this many [frames].
constexpr std::int64_t kNearGroundCheckInterval = 2;
// A body within this of where it last asked about its headroom stands in the same spot [m].
constexpr float kSameHeadroomSpot = 0.005f;
// A body standing where its agent stands casts its ground ray once in this many frames [frames].
constexpr std::int64_t kMeshGroundRefreshInterval = 16;
// How far above or below its agent's point of the walkable mesh a body still stands on it: the mesh
// follows the ground to a few centimetres, and a kerb is higher than this [m].
constexpr float kMeshGroundTolerance = 0.1f;
// The ground ray starts a little above the feet so that it begins inside the body, not under the floor.
constexpr float kGroundRayLift = 0.1f;
constexpr float kAnimatorDampTime = 0.1f;

}  // namespace

void GroundLocomotion::Describe(engine::FieldVisitor& v) {
    v.Field("m_MovingTurnSpeed", m_MovingTurnSpeed);
    v.Field("m_StationaryTurnSpeed", m_StationaryTurnSpeed);
    v.Field("m_JumpPower", m_JumpPower);
    v.Field("m_GravityMultiplier", m_GravityMultiplier);
    v.Field("m_RunCycleLegOffset", m_RunCycleLegOffset);
    v.Field("m_MoveSpeedMultiplier", m_MoveSpeedMultiplier);
    v.Field("m_AnimSpeedMultiplier", m_AnimSpeedMultiplier);
    v.Field("m_GroundCheckDistance", m_GroundCheckDistance);
    v.Field("m_StepInterval", m_StepInterval);
    v.Field("footsSoundActive", footsSoundActive);
    v.Field("m_FootstepSounds", m_FootstepSounds);
    v.Field("GroundLayer", GroundLayer);
    v.Field("HeadLayer", HeadLayer);
}

engine::Animator* GroundLocomotion::BodyAnimator() const { return m_Animator.Get(); }

void GroundLocomotion::Start() {
    m_AudioSource = GetComponent<engine::AudioSource>();
    m_Animator = GetComponent<engine::Animator>();
    m_Rigidbody = GetComponent<engine::Rigidbody>();
    m_Agent = GetObject()->GetComponentInChildren<engine::NavMeshAgent>();
    // Spreads the far walkers' ground checks over the frames; the same body always gets the same slot.
    m_GroundStagger = static_cast<std::uint32_t>(GetObject()->Id());
    m_Capsule = GetComponent<engine::CapsuleCollider>();
    if (engine::CapsuleCollider* capsule = m_Capsule.Get()) {
        m_CapsuleHeight = capsule->Height;
        m_CapsuleCenter = capsule->Center;
    }
    m_StepCycle = 0;
    m_NextStep = 0;
    // Only this component turns the body.
    if (engine::Rigidbody* body = m_Rigidbody.Get()) body->SetFreezeRotation(true);
    m_OrigGroundCheckDistance = m_GroundCheckDistance;
}

void GroundLocomotion::Move(Vector3 move, bool crouch, bool jump) {
    // A webbed or frozen body is disabled by others; its owner may still be calling.
    if (!Enabled()) return;
    // Turning, the animator's damping and the step cycle run on the time since the last move: an
    // owner may move a far body only every few frames.
    const double now = GetWorld().Time().time;
    const float frame = GetWorld().DeltaTime();
    m_MoveDeltaTime = m_LastMoveTime >= 0.0 && now > m_LastMoveTime
                          ? std::min(static_cast<float>(now - m_LastMoveTime), kMaxMoveDeltaTime)
                          : frame;
    if (!(m_MoveDeltaTime > 0.0f)) m_MoveDeltaTime = frame;
    m_LastMoveTime = now;
    FollowWithAgent();
    if (move.SqrMagnitude() > 1.0f) move = move.Normalized();
    move = GetTransform().InverseTransformDirection(move);
    CheckGroundStatus();
    if (m_GroundNormal.SqrMagnitude() > 0) move = Vector3::ProjectOnPlane(move, m_GroundNormal);
    m_TurnAmount = std::atan2(move.x, move.z);
    m_ForwardAmount = move.z;

    // The root motion carries the body forwards; turning is left to us.
    ApplyExtraTurnRotation();

    if (m_IsGrounded)
        HandleGroundedMovement(crouch, jump);
    else
        HandleAirborneMovement();

    // When the capsule step has just found the headroom clear, nothing has moved since: the headroom
    // step would cast the same sphere for the same answer.
    const bool headroomClear = RunsCapsuleStep() && ScaleCapsuleForCrouching(crouch);
    if (RunsHeadroomStep() && !headroomClear) PreventStandingInLowHeadroom();
    UpdateAnimator(move);
}

void GroundLocomotion::FollowWithAgent() {
    // One mover per body: the root motion carries it, and an agent that does not move the object
    // plans from where the body now stands (a body moved by both would cover their sum).
    engine::NavMeshAgent* agent = m_Agent.Get();
    if (agent && !agent->GetUpdatePosition() && agent->IsActiveAndEnabled())
        agent->SetNextPosition(GetTransform().Position());
}

void GroundLocomotion::SetRootMotion(bool on) {
    if (engine::Animator* a = m_Animator.Get()) a->ApplyRootMotion = on;
}

void GroundLocomotion::CheckGroundStatus() {
    // A grounded walker is carried along the mesh by its agent and cannot leave the ground between
    // checks, so it keeps its last answer for a frame, or for a few far from the player (the checks
    // spread over frames). Anything that throws it (a blow, a car, a web) gives it upward speed first.
    const engine::Rigidbody* body = m_Rigidbody.Get();
    if (m_IsGrounded && !(body && body->velocity().y > 0.01f)) {
        if (const engine::NavMeshAgent* agent = m_Agent.Get()) {
            const std::int64_t frame = GetWorld().Time().frameCount + m_GroundStagger;
            // Standing where its agent stands, the body is on the ground: the walkable mesh lies on
            // it, so the agent already knows what the ray would find. A ray now and then still takes
            // the ground's slope.
            if (frame % kMeshGroundRefreshInterval != 0 && StandsOnAgentsGround(*agent)) return;
            const std::int64_t interval = agent->IsFar() ? kFarGroundCheckInterval : kNearGroundCheckInterval;
            if (frame % interval != 0) return;
        }
    }
    const Vector3 origin = GetTransform().Position() + Vector3::Up() * kGroundRayLift;
    engine::RayHit hit;
    // Trigger volumes (pick-ups, zones) are never ground.
    if (engine::Physics::Raycast(GetWorld(), origin, Vector3::Down(), hit, m_GroundCheckDistance, GroundLayer,
                                 engine::QueryTriggerInteraction::Ignore)) {
        m_GroundNormal = hit.normal;
        m_IsGrounded = true;
        SetRootMotion(true);
    } else {
        m_IsGrounded = false;
        m_GroundNormal = Vector3::Up();
        SetRootMotion(false);
    }
}

bool GroundLocomotion::StandsOnAgentsGround(const engine::NavMeshAgent& agent) const {
    if (!agent.IsActiveAndEnabled() || !agent.isOnNavMesh()) return false;
    return std::abs(GetTransform().Position().y - agent.nextPosition().y) <= kMeshGroundTolerance;
}

void GroundLocomotion::ApplyExtraTurnRotation() {
    const float turnSpeed = engine::mathf::Lerp(m_StationaryTurnSpeed, m_MovingTurnSpeed, m_ForwardAmount);
    engine::Transform& t = GetTransform();
    const float angle = m_TurnAmount * turnSpeed * m_MoveDeltaTime;
    // No turn leaves the object as it stands, so its body is not placed again for nothing.
    if (angle != 0.0f) t.Rotate(t.Up(), angle);
}

void GroundLocomotion::HandleGroundedMovement(bool crouch, bool jump) {
    engine::Animator* animator = m_Animator.Get();
    engine::Rigidbody* body = m_Rigidbody.Get();
    if (!jump || crouch || !animator || !body) return;
    if (!animator->GetCurrentAnimatorStateInfo(0).IsName("Grounded")) return;
    const Vector3 v = body->velocity();
    body->SetVelocity({v.x, m_JumpPower, v.z});
    m_IsGrounded = false;
    SetRootMotion(false);
    m_GroundCheckDistance = kRisingGroundCheckDistance;
}

void GroundLocomotion::HandleAirborneMovement() {
    engine::Rigidbody* body = m_Rigidbody.Get();
    if (!body) return;
    if (engine::PhysicsSystem* physics = engine::PhysicsSystem::Of(GetWorld())) {
        // The multiplier scales gravity itself: as a plain force it would be divided by the mass,
        // and a 70 kg body would fall barely faster than with none.
        const Vector3 g = physics->Gravity();
        body->AddForce(g * m_GravityMultiplier - g, engine::ForceMode::Acceleration);
    }
    // Only a body moving up can be leaving the ground; one held at its height (a pedestrian the agent
    // carries) must keep its full ray or it would never find the ground again.
    m_GroundCheckDistance = body->velocity().y > 0 ? kRisingGroundCheckDistance : m_OrigGroundCheckDistance;
}

bool GroundLocomotion::HeadroomBlocked() const {
    const engine::CapsuleCollider* capsule = m_Capsule.Get();
    if (!capsule) return false;
    const float r = capsule->Radius * k_Half;
    const Vector3 origin = GetTransform().Position() + Vector3::Up() * r;
    engine::RayHit hit;
    return engine::Physics::SphereCast(GetWorld(), origin, r, Vector3::Up(), hit, m_CapsuleHeight - r, HeadLayer,
                                       engine::QueryTriggerInteraction::Ignore);
}

bool GroundLocomotion::HeadroomBlockedNow() {
    // A body asks about the space above its head as seldom as about the ground under its feet (the
    // same frames: every other one near the player, one in four far), keeping the last answer
    // between; at a walk a frame is 2.5 cm, far less than any overhang it could duck under. A body
    // standing where it last asked (a fighter trading blows) keeps that answer as long as a far one
    // keeps its own: what is above it is the city's still buildings.
    const std::int64_t frame = GetWorld().Time().frameCount;
    if (m_HeadroomKnown) {
        if (const engine::NavMeshAgent* agent = m_Agent.Get()) {
            const std::int64_t interval = agent->IsFar() ? kFarGroundCheckInterval : kNearGroundCheckInterval;
            if ((frame + m_GroundStagger) % interval != 0) return m_HeadroomBlocked;
        }
        if (frame - m_HeadroomFrame < kFarGroundCheckInterval &&
            (GetTransform().Position() - m_HeadroomAt).SqrMagnitude() <= kSameHeadroomSpot * kSameHeadroomSpot)
            return m_HeadroomBlocked;
    }
    m_HeadroomBlocked = HeadroomBlocked();
    m_HeadroomKnown = true;
    m_HeadroomAt = GetTransform().Position();
    m_HeadroomFrame = frame;
    return m_HeadroomBlocked;
}

bool GroundLocomotion::ScaleCapsuleForCrouching(bool crouch) {
    engine::CapsuleCollider* capsule = m_Capsule.Get();
    if (!capsule) return false;
    if (m_IsGrounded && crouch) {
        if (m_Crouching) return false;
        capsule->SetHeight(capsule->Height / 2.0f);
        capsule->SetCenter(capsule->Center / 2.0f);
        m_Crouching = true;
        return false;
    }
    if (HeadroomBlockedNow()) {
        m_Crouching = true;
        return false;
    }
    // Standing up again; one already standing is left alone, so its collider is not handed to the
    // physics again every frame for nothing.
    if (capsule->Height != m_CapsuleHeight) capsule->SetHeight(m_CapsuleHeight);
    if (!(capsule->Center == m_CapsuleCenter)) capsule->SetCenter(m_CapsuleCenter);
    m_Crouching = false;
    return true;
}

void GroundLocomotion::PreventStandingInLowHeadroom() {
    if (!m_Crouching && HeadroomBlockedNow()) m_Crouching = true;
}

void GroundLocomotion::UpdateAnimator(const Vector3& move) {
    engine::Animator* animator = m_Animator.Get();
    if (!animator) return;
    // A controller that failed to load leaves no instance: the step cycle below still runs.
    engine::AnimatorInstance* instance = animator->Get();
    if (instance) {
        // Looked up once per controller, not by name every frame.
        if (m_Params.Controller != instance->SharedController().get()) {
            m_Params.Controller = instance->SharedController().get();
            m_Params.Forward = instance->ParameterId("Forward");
            m_Params.Turn = instance->ParameterId("Turn");
            m_Params.Crouch = instance->ParameterId("Crouch");
            m_Params.OnGround = instance->ParameterId("OnGround");
            m_Params.Jump = instance->ParameterId("Jump");
            m_Params.JumpLeg = instance->ParameterId("JumpLeg");
        }
        const float dt = m_MoveDeltaTime;
        instance->SetFloat(m_Params.Forward, m_ForwardAmount, kAnimatorDampTime, dt);
        instance->SetFloat(m_Params.Turn, m_TurnAmount, kAnimatorDampTime, dt);
        instance->SetBool(m_Params.Crouch, m_Crouching);
        instance->SetBool(m_Params.OnGround, m_IsGrounded);
        engine::Rigidbody* body = m_Rigidbody.Get();
        if (!m_IsGrounded && body) instance->SetFloat(m_Params.Jump, body->velocity().y);
    }

    // Which leg leads in the run cycle, so that a jump starts from the right foot.
    const float cycle = animator->GetCurrentAnimatorStateInfo(0).NormalizedTime + m_RunCycleLegOffset;
    const float phase = cycle - std::floor(cycle);
    const float jumpLeg = (phase < k_Half ? 1.0f : -1.0f) * m_ForwardAmount;
    if (m_IsGrounded && instance) instance->SetFloat(m_Params.JumpLeg, jumpLeg);

    const float speed = move.Magnitude();
    if (!m_Crouching) ProgressStepCycle(speed);

    animator->Speed = (m_IsGrounded && speed > 0) ? m_AnimSpeedMultiplier : 1.0f;
}

void GroundLocomotion::ProgressStepCycle(float speed) {
    const engine::Rigidbody* body = m_Rigidbody.Get();
    // The cycle runs on the time between moves, not on physics steps, which would make the footstep
    // rate follow the frame rate.
    if (body && body->velocity().SqrMagnitude() > 0) m_StepCycle += m_MoveDeltaTime * speed;
    if (m_StepCycle <= m_NextStep) return;
    m_NextStep = m_StepCycle + m_StepInterval;
    if (footsSoundActive) PlayFootStepAudio();
}

void GroundLocomotion::PlayFootStepAudio() {
    if (!m_IsGrounded) return;
    engine::AudioSource* source = m_AudioSource.Get();
    const int count = static_cast<int>(m_FootstepSounds.size());
    // Entry 0 holds the last sound played and is never picked, so no sound plays twice running;
    // with fewer than two there is nothing else to pick.
    if (!source || count < 2) return;
    const int n = GetWorld().Random().Range(1, count);
    const engine::AudioClipRef clip = m_FootstepSounds[static_cast<std::size_t>(n)];
    source->Clip = clip;
    source->PlayOneShot(clip);
    ++m_Footsteps;
    m_FootstepSounds[static_cast<std::size_t>(n)] = m_FootstepSounds[0];
    m_FootstepSounds[0] = clip;
}

void GroundLocomotion::OnAnimatorMove() {
    const float dt = GetWorld().DeltaTime();
    engine::Animator* animator = m_Animator.Get();
    engine::Rigidbody* body = m_Rigidbody.Get();
    if (!m_IsGrounded || dt <= 0 || !animator || !body) return;
    Vector3 v = animator->DeltaPosition() * m_MoveSpeedMultiplier / dt;
    v.y = body->velocity().y;
    body->SetVelocity(v);
}

}  // namespace game
