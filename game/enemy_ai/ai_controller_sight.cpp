// Sensing: the fresh situation each frame, the line-of-sight tests and the small geometric
// judgements the other steps share.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "engine/core/world.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics_system.h"
#include "game/enemy_ai/ai_controller.h"
#include "kit/character/character_health.h"
#include "kit/character/character_motor.h"
#include "kit/character/character_registry.h"
#include "kit/character/cover.h"
#include "kit/character/gun.h"

namespace game {

using engine::Vector3;
using kit::CharacterRegistry;

namespace {
// Bit for bit: a ray from -0 is not taken for one from +0.
template <class T>
bool SameBits(const T& x, const T& y) {
    // Comparing bytes also lets two NaNs with the same bits match, which == would deny, so a
    // repeated query still finds its stored ray.
    return std::memcmp(&x, &y, sizeof(T)) == 0;
}

// The motor's tall-cover threshold, or the kit's default without a motor.
float TallThreshold(const kit::CharacterMotor* motor) {
    return motor ? motor->CoverSettings.TallThreshold : kit::MotorCoverSettings{}.TallThreshold;
}
}  // namespace

// Starts from a copy of the previous situation, so the plan itself (target cover, target position,
// burst count) passes through untouched and only the sensed fields are refreshed. The enemy's
// position has to be written before the cover is judged, because the distance and angle tests read
// it from next.
AISituation AIController::updateSituation(const AISituation& previous) {
    AISituation next = previous;
    kit::CharacterMotor* motor = Motor();
    kit::Cover* motorCover = motor ? motor->CurrentCover() : nullptr;

    kit::Cover* target = previous.TargetCover.Get();
    // Standing at a direct neighbour of the target cover counts as having arrived. CurrentCover is
    // then reported as the target itself, which lets the state machine compare the two covers by
    // plain equality.
    const bool onTarget = target && motorCover &&
                          (target == motorCover || target == motorCover->LeftAdjacent() ||
                           target == motorCover->RightAdjacent());
    next.CurrentCover = onTarget ? target : motorCover;
    next.CurrentPosition = Position();

    // A gun counts as ready only while enough of the clip is left. With a ReloadFraction of 0.25
    // and a clip of 20, 5 rounds still pass and 4 call for a reload.
    if (kit::Gun* gun = motor ? motor->ActiveGun() : nullptr) {
        next.IsGunReady = motor->IsGunReady() && Fighting.ReloadFraction * static_cast<float>(gun->ClipSize) <=
                                                     static_cast<float>(gun->RoundsLeft());
    } else {
        next.IsGunReady = motor && motor->IsGunReady();
    }

    engine::Object* enemy = _enemy.Get();
    // Health exactly at MinHealth already means retreat; without an enemy there is no retreat at
    // all.
    next.IsRetreating = enemy && OwnHealth() <= Fighting.MinHealth;
    // With no enemy, the last known position and cover flag stay as they were.
    if (enemy) {
        next.EnemyPosition = enemy->GetTransform().Position();
        kit::CharacterMotor* enemyMotor = MotorOf(enemy);
        next.IsEnemyInCover = enemyMotor && enemyMotor->IsInCover();
    }

    const bool tall = target && target->IsTall(TallThreshold(motor));
    if (target) {
        const float d = Vector3::Distance(next.TargetPosition, next.EnemyPosition);
        // Both minimum distances must be met, so the larger one decides. The friends test stands
        // last because it may have to walk the character registry; a spot that fails on distance
        // or angle never gets that far.
        next.IsTargetCoverGood = d >= CharacterDistances.MinEnemy && d >= Cover.MinCoverToEnemyDistance &&
                                 isGoodAngle(*target, next.TargetPosition, next.EnemyPosition, tall) &&
                                 !isPositionTooCloseToFriends(next.TargetPosition);
    }

    Vector3 origin = next.TargetPosition;
    // Behind tall cover the view is taken from the end the character would lean out of: the -1 end
    // for a negative _targetDirection, the other end for zero or above. Low cover is looked over
    // from the target position itself.
    if (target && tall) origin = target->EndPoint(_targetDirection < 0 ? -1 : 1, 0.0f, _tallCoverAimOffset);
    next.CanSeeFromTargetPosition = enemy && isInSight(origin, enemy, 9999);
    return next;
}

bool AIController::isInSight(engine::Object* enemy, float distance) { return isInSight(Position(), enemy, distance); }

// Makes up to three tests and succeeds on the first clear one: past the left corner, past the
// right corner, then the enemy's own position. A null enemy is never in sight.
bool AIController::isInSight(const Vector3& origin, engine::Object* enemy, float distance) {
    if (!enemy) return false;
    const Vector3 at = enemy->GetTransform().Position();
    if (kit::CharacterMotor* motor = MotorOf(enemy)) {
        kit::Cover* cover = motor->CurrentCover();
        // A character at the end of his cover shows himself a metre to that side.
        if (cover && motor->IsNearLeftCorner() && isInSight(origin, at + cover->Left(), enemy, distance)) return true;
        if (cover && motor->IsNearRightCorner() && isInSight(origin, at + cover->Right(), enemy, distance)) return true;
    }
    return isInSight(origin, at, enemy, distance);
}

// Both points are raised by the capsule height, or by 2 when there is no motor, before anything is
// measured, so a difference in height counts towards the distance. A target at exactly maxDistance
// is still tested.
bool AIController::isInSight(const Vector3& origin, const Vector3& target, engine::Object* enemy, float maxDistance) {
    const kit::CharacterMotor* ownMotor = Motor();
    const kit::CharacterMotor* enemyMotor = MotorOf(enemy);
    const Vector3 a = origin + Vector3::Up() * (ownMotor ? ownMotor->DefaultCapsuleHeight() : 2.0f);
    const Vector3 b = target + Vector3::Up() * (enemyMotor ? enemyMotor->DefaultCapsuleHeight() : 2.0f);
    const float d = Vector3::Distance(a, b);
    if (d > maxDistance) return false;
    // Eye to eye with no length between them: nothing can stand in the way.
    if (d <= engine::kEpsilon) return true;
    // Within a frame an identical question gets the stored answer. Enemy and distance belong to
    // the key because either can change the result for the same two points. Outside a frame
    // nothing is looked up or stored, so an old answer cannot outlive the scene it was taken from.
    if (m_InFrame)
        for (const SightRay& r : m_SightRays)
            if (SameBits(r.From, a) && SameBits(r.To, b) && SameBits(r.MaxDistance, maxDistance) && r.Enemy == enemy)
                return r.Seen;
    const bool seen = CastSight(a, b, d, enemy, maxDistance);
    if (m_InFrame) m_SightRays.push_back({a, b, maxDistance, enemy, seen});
    return seen;
}

// Judges the first thing the ray meets; a ray that meets nothing means a clear view. The caller
// guarantees that d is above zero.
bool AIController::CastSight(const Vector3& a, const Vector3& b, float d, engine::Object* enemy, float maxDistance) {
    // Counts real casts only: answers from the store or from the distance check leave it alone,
    // which is how the tests tell them apart.
    ++m_SightCasts;
    auto* physics = GetWorld().GetSystem<engine::PhysicsSystem>();
    engine::RayHit hit;
    if (!physics || !physics->Raycast(a, (b - a) / d, hit, maxDistance, physics->DefaultRaycastMask())) return true;
    engine::Object* struck = hit.collider ? hit.collider->GetObject() : nullptr;
    // The ray runs on to maxDistance and may strike the enemy's body beyond b, so some slack is
    // allowed: with d at 10, hits nearer than 20 count.
    if (struck && struck == enemy) return hit.distance < d + 10;
    if (hit.collider && hit.collider->IsTrigger) return true;
    if (struck == GetObject()) return true;
    // Any other obstacle blocks only when it is not beyond the target. With d at 10, a wall face
    // at 4.8 hides the enemy and one at 12 does not.
    return d < Vector3::Distance(a, hit.point);
}

float AIController::characterHeight(engine::Object* obj) {
    auto* motor = obj ? obj->GetComponent<kit::CharacterMotor>() : nullptr;
    return motor ? motor->DefaultCapsuleHeight() : 2.0f;
}

Vector3 AIController::characterTop(const Vector3& position, engine::Object* obj) {
    return position + Vector3::Up() * characterHeight(obj);
}

bool AIController::isCrouching(engine::Object* obj) {
    auto* motor = obj ? obj->GetComponent<kit::CharacterMotor>() : nullptr;
    return motor && motor->IsCrouching();
}

// Follows the gun's own aim ray and compares the side of whoever it strikes with ours. Without a
// gun, a hit or a registry record on both ends, the answer is no.
bool AIController::isPossibleFriendlyFire() {
    kit::CharacterMotor* motor = Motor();
    kit::Gun* gun = motor ? motor->ActiveGun() : nullptr;
    if (!gun) return false;
    engine::RayHit hit;
    // With no fire target, a point one unit ahead of the muzzle stands in, so the ray follows the
    // barrel.
    const Vector3 target = m_HasFireTarget ? m_FireTarget : gun->MuzzlePosition() + gun->MuzzleForward();
    if (!gun->AimRay(target, hit) || !hit.collider) return false;
    const kit::CharacterRecord* own = OwnRecord();
    const kit::CharacterRecord* struck = CharacterRegistry::Get(hit.collider->GetObject());
    return own && struck && CharacterRegistry::SameSide(*struck, *own);
}

bool AIController::isGoodAngle(const kit::Cover& cover, const Vector3& positionOnCover, const Vector3& enemy,
                               bool isTall) const {
    return GoodAngle(cover.Forward(), positionOnCover, enemy, isTall);
}

// Measures the angle between the cover's facing and the direction to the enemy, with separate
// limits for tall and low cover.
bool AIController::GoodAngle(const Vector3& forward, const Vector3& positionOnCover, const Vector3& enemy,
                             bool isTall) const {
    const Vector3 u = (enemy - positionOnCover).Normalized();
    // Rounding can push the dot just past 1, where acos gives NaN; the comparison below would then
    // reject an enemy straight ahead.
    const float dot = std::clamp(Vector3::Dot(u, forward), -1.0f, 1.0f);
    const float angle = std::acos(dot) * engine::kRad2Deg;
    return angle <= (isTall ? Cover.MaxTallAngle : Cover.MaxLowAngle);
}

// Gathering has to come first, as the check only reads the list that gatherFriends leaves behind.
bool AIController::isPositionTooCloseToFriends(const Vector3& position) {
    gatherFriends();
    return isTooCloseToGatheredFriends(position);
}

void AIController::gatherFriends() {
    // Within the controller's frame nobody it weighs moves, nor does it: one gathering serves all.
    if (m_InFrame && m_FriendsGathered) return;
    // Outside a frame this stays false, so each call there gathers afresh. It is set before the
    // record check, so an empty result is remembered too.
    m_FriendsGathered = m_InFrame;
    // Cleared ahead of the early return: a controller without a record ends up with no friends,
    // not with an earlier list.
    m_Friends.clear();
    const kit::CharacterRecord* own = OwnRecord();
    if (!own) return;
    const Vector3 self = Position();
    for (const kit::CharacterRecord& r : CharacterRegistry::All(GetWorld())) {
        if (r.Object == GetObject() || !r.AI || !CharacterRegistry::SameSide(r, *own)) continue;
        // This range is measured to where the friend stands now, whereas the closeness check uses
        // where he is heading.
        if (Vector3::Distance(r.Object->GetTransform().Position(), self) > View.CommunicationDistance) continue;
        // An exact type match allows the cheap cast; dynamic_cast covers derived controllers and
        // yields null for other kinds of AI, which are left out.
        auto* other = &r.AI->Type() == &engine::TypeOf<AIController>() ? static_cast<AIController*>(r.AI)
                                                                        : dynamic_cast<AIController*>(r.AI);
        if (other) m_Friends.push_back(other);
    }
}

bool AIController::isTooCloseToGatheredFriends(const Vector3& position) const {
    // Friends are judged by where they are going, as of their last plan.
    for (const AIController* other : m_Friends)
        if (Vector3::Distance(other->_situation.TargetPosition, position) <= CharacterDistances.MinFriend) return true;
    return false;
}

// Projects the point onto the line and clamps to the ends. For point (1,0,5) and a segment from
// the origin to (0,0,2), L is 4 and the raw t is 10/4, clamped to 1, so the distance is measured
// to (0,0,2): the square root of 10.
float AIController::distanceToSegment(const Vector3& point, const Vector3& p0, const Vector3& p1) {
    const Vector3 v = p1 - p0;
    const float L = Vector3::Dot(v, v);
    // Written as a negated greater-than so that a NaN length also lands here, along with segments
    // too short to divide by.
    if (!(L > std::numeric_limits<float>::min())) return Vector3::Distance(point, p0);
    const float t = std::clamp(Vector3::Dot(point - p0, v) / L, 0.0f, 1.0f);
    return Vector3::Distance(point, p0 + v * t);
}

}  // namespace game
