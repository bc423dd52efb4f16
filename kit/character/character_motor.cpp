/*
 * Drives one character from inputs gathered during a frame. The Input methods fill m_In, and
 * LateUpdate spends it in Step and clears it, so a driver has to repeat held inputs each frame;
 * weapon choice alone acts at once. Step senses the ground and handles weapons, moves in cover or
 * freely, then aims, fires, resizes the capsule and feeds the animator. Weapon slots count from 1,
 * and slot 0 means empty hands.
 */
#include "kit/character/character_motor.h"

#include <algorithm>
#include <cmath>

#include "engine/animation/animator.h"
#include "engine/core/world.h"
#include "engine/physics/capsule_collider.h"
#include "engine/physics/physics_system.h"
#include "engine/physics/rigidbody.h"
#include "kit/character/character_registry.h"
#include "kit/character/cover.h"
#include "kit/character/ground_plane.h"
#include "kit/character/gun.h"
#include "kit/character/kit_hooks.h"
#include "kit/character/player_controller.h"

namespace kit {

using engine::Quaternion;
using engine::Vector3;

namespace {

// The enabled motors of one world.
struct MotorList {
    // Not owned: OnEnable adds a motor and OnDisable takes it out, so a disabled motor is not
    // listed. A dead one still is, as Die leaves it enabled.
    std::vector<CharacterMotor*> motors;
};

// Animator parameters are optional: a controller without one simply does not hear of it.
void SetFloat(engine::AnimatorInstance& a, std::string_view name, float value, float dt) {
    if (a.HasParameter(name)) a.SetFloat(name, value, 0.1f, dt);
}
void SetBool(engine::AnimatorInstance& a, std::string_view name, bool value) {
    if (a.HasParameter(name)) a.SetBool(name, value);
}
void SetInt(engine::AnimatorInstance& a, std::string_view name, int value) {
    if (a.HasParameter(name)) a.SetInteger(name, value);
}

}  // namespace

void CharacterMotor::Describe(engine::FieldVisitor& v) {
    v.Field("Weapons", Weapons);
    v.Field("StartWeapon", StartWeapon);
    v.Field("CoverSettings", CoverSettings);
    v.Field("WalkSpeed", WalkSpeed);
    v.Field("RunSpeed", RunSpeed);
    v.Field("CrouchSpeed", CrouchSpeed);
    v.Field("AimSpeed", AimSpeed);
    v.Field("Acceleration", Acceleration);
    v.Field("Deceleration", Deceleration);
    v.Field("AirControl", AirControl);
    v.Field("TurnSpeed", TurnSpeed);
    v.Field("AimTurnSpeed", AimTurnSpeed);
    v.Field("FireAngle", FireAngle);
    v.Field("JumpSpeed", JumpSpeed);
    v.Field("GroundCheckDistance", GroundCheckDistance);
    v.Field("Height", Height);
    v.Field("CrouchHeight", CrouchHeight);
    v.Field("Radius", Radius);
    v.Field("PivotHeight", PivotHeight);
    v.Field("SwitchTime", SwitchTime);
    v.Field("AutoReload", AutoReload);
}

void CharacterMotor::DescribeMethods(engine::MethodTable& t) {
    t.Add("Die", &CharacterMotor::Die);
    t.Add("Revive", &CharacterMotor::Revive);
    t.Add("InputWeapon", &CharacterMotor::InputWeapon);
}

// Hands out a copy, so a caller can enable or disable motors while walking it. A world without a
// list gives an empty one.
std::vector<CharacterMotor*> CharacterMotor::AllIn(const engine::World& world) {
    const MotorList* list = world.FindState<MotorList>();
    return list ? list->motors : std::vector<CharacterMotor*>{};
}

void CharacterMotor::Awake() {
    m_Body = GetComponent<engine::Rigidbody>();
    m_Capsule = GetComponent<engine::CapsuleCollider>();
    m_Animator = GetComponent<engine::Animator>();
    // Capsule sizes are local, while m_Height and m_Radius are in world units: a height of 2 at a
    // y scale of 0.9 gives 1.8. The wider horizontal axis decides the radius.
    const Vector3 scale = GetTransform().LossyScale();
    if (const engine::CapsuleCollider* capsule = Capsule()) {
        m_DefaultHeight = capsule->Height * std::abs(scale.y);
        m_Radius = capsule->Radius * std::max(std::abs(scale.x), std::abs(scale.z));
    } else {
        m_DefaultHeight = Height;
        m_Radius = Radius;
    }
    m_Height = m_DefaultHeight;
    // An upright character must never tip over.
    if (engine::Rigidbody* body = Body()) body->SetFreezeRotation(true);
}

void CharacterMotor::Start() {
    // A selector may already have asked for a slot before this start.
    if (!m_WeaponChosen) m_Weapon = std::clamp(StartWeapon, 0, WeaponCount());
    // Taken before a gun is first turned at a target, so that UpdateAimAndFire can put it back in
    // the hand. The list runs parallel to Weapons, and an empty entry keeps the identity.
    m_GunRestRotations.assign(Weapons.size(), Quaternion::Identity());
    for (std::size_t i = 0; i < Weapons.size(); ++i)
        if (Gun* g = Weapons[i].Get()) m_GunRestRotations[i] = g->GetTransform().LocalRotation();
    ShowGuns();
    SetWeaponParameter();
}

void CharacterMotor::OnEnable() {
    GetWorld().State<MotorList>().motors.push_back(this);
    // Input left from before the motor was switched off must not act in its first frame.
    m_In = {};
    CharacterRegistry::NotifyChanged(GetWorld());
}

void CharacterMotor::OnDisable() {
    std::erase(GetWorld().State<MotorList>().motors, this);
    m_Aiming = false;
    // A disabled motor runs no Step to brake the body, so it would slide on.
    StopHorizontally();
    CharacterRegistry::NotifyChanged(GetWorld());
}

void CharacterMotor::LateUpdate() {
    const float dt = GetWorld().DeltaTime();
    // TurnTowards divides by dt, so a frame with no time must not reach Step. The inputs are
    // dropped all the same.
    if (dt > 0) Step(dt);
    m_In = {};
}

// --- Inputs ------------------------------------------------------------------------------------

void CharacterMotor::InputMovement(const Vector3& direction, float magnitude) {
    m_In.Direction = direction;
    m_In.Magnitude = magnitude;
}

void CharacterMotor::InputLookTarget(const Vector3& target) {
    m_In.HasLook = true;
    m_In.Look = target;
}

void CharacterMotor::InputFireTarget(const Vector3& target) {
    m_In.HasFireTarget = true;
    m_In.FireTarget = target;
}

void CharacterMotor::InputWeapon(int slot) {
    // Taken at once: a selector asks once, not every frame, and may ask while the motor is off.
    if (!m_Alive || slot == m_Weapon || slot < 0 || slot > WeaponCount()) return;
    // Tells Start to keep this slot and not overwrite it with StartWeapon.
    m_WeaponChosen = true;
    SwitchWeapon(slot);
}

// --- Queries -----------------------------------------------------------------------------------

Gun* CharacterMotor::ActiveGun() const {
    // Slot n is Weapons[n - 1]. The result can be null for a valid slot too, when its entry is
    // empty, so callers check it.
    if (m_Weapon < 1 || m_Weapon > WeaponCount()) return nullptr;
    return Weapons[static_cast<std::size_t>(m_Weapon - 1)].Get();
}

bool CharacterMotor::IsGunReady() const {
    const Gun* g = ActiveGun();
    return m_Alive && g && g->IsReady() && m_SwitchLeft <= 0;
}

bool CharacterMotor::IsReloading() const {
    const Gun* g = ActiveGun();
    return g && g->IsReloading();
}

// Follows the current height, so the pivot sinks as the character crouches.
Vector3 CharacterMotor::Pivot() const { return GetTransform().Position() + Vector3::Up() * (m_Height * PivotHeight); }

// --- Death -------------------------------------------------------------------------------------

void CharacterMotor::Die() {
    if (!m_Alive) return;
    // Cleared before the rest, so a second Die returns at the top, even one made from the hook
    // below.
    m_Alive = false;
    if (m_Cover) LeaveCover();
    m_Aiming = false;
    m_Crouching = false;
    StopHorizontally();
    Trigger("Die");
    // Called last, so the game's hook finds the motor already dead and stopped. The
    // PlayerController is what marks the hero.
    if (auto& died = Hooks::Of(GetWorld()).HeroDied; died && GetComponent<PlayerController>()) died(*GetObject());
}

// Health is not restored here. CharacterHealth has its own Revive, and both are listed under that
// name for messages.
void CharacterMotor::Revive() { m_Alive = true; }

// --- Frame work --------------------------------------------------------------------------------

void CharacterMotor::Step(float dt) {
    if (!m_Alive) {
        // A target speed of zero brakes a body that is still being pushed, while its vertical
        // speed is left to physics.
        ApplyVelocity(Vector3::Zero(), dt);
        UpdateAnimator(dt);
        return;
    }
    m_RetakeLeft -= dt;
    m_JumpLock -= dt;
    // Comes before movement because ApplyVelocity picks its rate by whether the character is
    // grounded.
    SenseGround();
    UpdateWeapons(dt);
    // Firing raises the gun even without the aim input; empty hands never aim.
    m_Aiming = ActiveGun() != nullptr && (m_In.Aim || m_In.Fire);
    // Checked ahead of the branch, so a cover switched off since the last frame is not used for
    // moving.
    if (m_Cover && !m_Cover->IsActiveAndEnabled()) LeaveCover();
    if (m_Cover)
        CoverMovement(dt);
    else
        FreeMovement(dt);
    // Follows movement, so the facing and peek checks see this frame's position and rotation.
    UpdateAimAndFire(dt);
    UpdateHeight(dt);
    UpdateAnimator(dt);
}

void CharacterMotor::SenseGround() {
    if (!Physical()) {
        m_Grounded = true;
        return;
    }
    // Just after a jump the sphere would still touch the ground, and ApplyVelocity would then
    // cancel the upward speed.
    if (m_JumpLock > 0) {
        m_Grounded = false;
        return;
    }
    // A slightly thinner sphere from just above the feet: it starts clear of the ground, so a
    // character standing on it finds it within the check distance.
    const float r = m_Radius * 0.9f;
    const Vector3 origin = GetTransform().Position() + Vector3::Up() * (m_Radius + 0.05f);
    // The reach ends GroundCheckDistance below the feet. With a radius of 0.3 the sphere has 0.27
    // and its centre is 0.35 up, so its lowest point is 0.08 above the feet, and 0.05 + 0.03
    // covers just that gap.
    const float reach = 0.05f + (m_Radius - r) + GroundCheckDistance;
    m_Grounded = false;
    for (const engine::RayHit& hit : engine::Physics::SphereCastAll(GetWorld(), origin, r, Vector3::Down(), reach,
                                                                    engine::kAllLayers,
                                                                    engine::QueryTriggerInteraction::Ignore)) {
        // The character's own colliders, and those of objects it carries, would otherwise count as
        // ground.
        if (hit.rigidbody == Body() || (hit.transform && hit.transform->IsChildOf(&GetTransform()))) continue;
        // A normal with y at 0.5 is a slope of 60 degrees; anything steeper does not carry the
        // character.
        if (hit.normal.y < 0.5f) continue;  // a wall, not ground
        m_Grounded = true;
        break;
    }
}

void CharacterMotor::UpdateWeapons(float dt) {
    if (m_SwitchLeft > 0) m_SwitchLeft -= dt;
    if (m_In.Reload) BeginReload();
}

void CharacterMotor::SwitchWeapon(int slot) {
    // Must come before m_Weapon changes, since ActiveGun reads it to find the gun being put away.
    if (Gun* old = ActiveGun())
        if (old->IsReloading()) old->CancelReload();
    m_Weapon = slot;
    // IsGunReady holds fire until this runs out. Empty hands need no wait.
    m_SwitchLeft = slot > 0 ? SwitchTime : 0.0f;
    if (m_Peek == PeekState::Out) m_Peek = PeekState::Returning;
    ShowGuns();
    SetWeaponParameter();
}

void CharacterMotor::ShowGuns() {
    for (std::size_t i = 0; i < Weapons.size(); ++i) {
        Gun* g = Weapons[i].Get();
        // A gun component may sit on the character's own object, and switching that off would
        // switch off the character.
        if (!g || g->GetObject() == GetObject()) continue;
        const bool held = static_cast<int>(i) + 1 == m_Weapon;
        if (g->GetObject()->ActiveSelf() != held) g->GetObject()->SetActive(held);
    }
}

void CharacterMotor::BeginReload() {
    Gun* g = ActiveGun();
    // StartReload can refuse, and then neither the message nor the animation is sent. The message
    // goes to the gun's object, not the character's.
    if (!g || g->IsReloading() || !g->StartReload()) return;
    g->GetObject()->SendMessage("OnReloadStart");
    Trigger("Reload");
}

// Two straight pieces that meet at half stick. With WalkSpeed 2 and RunSpeed 6, a magnitude of
// 0.25 gives 1, 0.5 gives 2 and 0.75 gives 4.
float CharacterMotor::SpeedFor(float magnitude) const {
    magnitude = std::clamp(magnitude, 0.0f, 1.0f);
    if (magnitude <= 0.5f) return WalkSpeed * (magnitude / 0.5f);
    return WalkSpeed + (RunSpeed - WalkSpeed) * ((magnitude - 0.5f) / 0.5f);
}

// The look target wins over the fire target. With neither, it is a point 20 m straight ahead at
// three quarters of the current height.
Vector3 CharacterMotor::AimPoint() const {
    if (m_In.HasLook) return m_In.Look;
    if (m_In.HasFireTarget) return m_In.FireTarget;
    const engine::Transform& t = GetTransform();
    return t.Position() + Vector3::Up() * (m_Height * 0.75f) + Flat(t.Forward()).Normalized() * 20.0f;
}

void CharacterMotor::UpdateAimAndFire(float dt) {
    Gun* gun = ActiveGun();
    if (!gun) return;
    // Here the fire target comes first, the reverse of AimPoint, so a character can look one way
    // and shoot another.
    const Vector3 firePoint = m_In.HasFireTarget ? m_In.FireTarget : AimPoint();

    // The gun points where it shoots while raised, and rests in the hand otherwise.
    const std::size_t index = static_cast<std::size_t>(m_Weapon - 1);
    engine::Transform& gunT = gun->GetTransform();
    // Turning a gun that sits on the character's own object would turn the whole character.
    if (gun->GetObject() != GetObject()) {
        if (m_Aiming) {
            Vector3 d = firePoint - gunT.Position();
            // A target within 1 cm of the gun gives no usable direction, so the gun keeps its
            // rotation.
            if (d.SqrMagnitude() > 1e-4f) gunT.SetRotation(Quaternion::LookRotation(d));
        } else if (index < m_GunRestRotations.size() && !(gunT.LocalRotation() == m_GunRestRotations[index])) {
            gunT.SetLocalRotation(m_GunRestRotations[index]);
        }
    }

    if (!m_In.Fire) return;
    // Asked before IsGunReady, so that pulling the trigger on an empty gun can start a reload.
    if (gun->RoundsLeft() <= 0) {
        if (AutoReload) BeginReload();
        return;
    }
    if (!IsGunReady()) return;
    // Behind a tall cover the wall is in the way until the character has stepped out.
    if (m_Cover && IsInTallCover()) {
        if (m_Peek != PeekState::Out) return;
        const CoverFrame& f = m_Cover->Frame();
        // The step out has to be 60% done: with HalfLength 1 and PeekDistance 0.5, the character
        // must be at least 1.3 from the middle of the cover.
        if (std::abs(f.Lateral(GetTransform().Position())) < f.HalfLength + CoverSettings.PeekDistance * 0.6f) return;
    }
    Vector3 to = Flat(firePoint - GetTransform().Position());
    // Holds fire until the body has turned to within FireAngle of the target. Closer than 0.5 m on
    // the ground the direction swings too easily, so the angle is not asked for.
    if (to.Magnitude() > 0.5f && Vector3::Angle(Flat(GetTransform().Forward()), to) > FireAngle) return;
    if (gun->Fire(firePoint, GetObject(), dt) > 0) Trigger("Fire");
    // The last round starts the reload at once, without waiting for another pull of the trigger.
    if (gun->RoundsLeft() <= 0 && AutoReload) BeginReload();
}

void CharacterMotor::UpdateHeight(float dt) {
    const float target = m_Crouching ? std::min(CrouchHeight, m_DefaultHeight) : m_DefaultHeight;
    if (m_Height == target) return;
    // Changes by 4 m per second, so going from 1.8 to 1.2 takes 0.15 s.
    m_Height = engine::mathf::MoveTowards(m_Height, target, 4.0f * dt);
    if (engine::CapsuleCollider* capsule = Capsule()) {
        // Read before the height changes, in the capsule's local units. The new centre is built up
        // from it.
        const float bottom = capsule->Center.y - capsule->Height * 0.5f;
        const float sy = std::max(std::abs(GetTransform().LossyScale().y), 1e-4f);
        // Back from world to local units: a height of 1.2 at a y scale of 2 is a capsule of 0.6.
        const float local = m_Height / sy;
        // The feet stay where they are: the capsule shrinks from the top.
        capsule->SetHeight(local);
        capsule->SetCenter({capsule->Center.x, bottom + local * 0.5f, capsule->Center.z});
    }
}

void CharacterMotor::ApplyVelocity(const Vector3& horizontal, float dt) {
    engine::Rigidbody* body = Physical() ? Body() : nullptr;
    // Starts from the body's real velocity, so speed lost in a collision is not carried on.
    Vector3 current = body ? Flat(body->velocity()) : m_Velocity;
    const bool speedingUp = horizontal.SqrMagnitude() > current.SqrMagnitude();
    // Only a longer target vector counts as speeding up; a change of direction at equal speed uses
    // Deceleration. With a rate of 10 and a dt of 0.02, the velocity moves by at most 0.2 in the
    // frame.
    float rate = (speedingUp ? Acceleration : Deceleration) * (m_Grounded ? 1.0f : AirControl);
    if (m_Cover) rate *= 2.0f;  // sliding and peeking are snappy
    m_Velocity = Vector3::MoveTowards(current, horizontal, rate * dt);

    const bool jump = m_JumpNow;
    // Cleared whether or not there is a body, so one request gives one jump.
    m_JumpNow = false;
    if (body) {
        Vector3 v = body->velocity();
        float vy = jump ? JumpSpeed : v.y;
        if (!jump && m_Grounded && vy > 0 && m_JumpLock <= 0) vy = 0;  // no hop off small steps
        // A standing character left alone may fall asleep.
        if (!jump && m_Velocity.SqrMagnitude() < 1e-6f && Flat(v).SqrMagnitude() < 1e-6f) return;
        body->SetVelocity({m_Velocity.x, vy, m_Velocity.z});
    } else {
        // Without a body there is no gravity to come back down with: the character stays level.
        engine::Transform& t = GetTransform();
        t.SetPosition(t.Position() + m_Velocity * dt);
    }
}

void CharacterMotor::TurnTowards(const Vector3& direction, float rate, float dt) {
    Vector3 d = Flat(direction);
    if (d.SqrMagnitude() < 1e-6f) {
        m_TurnRate = 0;
        return;
    }
    engine::Transform& t = GetTransform();
    const Quaternion current = t.Rotation();
    const Quaternion wanted = Quaternion::LookRotation(d.Normalized());
    const float angle = Quaternion::Angle(current, wanted);
    if (angle < 0.01f) {
        m_TurnRate = 0;
        return;
    }
    const Quaternion next = Quaternion::RotateTowards(current, wanted, rate * dt);
    // Quaternion::Angle has no side, so the turn is measured again with a sign about the up axis.
    // UpdateAnimator needs that sign for "Turn".
    const float turned = Vector3::SignedAngle(Flat(current * Vector3::Forward()), Flat(next * Vector3::Forward()),
                                              Vector3::Up());
    m_TurnRate = turned / dt;
    t.SetRotation(next);
}

engine::Rigidbody* CharacterMotor::Body() const { return m_Body.Get(); }
engine::CapsuleCollider* CharacterMotor::Capsule() const { return m_Capsule.Get(); }
engine::Animator* CharacterMotor::Anim() const { return m_Animator.Get(); }

// False for a missing or kinematic body, or one outside the simulation. The motor then counts as
// grounded and moves the transform itself.
bool CharacterMotor::Physical() const {
    const engine::Rigidbody* body = Body();
    return body && body->InSimulation() && !body->IsKinematicNow();
}

void CharacterMotor::StopHorizontally() {
    m_Velocity = Vector3::Zero();
    if (!Physical()) return;
    const Vector3 v = Body()->velocity();
    // The vertical speed is kept, so a character killed in mid-air goes on falling.
    Body()->SetVelocity({0, v.y, 0});
}

void CharacterMotor::SetWeaponParameter() {
    engine::Animator* animator = Anim();
    if (animator && animator->Get()) SetInt(*animator->Get(), "WeaponType", m_Weapon);
}

void CharacterMotor::Trigger(std::string_view name) {
    engine::Animator* animator = Anim();
    if (animator && animator->Get() && animator->Get()->HasParameter(name)) animator->SetTrigger(name);
}

void CharacterMotor::UpdateAnimator(float dt) {
    engine::Animator* animator = Anim();
    if (!animator || !animator->Get()) return;
    engine::AnimatorInstance& a = *animator->Get();
    const Vector3 forward = Flat(GetTransform().Forward()).Normalized();
    // Forward turned a quarter to the right: (0, 0, 1) gives (1, 0, 0).
    const Vector3 right{forward.z, 0, -forward.x};
    // Legs keep walking while strafing: the speed counts whatever the direction, backwards negative.
    const float speed = m_Velocity.Magnitude() * (Vector3::Dot(m_Velocity, forward) < -0.01f ? -1.0f : 1.0f);
    SetFloat(a, "Forward", speed / std::max(RunSpeed, 0.01f), dt);
    SetFloat(a, "Strafe", Vector3::Dot(m_Velocity, right) / std::max(RunSpeed, 0.01f), dt);
    // A full turn per second is the end of the scale, so 180 degrees per second gives 0.5.
    SetFloat(a, "Turn", std::clamp(m_TurnRate / 360.0f, -1.0f, 1.0f), dt);
    SetBool(a, "Crouch", m_Crouching);
    SetBool(a, "IsGrounded", m_Grounded);
    // The same value under a second name; SetBool skips whichever one the controller lacks.
    SetBool(a, "OnGround", m_Grounded);
    const bool falling = !m_Grounded && Physical() && Body()->velocity().y < 0;
    SetBool(a, "IsFalling", falling);
    SetBool(a, "IsAiming", m_Aiming);
    SetBool(a, "InCover", m_Cover && IsInCover());
    SetBool(a, "IsPeeking", IsPeeking());
}

}  // namespace kit
