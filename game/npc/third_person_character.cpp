#include "game/npc/third_person_character.h"

#include <algorithm>
#include <cmath>

#include "engine/animation/animator.h"
#include "engine/physics/capsule_collider.h"
#include "engine/physics/physics_system.h"
#include "engine/physics/rigidbody.h"

namespace game {

using engine::Vector3;

namespace {

// The ground ray starts a little above the feet so that it does not begin under the floor.
constexpr float kRayLift = 0.1f;
// While rising or jumping the ground ray is longer, so the body does not re-ground at once.
constexpr float kAirborneCheckDistance = 0.6f;
constexpr float kAnimatorDamping = 0.1f;

}  // namespace

void ThirdPersonCharacter::Describe(engine::FieldVisitor& v) {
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
    v.Field("UseScaleCapsuleForCrouch", UseScaleCapsuleForCrouch);
    v.Field("UsePreventStandingInLowHead", UsePreventStandingInLowHead);
}

void ThirdPersonCharacter::Start() {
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

void ThirdPersonCharacter::Move(Vector3 move, bool crouch, bool jump) {
    if (move.Magnitude() > 1.0f) move.Normalize();
    move = GetTransform().InverseTransformDirection(move);
    CheckGroundStatus();
    move = Vector3::ProjectOnPlane(move, m_GroundNormal);
    m_TurnAmount = std::atan2(move.x, move.z);
    m_ForwardAmount = move.z;

    ApplyExtraTurnRotation();

    if (m_IsGrounded) {
        HandleGroundedMovement(crouch, jump);
    } else {
        HandleAirborneMovement();
    }

    if (UseScaleCapsuleForCrouch) ScaleCapsuleForCrouching(crouch);
    if (UsePreventStandingInLowHead) PreventStandingInLowHeadroom();

    UpdateAnimator(move);
}

void ThirdPersonCharacter::SetRootMotion(bool on) {
    // Pedestrians always carry an animator; one that lost it simply keeps no root-motion switch.
    if (engine::Animator* animator = m_Animator.Get()) animator->ApplyRootMotion = on;
}

void ThirdPersonCharacter::CheckGroundStatus() {
    const Vector3 origin = GetTransform().Position() + Vector3::Up() * kRayLift;
    engine::RayHit hit;
    if (engine::Physics::Raycast(GetWorld(), origin, Vector3::Down(), hit, m_GroundCheckDistance, GroundLayer)) {
        m_GroundNormal = hit.normal;
        m_IsGrounded = true;
        SetRootMotion(true);
    } else {
        m_IsGrounded = false;
        m_GroundNormal = Vector3::Up();
        SetRootMotion(false);
    }
}

void ThirdPersonCharacter::ApplyExtraTurnRotation() {
    const float turnSpeed = engine::mathf::Lerp(m_StationaryTurnSpeed, m_MovingTurnSpeed, m_ForwardAmount);
    const float degrees = m_TurnAmount * turnSpeed * GetWorld().DeltaTime();
    engine::Transform& t = GetTransform();
    t.SetRotation(t.Rotation() * engine::Quaternion::AngleAxis(degrees, Vector3::Up()));
}

void ThirdPersonCharacter::HandleGroundedMovement(bool crouch, bool jump) {
    if (!jump || crouch) return;
    engine::Animator* animator = m_Animator.Get();
    if (!animator || !animator->GetCurrentAnimatorStateInfo(0).IsName("Grounded")) return;
    if (engine::Rigidbody* body = m_Rigidbody.Get()) {
        const Vector3 v = body->velocity();
        body->SetVelocity({v.x, m_JumpPower, v.z});
    }
    m_IsGrounded = false;
    SetRootMotion(false);
    m_GroundCheckDistance = kAirborneCheckDistance;
}

void ThirdPersonCharacter::HandleAirborneMovement() {
    engine::Rigidbody* body = m_Rigidbody.Get();
    if (!body) return;
    if (auto* physics = engine::PhysicsSystem::Of(GetWorld())) {
        const Vector3 gravity = physics->Gravity();
        // The multiplier scales gravity for any body: as a plain force it would be divided by the
        // mass, and a 70 kg pedestrian would fall barely faster than with none.
        body->AddForce(gravity * m_GravityMultiplier - gravity, engine::ForceMode::Acceleration);
    }
    m_GroundCheckDistance = body->velocity().y < 0 ? m_OrigGroundCheckDistance : kAirborneCheckDistance;
}

bool ThirdPersonCharacter::HeadroomBlocked() const {
    const engine::CapsuleCollider* capsule = m_Capsule.Get();
    if (!capsule) return false;
    const float radius = capsule->Radius * k_Half;
    const Vector3 origin = GetTransform().Position() + Vector3::Up() * radius;
    engine::RayHit hit;
    return engine::Physics::SphereCast(GetWorld(), origin, radius, Vector3::Up(), hit, m_CapsuleHeight - radius,
                                       HeadLayer, engine::QueryTriggerInteraction::Ignore);
}

void ThirdPersonCharacter::ScaleCapsuleForCrouching(bool crouch) {
    engine::CapsuleCollider* capsule = m_Capsule.Get();
    if (!capsule) return;
    if (m_IsGrounded && crouch) {
        if (m_Crouching) return;
        capsule->SetHeight(capsule->Height / 2.0f);
        capsule->SetCenter(capsule->Center / 2.0f);
        m_Crouching = true;
        return;
    }
    if (HeadroomBlocked()) {
        m_Crouching = true;
        return;
    }
    capsule->SetHeight(m_CapsuleHeight);
    capsule->SetCenter(m_CapsuleCenter);
    m_Crouching = false;
}

void ThirdPersonCharacter::PreventStandingInLowHeadroom() {
    if (!m_Crouching && HeadroomBlocked()) m_Crouching = true;
}

void ThirdPersonCharacter::UpdateAnimator(const Vector3& move) {
    engine::Animator* animator = m_Animator.Get();
    if (!animator) return;
    const float dt = GetWorld().DeltaTime();
    animator->SetFloat("Forward", m_ForwardAmount, kAnimatorDamping, dt);
    animator->SetFloat("Turn", m_TurnAmount, kAnimatorDamping, dt);
    animator->SetBool("Crouch", m_Crouching);
    animator->SetBool("OnGround", m_IsGrounded);
    if (!m_IsGrounded) {
        const engine::Rigidbody* body = m_Rigidbody.Get();
        animator->SetFloat("Jump", body ? body->velocity().y : 0.0f);
    }

    const float t = animator->GetCurrentAnimatorStateInfo(0).NormalizedTime + m_RunCycleLegOffset;
    const float runCycle = t - std::floor(t);
    const float jumpLeg = (runCycle < k_Half ? 1.0f : -1.0f) * m_ForwardAmount;
    if (m_IsGrounded) animator->SetFloat("JumpLeg", jumpLeg);

    if (!m_Crouching) ProgressStepCycle(move.Magnitude());

    animator->Speed = (m_IsGrounded && move.Magnitude() > 0) ? m_AnimSpeedMultiplier : 1.0f;
}

void ThirdPersonCharacter::ProgressStepCycle(float speed) {
    const engine::Rigidbody* body = m_Rigidbody.Get();
    // The cycle runs on the frame's time: Move is called once per frame, so the fixed step would make
    // the footstep rate follow the frame rate.
    if (body && body->velocity().SqrMagnitude() > 0) m_StepCycle += GetWorld().DeltaTime() * speed;
    if (m_StepCycle <= m_NextStep) return;
    m_NextStep = m_StepCycle + m_StepInterval;
    if (footsSoundActive) PlayFootStepAudio();
}

void ThirdPersonCharacter::PlayFootStepAudio() {
    if (!m_IsGrounded) return;
    engine::AudioSource* source = m_AudioSource.Get();
    const int count = static_cast<int>(m_FootstepSounds.size());
    // Entry 0 is the sound just played; with fewer than two there is nothing else to pick.
    if (!source || count < 2) return;
    const int n = GetWorld().Random().Range(1, count);
    const engine::AudioClipRef clip = m_FootstepSounds[static_cast<std::size_t>(n)];
    source->Clip = clip;
    source->PlayOneShot(clip);
    ++m_Footsteps;
    m_FootstepSounds[static_cast<std::size_t>(n)] = m_FootstepSounds[0];
    m_FootstepSounds[0] = clip;
}

void ThirdPersonCharacter::OnAnimatorMove() {
    const float dt = GetWorld().DeltaTime();
    if (!m_IsGrounded || dt <= 0) return;
    engine::Animator* animator = m_Animator.Get();
    engine::Rigidbody* body = m_Rigidbody.Get();
    if (!animator || !body) return;
    Vector3 v = animator->DeltaPosition() * m_MoveSpeedMultiplier / dt;
    v.y = body->velocity().y;
    body->SetVelocity(v);
}

}  // namespace game
