// The character motor's movement: free running, and taking, sliding along, peeking out of and
// leaving covers.

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/animation/animator.h"
#include "engine/core/world.h"
#include "kit/character/character_motor.h"
#include "kit/character/cover.h"
#include "kit/character/ground_plane.h"

namespace kit {

using engine::Vector3;

namespace {

// Characters hug the back face this far from it.
constexpr float kHugGap = 0.02f;

}  // namespace

// The step back already counts as in cover: while Returning this is true and IsPeeking is false,
// so exactly one of the two holds whenever there is a cover.
bool CharacterMotor::IsInCover() const { return m_Cover && m_Peek != PeekState::Out; }

bool CharacterMotor::IsInTallCover() const {
    const Cover* c = m_Cover.Get();
    return c && c->IsTall(CoverSettings.TallThreshold);
}

bool CharacterMotor::NearCorner(int side) const {
    const Cover* c = m_Cover.Get();
    if (!c) return false;
    const CoverFrame& f = c->Frame();
    // Distance still left to the end on that side, negative once past it, so a character that has
    // stepped out still counts as at the corner. With HalfLength 1.5 and a lateral of 1.2 it is
    // 0.3 for side 1 and 2.7 for side -1.
    const float fromEnd = f.HalfLength - static_cast<float>(side) * f.Lateral(GetTransform().Position());
    // A small allowance: an AI placed exactly at the trigger distance counts as at the corner.
    return fromEnd <= CoverSettings.CornerAimTriggerDistance + 0.05f;
}

int CharacterMotor::PeekSide() const {
    if (m_In.StandLeft) return -1;
    if (m_In.StandRight) return 1;
    // The side faced wins when both corners are in reach, as on a short cover. With neither in
    // reach the last line still names a side, and CoverMovement's own NearCorner test then
    // prevents the peek.
    if (NearCorner(m_CoverSide)) return m_CoverSide;
    if (NearCorner(-m_CoverSide)) return -m_CoverSide;
    return m_CoverSide;
}

Cover* CharacterMotor::FindCoverToTake() const {
    if (!m_Grounded) return nullptr;
    const bool asked = m_In.TakeCover;
    // The delay holds back only unasked taking. Without it a character that leaves and stops right
    // behind the cover could be taken back by the standing-still rule on the next frame.
    if (!asked && m_RetakeLeft > 0) return nullptr;
    const Vector3 pos = GetTransform().Position();
    const Vector3 dir = Flat(m_In.Direction).Normalized();
    const bool moving = m_In.Magnitude > 0.1f && dir.SqrMagnitude() > 0;
    const float cosEnter = std::cos(CoverSettings.EnterAngle * engine::kDeg2Rad);

    Cover* best = nullptr;
    float bestScore = std::numeric_limits<float>::max();
    for (Cover* c : Cover::AllIn(GetWorld())) {
        const CoverFrame& f = c->Frame();
        // It must stand on the character's own level.
        if (f.Bottom > pos.y + 0.5f || f.Top < pos.y + 0.4f) continue;
        const float behind = f.BehindBack(pos);
        if (behind < -0.05f || std::abs(f.Lateral(pos)) > f.HalfLength) continue;
        // Measured from the capsule's surface: with radius 0.3 and EnterDistance 0.4, a centre up
        // to 0.7 m behind the face qualifies. The asked search below limits the centre's distance
        // instead.
        const float gap = behind - m_Radius;
        float score;
        if (asked) {
            if (behind > CoverSettings.SearchRadius) continue;
            score = gap;
        } else {
            if (gap > CoverSettings.EnterDistance) continue;
            const bool into = moving && Vector3::Dot(dir, f.Forward) >= cosEnter;
            const bool still = !moving && CoverSettings.TakeWhenStill;
            if (!into && !still) continue;
            score = gap;
        }
        if (score < bestScore) {
            bestScore = score;
            best = c;
        }
    }
    return best;
}

void CharacterMotor::TakeCover(Cover* cover) {
    m_Cover = cover;
    m_Peek = PeekState::None;
    m_EndHold = 0;
    const CoverFrame& f = cover->Frame();
    const float along = Vector3::Dot(Flat(m_In.Direction), f.Right) * m_In.Magnitude;
    if (std::abs(along) > 0.1f)
        m_CoverSide = along < 0 ? -1 : 1;
    else
        m_CoverSide = f.Lateral(GetTransform().Position()) < 0 ? -1 : 1;
}

void CharacterMotor::LeaveCover() {
    m_Cover.Reset();
    m_Peek = PeekState::None;
    m_EndHold = 0;
    m_RetakeLeft = CoverSettings.RetakeDelay;
}

// This and CoverMovement call each other. A cover left in the same frame comes back here with
// mayTakeCover false, which ends the recursion after one round.
void CharacterMotor::FreeMovement(float dt, bool mayTakeCover) {
    if (Cover* c = mayTakeCover ? FindCoverToTake() : nullptr) {
        TakeCover(c);
        CoverMovement(dt);
        return;
    }
    const Vector3 pos = GetTransform().Position();
    Vector3 dir = Flat(m_In.Direction).Normalized();
    const float magnitude = dir.SqrMagnitude() > 0 ? std::clamp(m_In.Magnitude, 0.0f, 1.0f) : 0.0f;
    m_Crouching = m_In.Crouch && m_Grounded;

    float speed = SpeedFor(magnitude);
    if (m_Crouching) speed = std::min(speed, CrouchSpeed);
    if (m_Aiming) speed = std::min(speed, AimSpeed);

    if (m_In.Jump && m_Grounded && !m_Crouching) {
        m_JumpNow = true;
        // At 5 m/s the feet are only about 0.08 m up after a 1/60 s frame, still within
        // GroundCheckDistance, so without the lock the jump could count as standing on ground
        // again.
        m_JumpLock = 0.2f;
        m_Grounded = false;
        Trigger("Jump");
    }
    ApplyVelocity(dir * speed, dt);

    if (m_Aiming)
        TurnTowards(AimPoint() - pos, AimTurnSpeed, dt);
    else if (magnitude > 0.05f)
        TurnTowards(dir, TurnSpeed, dt);
    else if (m_In.HasLook)
        TurnTowards(m_In.Look - pos, TurnSpeed, dt);
    else
        m_TurnRate = 0;
}

// Needs a live m_Cover. Leaving is decided first, then side and peek state, since the speeds,
// stance and facing below depend on them.
void CharacterMotor::CoverMovement(float dt) {
    Cover* c = m_Cover.Get();
    const CoverFrame& f = c->Frame();
    const MotorCoverSettings& s = CoverSettings;
    const bool tall = c->IsTall(s.TallThreshold);
    const bool maintain = m_In.MaintainCover;
    const Vector3 pos = GetTransform().Position();
    const float lateral = f.Lateral(pos);
    const float behind = f.BehindBack(pos);
    const Vector3 dir = Flat(m_In.Direction).Normalized();
    const float magnitude = dir.SqrMagnitude() > 0 ? std::clamp(m_In.Magnitude, 0.0f, 1.0f) : 0.0f;

    // Left this frame: move freely, without taking a cover again in the same frame.
    auto leave = [&] {
        LeaveCover();
        FreeMovement(dt, false);
    };
    // An explicit leave beats MaintainCover, a jump does not. FreeMovement sets m_Crouching again
    // from the input before its jump test, so the crouch a low cover imposes does not block the
    // jump.
    if (m_In.LeaveCover || (m_In.Jump && !maintain)) return leave();
    if (m_Peek == PeekState::None) {
        // Pushed or slid away from it.
        if (!f.IsInFront(pos, true, c->KeepMargin) || behind > s.SearchRadius + 0.5f) return leave();
        const bool backing = magnitude > 0.1f &&
                             Vector3::Dot(dir, -f.Forward) >= std::cos(s.LeaveAngle * engine::kDeg2Rad);
        if (backing && !maintain) return leave();
    }

    const float along = Vector3::Dot(dir, f.Right) * magnitude;
    if (m_In.StandLeft)
        m_CoverSide = -1;
    else if (m_In.StandRight)
        m_CoverSide = 1;
    else if (std::abs(along) > 0.1f)
        m_CoverSide = along < 0 ? -1 : 1;

    // Stepping out past a tall cover's corner to aim, and back again.
    if (tall && m_Aiming) {
        // The side is locked while out, so a changed input cannot swing the body across to the
        // other corner.
        const int side = m_Peek == PeekState::Out ? m_PeekSide : PeekSide();
        const Vector3 toTarget = Flat(AimPoint() - pos).Normalized();
        const bool targetThatWay = m_In.ForcedPeek || Vector3::Dot(toTarget, f.Right * static_cast<float>(side)) >= -0.2f;
        if (m_Peek != PeekState::Out && NearCorner(side) && targetThatWay) {
            // Aiming again during the step back keeps the first spot, not a point already past the
            // end.
            if (m_Peek == PeekState::None) m_PeekReturnLateral = lateral;
            m_Peek = PeekState::Out;
            m_PeekSide = side;
        }
    } else if (m_Peek == PeekState::Out) {
        m_Peek = PeekState::Returning;
    }

    // Sliding stops inside the ends, except towards a neighbour, which takes over once the body's
    // centre is behind it.
    const float limit = std::max(0.0f, tall ? f.HalfLength - m_Radius : f.HalfLength - s.LowSideEnterRadius);
    // limit is 1.2 for a tall cover with HalfLength 1.5 and radius 0.3, and 1.0 for a low one. Its
    // floor of 0 holds the character at the middle of a very short cover and keeps the clamp to
    // [-limit, limit] valid.
    const float upper = c->Adjacent(1) ? f.HalfLength + 0.05f : limit;
    const float lower = c->Adjacent(-1) ? -f.HalfLength - 0.05f : -limit;
    float lateralSpeed = 0;
    if (m_Peek == PeekState::Out) {
        const float target = static_cast<float>(m_PeekSide) * (f.HalfLength + s.PeekDistance);
        // Full PeekSpeed until about 0.33 m from the target (4 / 12), then slowing in proportion
        // to the distance left.
        lateralSpeed = std::clamp((target - lateral) * 12.0f, -s.PeekSpeed, s.PeekSpeed);
    } else if (m_Peek == PeekState::Returning) {
        const float target = std::clamp(m_PeekReturnLateral, -limit, limit);
        lateralSpeed = std::clamp((target - lateral) * 12.0f, -s.PeekSpeed, s.PeekSpeed);
        if (std::abs(target - lateral) < 0.03f) m_Peek = PeekState::None;
    } else {
        lateralSpeed = Vector3::Dot(dir, f.Right) * std::min(s.SlideSpeed, SpeedFor(magnitude));
        const int heading = lateralSpeed > 0 ? 1 : (lateralSpeed < 0 ? -1 : 0);
        Cover* next = heading != 0 ? c->Adjacent(heading) : nullptr;
        if (next && next->IsInFront(pos)) {
            // Carry on along the neighbour; this frame still slides along the old one.
            TakeCover(next);
            m_CoverSide = heading;
        } else if ((lateral >= upper && heading > 0) || (lateral <= lower && heading < 0)) {
            lateralSpeed = 0;
            m_EndHold += dt;
            if (m_EndHold > s.EndHoldTime && !maintain) return leave();
        } else {
            m_EndHold = 0;
        }
        // Back inside the ends (entering near one puts the character past it).
        if (lateral > upper) lateralSpeed = std::min(lateralSpeed, (upper - lateral) * 8.0f);
        // At lateral -1.4 with lower -1.2 this forces at least 1.6 m/s back inwards, overriding a
        // push outwards.
        if (lateral < lower) lateralSpeed = std::max(lateralSpeed, (lower - lateral) * 8.0f);
    }

    // Hug the back face.
    const float depthSpeed = std::clamp((behind - (m_Radius + kHugGap)) * 8.0f, -1.0f, RunSpeed);
    // Forward points into the cover, so too large a distance drives the body in. At 0.5 m behind
    // with radius 0.3 that is (0.5 - 0.32) * 8 = 1.44 m/s; backing off is capped at 1 m/s.
    ApplyVelocity(f.Right * lateralSpeed + f.Forward * depthSpeed, dt);

    // Crouch behind a low cover, standing up to aim over it.
    m_Crouching = m_Grounded && !m_Aiming && (!tall || m_In.Crouch);

    if (m_Aiming)
        TurnTowards(AimPoint() - pos, AimTurnSpeed, dt);
    else
        TurnTowards(f.Forward, AimTurnSpeed, dt);
}

}  // namespace kit
