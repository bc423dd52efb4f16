#include "game/npc/third_person_character_two.h"

#include <cmath>

#include "engine/animation/animator.h"
#include "engine/core/world.h"
#include "engine/physics/capsule_collider.h"
#include "engine/physics/physics_system.h"
#include "engine/physics/rigidbody.h"

namespace game {

namespace {

// The ray starts a little above the feet so that it begins inside the body, not in the ground.
constexpr float kGroundRayLift = 0.1f;
// While the body rises after a jump the ground ray is kept this short, so that it cannot find
// the ground it has just left.
constexpr float kRisingGroundCheckDistance = 0.01f;
constexpr float kAnimatorDampTime = 0.1f;

}  // namespace

void ThirdPersonCharacterTwo::Describe(engine::FieldVisitor& v) {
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

void ThirdPersonCharacterTwo::DescribeMethods(engine::MethodTable& t) {
    t.Add("InRangeEnemy", &ThirdPersonCharacterTwo::InRangeEnemy);
    t.Add("OutOfEnemyRange", &ThirdPersonCharacterTwo::OutOfEnemyRange);
}

void ThirdPersonCharacterTwo::Start() {
    m_AudioSource = GetComponent<engine::AudioSource>();
    m_Animator = GetComponent<engine::Animator>();
    m_Rigidbody = GetComponent<engine::Rigidbody>();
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

void ThirdPersonCharacterTwo::Move(engine::Vector3 move, bool crouch, bool jump) {
    if (!Enabled()) return;
    if (move.SqrMagnitude() > 1.0f) move = move.Normalized();
    engine::Transform& t = GetTransform();
    move = t.InverseTransformDirection(move);
    CheckGroundStatus();
    if (m_GroundNormal.SqrMagnitude() > 0) move = engine::Vector3::ProjectOnPlane(move, m_GroundNormal);
    m_TurnAmount = std::atan2(move.x, move.z);
    m_ForwardAmount = move.z;

    // The root motion carries the body forwards; turning is left to us.
    const float turnSpeed = engine::mathf::Lerp(m_StationaryTurnSpeed, m_MovingTurnSpeed, m_ForwardAmount);
    t.Rotate(t.Up(), m_TurnAmount * turnSpeed * GetWorld().DeltaTime());

    if (m_IsGrounded)
        HandleGroundedMovement(crouch, jump);
    else
        HandleAirborneMovement();

    ScaleCapsuleForCrouching(crouch);
    PreventStandingInLowHeadroom();
    UpdateAnimator(move);
}

void ThirdPersonCharacterTwo::InRangeEnemy() {
    if (engine::Animator* a = m_Animator.Get()) a->SetBool("Engaged", true);
}

void ThirdPersonCharacterTwo::OutOfEnemyRange() {
    if (engine::Animator* a = m_Animator.Get()) a->SetBool("Engaged", false);
}

void ThirdPersonCharacterTwo::SetRootMotion(bool on) {
    if (engine::Animator* a = m_Animator.Get()) a->ApplyRootMotion = on;
}

void ThirdPersonCharacterTwo::CheckGroundStatus() {
    const engine::Vector3 origin = GetTransform().Position() + engine::Vector3::Up() * kGroundRayLift;
    engine::RayHit hit;
    if (engine::Physics::Raycast(GetWorld(), origin, engine::Vector3::Down(), hit, m_GroundCheckDistance, GroundLayer,
                                 engine::QueryTriggerInteraction::Ignore)) {
        m_GroundNormal = hit.normal;
        m_IsGrounded = true;
        SetRootMotion(true);
    } else {
        m_IsGrounded = false;
        m_GroundNormal = engine::Vector3::Up();
        SetRootMotion(false);
    }
}

void ThirdPersonCharacterTwo::HandleGroundedMovement(bool crouch, bool jump) {
    engine::Animator* animator = m_Animator.Get();
    engine::Rigidbody* body = m_Rigidbody.Get();
    if (!jump || crouch || !animator || !body) return;
    if (!animator->GetCurrentAnimatorStateInfo(0).IsName("Grounded")) return;
    const engine::Vector3 v = body->velocity();
    body->SetVelocity({v.x, m_JumpPower, v.z});
    m_IsGrounded = false;
    SetRootMotion(false);
    m_GroundCheckDistance = kRisingGroundCheckDistance;
}

void ThirdPersonCharacterTwo::HandleAirborneMovement() {
    engine::Rigidbody* body = m_Rigidbody.Get();
    if (!body) return;
    if (engine::PhysicsSystem* physics = engine::PhysicsSystem::Of(GetWorld())) {
        // The multiplier scales gravity itself, whatever the body weighs.
        const engine::Vector3 g = physics->Gravity();
        body->AddForce(g * m_GravityMultiplier - g, engine::ForceMode::Acceleration);
    }
    m_GroundCheckDistance = body->velocity().y < 0 ? m_OrigGroundCheckDistance : kRisingGroundCheckDistance;
}

bool ThirdPersonCharacterTwo::HeadroomBlocked() const {
    const engine::CapsuleCollider* capsule = m_Capsule.Get();
    if (!capsule) return false;
    const float r = capsule->Radius * k_Half;
    const engine::Vector3 origin = GetTransform().Position() + engine::Vector3::Up() * r;
    engine::RayHit hit;
    return engine::Physics::SphereCast(GetWorld(), origin, r, engine::Vector3::Up(), hit, m_CapsuleHeight - r, HeadLayer,
                                       engine::QueryTriggerInteraction::Ignore);
}

void ThirdPersonCharacterTwo::ScaleCapsuleForCrouching(bool crouch) {
    engine::CapsuleCollider* capsule = m_Capsule.Get();
    if (m_IsGrounded && crouch) {
        if (m_Crouching || !capsule) return;
        capsule->SetHeight(capsule->Height / 2.0f);
        capsule->SetCenter(capsule->Center / 2.0f);
        m_Crouching = true;
        return;
    }
    if (HeadroomBlocked()) {
        m_Crouching = true;
        return;
    }
    if (capsule) {
        capsule->SetHeight(m_CapsuleHeight);
        capsule->SetCenter(m_CapsuleCenter);
    }
    m_Crouching = false;
}

void ThirdPersonCharacterTwo::PreventStandingInLowHeadroom() {
    if (!m_Crouching && HeadroomBlocked()) m_Crouching = true;
}

void ThirdPersonCharacterTwo::UpdateAnimator(const engine::Vector3& move) {
    engine::Animator* animator = m_Animator.Get();
    if (!animator) return;
    const float dt = GetWorld().DeltaTime();
    animator->SetFloat("Forward", m_ForwardAmount, kAnimatorDampTime, dt);
    animator->SetFloat("Turn", m_TurnAmount, kAnimatorDampTime, dt);
    animator->SetBool("Crouch", m_Crouching);
    animator->SetBool("OnGround", m_IsGrounded);
    engine::Rigidbody* body = m_Rigidbody.Get();
    if (!m_IsGrounded && body) animator->SetFloat("Jump", body->velocity().y);

    // Which leg leads in the run cycle, so that a jump starts from the right foot.
    const float cycle = animator->GetCurrentAnimatorStateInfo(0).NormalizedTime + m_RunCycleLegOffset;
    const float phase = cycle - std::floor(cycle);
    const float jumpLeg = (phase < k_Half ? 1.0f : -1.0f) * m_ForwardAmount;
    if (m_IsGrounded) animator->SetFloat("JumpLeg", jumpLeg);

    const float speed = move.Magnitude();
    if (!m_Crouching) ProgressStepCycle(speed);

    animator->Speed = (m_IsGrounded && speed > 0) ? m_AnimSpeedMultiplier : 1.0f;
}

void ThirdPersonCharacterTwo::ProgressStepCycle(float speed) {
    engine::Rigidbody* body = m_Rigidbody.Get();
    if (body && body->velocity().SqrMagnitude() > 0) m_StepCycle += GetWorld().Time().fixedDeltaTime * speed;
    if (m_StepCycle <= m_NextStep) return;
    m_NextStep = m_StepCycle + m_StepInterval;
    if (footsSoundActive) PlayFootStepAudio();
}

void ThirdPersonCharacterTwo::PlayFootStepAudio() {
    if (!m_IsGrounded) return;
    engine::AudioSource* source = m_AudioSource.Get();
    const int count = static_cast<int>(m_FootstepSounds.size());
    if (!source || count < 2) return;
    // Entry 0 holds the last sound played and is never picked, so no sound plays twice running.
    const int n = GetWorld().Random().Range(1, count);
    source->Clip = m_FootstepSounds[static_cast<size_t>(n)];
    source->PlayOneShot(source->Clip);
    m_FootstepSounds[static_cast<size_t>(n)] = m_FootstepSounds[0];
    m_FootstepSounds[0] = source->Clip;
}

void ThirdPersonCharacterTwo::OnAnimatorMove() {
    const float dt = GetWorld().DeltaTime();
    engine::Animator* animator = m_Animator.Get();
    engine::Rigidbody* body = m_Rigidbody.Get();
    if (!m_IsGrounded || dt <= 0 || !animator || !body) return;
    engine::Vector3 v = animator->DeltaPosition() * m_MoveSpeedMultiplier / dt;
    v.y = body->velocity().y;
    body->SetVelocity(v);
}

}  // namespace game
