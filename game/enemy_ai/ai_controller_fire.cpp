// Aiming and firing: a lagging aim point, the weapon, look and fire targets with a distance-
// dependent error, the stance in a tall cover, and whether to aim and fire this frame.
#include <algorithm>

#include "engine/core/world.h"
#include "engine/render/camera.h"
#include "game/enemy_ai/ai_controller.h"
#include "kit/character/character_motor.h"
#include "kit/character/cover.h"

namespace game {

using engine::Vector3;

namespace {
bool OnScreen(const Vector3& v) { return v.z >= 0 && v.x >= 0 && v.x <= 1 && v.y >= 0 && v.y <= 1; }
}  // namespace

AIController::FireInputs AIController::aimAndFire(engine::Object& enemy, kit::CharacterMotor* enemyMotor,
                                                  kit::CharacterMotor& motor, bool wasAware) {
    engine::World& world = GetWorld();
    const float dt = world.DeltaTime();
    const Vector3 own = Position();
    const Vector3 enemyAt = enemy.GetTransform().Position();

    // 1. Chest when he stands or his cover faces away from us, head-low otherwise.
    float factor;
    kit::Cover* enemyCover = enemyMotor ? enemyMotor->CurrentCover() : nullptr;
    if (enemyMotor && enemyMotor->IsInCover() && enemyCover) {
        const Vector3 k = (enemyAt - own).Normalized();
        factor = Vector3::Dot(enemyCover->Forward(), k) < -0.1f ? 0.8f : 0.3f;
    } else {
        factor = isCrouching(&enemy) ? 0.3f : 0.8f;
    }
    const Vector3 aimPoint = enemyAt + Vector3::Up() * (factor * characterHeight(&enemy) * 0.8f);

    // 2. Sample every reaction time; the fire target follows the samples.
    if (wasAware && _targetDelay > 0) {
        _targetDelay -= dt;
    } else {
        if (!wasAware) _currentTarget = _target;
        _target = aimPoint;
        _targetDelay = Fighting.ReactionTime;
        // The first sample of a life sets both points: gliding in from the world origin would send
        // the first shots there.
        if (!m_Sampled) _currentTarget = aimPoint;
        m_Sampled = true;
    }
    _currentTarget = _currentTarget + (_target - _currentTarget) * std::clamp(10.0f * dt, 0.0f, 1.0f);

    // 3. Weapon.
    motor.InputWeapon(Fighting.WeaponToUse >= 1 ? std::min(Fighting.WeaponToUse, motor.WeaponCount()) : 0);
    // A weapon taken up or put away may stand in a ray's way: the rays cast before are not reused.
    m_SightRays.clear();

    // 4. Look target, kept at least 2 m out so the body does not spin on a close opponent.
    const Vector3 motorAt = motor.GetTransform().Position();
    const Vector3 h{aimPoint.x - motorAt.x, 0, aimPoint.z - motorAt.z};
    motor.InputLookTarget(h.Magnitude() < 2.0f ? aimPoint + h * 2.0f : aimPoint);

    // 5. Fire target with the aim error.
    const AITargetRadius& tr = Fighting.TargetRadius;
    const float r = Vector3::Distance(own, enemyAt + TargetOffset);
    const float f = std::clamp((r - tr.MinDistance) / (tr.MaxDistance - tr.MinDistance), 0.0f, 1.0f);
    const float radius = tr.Min + (tr.Max - tr.Min) * f;
    engine::Random& random = world.Random();
    const float x = random.Range(-AimSpread, AimSpread);
    const float y = random.Range(-AimSpread, AimSpread);
    const float z = random.Range(-AimSpread, AimSpread);
    m_FireTarget = _currentTarget + Vector3{x, y, z} * radius;
    m_HasFireTarget = true;
    motor.InputFireTarget(m_FireTarget);

    // 6, 7. Stance.
    const bool inTall = motor.IsInTallCover();
    if (inTall) {
        if (_targetDirection < 0) motor.InputStandLeft();
        else if (_targetDirection > 0) motor.InputStandRight();
    }
    if (_situation.IsTargetCoverGood && (_state == AIState::fireInCover || _state == AIState::hideInCover))
        motor.InputMaintainCover();

    // 8. Fire decision.
    FireInputs given;
    [&] {
        if (Behaviour.OnlyFireWhenSeen) {
            engine::Camera* camera = engine::Camera::Main(world);
            if (!camera) return;
            if (!OnScreen(camera->WorldToViewportPoint(own)) &&
                !OnScreen(camera->WorldToViewportPoint(own + Vector3::Up() * 2.0f)))
                return;
        }
        const bool useWalkingBursts =
            _state != AIState::takeCover && _state != AIState::approach && _state != AIState::retreat;
        const AICoverBurstSettings& b = Bursts();
        const bool fireNow = _state != AIState::fireInCover ||
                             (b.IntroDuration < _stateTime && _stateTime < b.IntroDuration + b.Duration);
        if (!Behaviour.CanFire) return;
        // Every test here only reads, so the cheap ones go before the ray casts.
        if (useWalkingBursts && _walkingBurstWait >= WalkingBursts.Duration) return;
        if (_situation.IsTargetCoverGood) {
            if (Vector3::Distance(_target, _currentTarget) >= 0.5f) return;
            if (_state == AIState::hideInCover) return;
            if (_state == AIState::takeCover && motor.CurrentCover()) return;
        }
        Vector3 origin = own;
        if (inTall && _situation.IsTargetCoverGood)
            if (kit::Cover* cover = motor.CurrentCover())
                origin = cover->EndPoint(_targetDirection < 0 ? -1 : 1, own.y, _tallCoverAimOffset);
        // The sight rays before the gun's: the gun's ray collects every hit along its range.
        if (!isInSight(origin, &enemy, 9999)) return;
        if (isPossibleFriendlyFire()) return;
        if (inTall && (motor.IsNearLeftCorner() || motor.IsNearRightCorner())) motor.InputForcedCornerPeek();
        motor.InputAim();
        given.Aim = true;
        if (fireNow) motor.InputFire();
        given.Fire = fireNow;
    }();

    // 9. Walking-burst clock.
    _walkingBurstWait += dt;
    if (_walkingBurstWait > WalkingBursts.Wait + WalkingBursts.Duration) _walkingBurstWait = 0;
    return given;
}

}  // namespace game
