// Where to go: a cover and the spot on it, a flanking spot round an opponent in cover, a firing
// spot on the way to an opponent in the open, or a spot away from him; then the agent is sent.
#include <algorithm>
#include <cmath>

#include "engine/core/world.h"
#include "engine/navigation/nav_mesh_agent.h"
#include "engine/navigation/navigation.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics_system.h"
#include "game/enemy_ai/ai_controller.h"
#include "kit/character/character_motor.h"
#include "kit/character/cover.h"

namespace game {

using engine::Vector3;
namespace Navigation = engine::Navigation;

namespace {
constexpr std::size_t kCoverCorners = 32;
constexpr std::size_t kApproachCorners = 16;

// Sum of the segment lengths over the first `limit` corners (0 with fewer than two).
float PathLength(const std::vector<Vector3>& corners, std::size_t limit) {
    const std::size_t n = std::min(corners.size(), limit);
    float length = 0;
    for (std::size_t i = 1; i < n; ++i) length += Vector3::Distance(corners[i - 1], corners[i]);
    return length;
}
}  // namespace

std::uint32_t AIController::CoverMask() {
    if (m_CoverMask == 0)
        if (auto* physics = GetWorld().GetSystem<engine::PhysicsSystem>()) {
            m_CoverMask = physics->GetMask({"Cover"});
            if (m_CoverMask == 0) m_CoverMask = engine::kAllLayers;
        }
    return m_CoverMask;
}

void AIController::updateCover(AISituation& s, kit::CharacterMotor& motor, bool ignoreSight) {
    ++m_CoverSearches;
    engine::World& world = GetWorld();
    const Vector3 E = s.EnemyPosition;
    const Vector3 C = s.CurrentPosition;
    const float dNow = Vector3::Distance(C, E);
    const bool tooClose = dNow <= CharacterDistances.MinEnemy || dNow <= Cover.MinCoverToEnemyDistance;
    const float health = OwnHealth();
    const bool healthy = health > Fighting.MinHealth;
    const kit::MotorCoverSettings& settings = motor.CoverSettings;
    const bool sighted = healthy && !ignoreSight;

    gatherFriends();
    m_Overlap.clear();
    if (auto* physics = world.GetSystem<engine::PhysicsSystem>()) {
        // Covers sit on the Cover layer: asking only that layer gives the same candidates in the
        // same order, without the city's every other collider.
        physics->OverlapSphere(Position(), Cover.MaxDistance, m_Overlap, CoverMask());
    }
    // The candidates that pass the cheap tests, in the overlap's order. Every drop test is pure, so
    // their order changes no answer; the dearer ones (sight, then the path) come last.
    m_Candidates.clear();
    for (std::size_t k = 0; k < m_Overlap.size(); ++k) {
        auto* cover = m_Overlap[k]->GetObject()->GetComponent<kit::Cover>();
        if (!cover || cover == s.CurrentCover.Get()) continue;
        // The box's geometry asked once: each of the cover's own accessors would ask it again.
        const kit::CoverFrame& frame = cover->Frame();
        const bool tall = frame.Top - frame.Bottom > settings.TallThreshold;

        int side = 0;
        Vector3 P;
        if (tall) side = frame.NearestEnd(C, settings.CornerAimTriggerDistance, P);
        else P = frame.ClosestPoint(C, settings.LowSideEnterRadius, 0.3f);

        // Slide along the cover away from the side the controller comes from while a friend has it.
        const Vector3 u = (P - C).Normalized();
        const Vector3 D = Vector3::Dot(u, frame.Right) > 0 ? frame.Right : -frame.Right;
        bool dropped = false;
        while (isTooCloseToGatheredFriends(P)) {
            const Vector3 Q = P + D * 0.5f;
            if (!frame.IsInFront(Q, false, cover->KeepMargin)) {
                dropped = true;
                break;
            }
            P = Q;
        }
        if (dropped || std::isnan(P.x) || std::isnan(P.z)) continue;
        P.y = frame.Bottom;

        if (!GoodAngle(frame.Forward, P, E, tall)) continue;
        const float dE = Vector3::Distance(P, E);
        if (dE < CharacterDistances.MinEnemy || dE < Cover.MinCoverToEnemyDistance) continue;
        const float move = Vector3::Distance(C, P);
        if (s.CurrentCover && move < Cover.MinSwitchDistance) continue;

        if (move > (s.CurrentCover ? Cover.MaxSwitchDistance : Cover.MaxDistance)) continue;
        if (s.CurrentCover) {
            // A healthy controller only moves closer to the opponent (unless already too close), a
            // wounded one only away.
            if (healthy && dE >= dNow && !tooClose) continue;
            if (!healthy && dE <= dNow) continue;
        }
        m_Candidates.push_back({cover, P, side, tall, false});
    }

    kit::Cover* best = nullptr;
    float bestLength = 0;
    int bestSide = 0;
    Vector3 bestPosition = C;
    for (CoverCandidate& c : m_Candidates) {
        int side = c.Side;
        if (sighted) {
            Vector3 origin = c.Position;
            if (c.Tall) side = c.Cover->NearestEnd(c.Position, -0.25f, origin);
            if (!isInSight(origin, _enemy.Get(), 9999)) {
                // Only these can win the pass without the sight test.
                c.Unseen = true;
                continue;
            }
        }
        float length = 0;
        if (!CoverPathLength(C, c.Position, E, tooClose, length)) continue;
        if (!best || length < bestLength) {
            best = c.Cover;
            bestLength = length;
            bestSide = side;
            bestPosition = c.Position;
        }
    }

    if (!best && sighted && Behaviour.IsFightingUsingCovers) {
        // The pass without the sight test: the same overlap, friends and cheap tests give the same
        // candidates, and those that were seen already failed their path, so only the unseen ones
        // are walked again (their side as the cheap tests left it).
        ++m_CoverSearches;
        for (const CoverCandidate& c : m_Candidates) {
            if (!c.Unseen) continue;
            float length = 0;
            if (!CoverPathLength(C, c.Position, E, tooClose, length)) continue;
            if (!best || length < bestLength) {
                best = c.Cover;
                bestLength = length;
                bestSide = c.Side;
                bestPosition = c.Position;
            }
        }
        ignoreSight = true;
    }

    _targetDirection = bestSide;
    if (best) {
        s.TargetCover = best;
        s.IsNewCover = true;
        s.TargetPosition = bestPosition;
    } else if (ignoreSight || !Behaviour.IsFightingUsingCovers) {
        s.IsNewCover = false;
        s.TargetPosition = C;
    } else {
        // A wounded controller's first pass cast no sight ray: the second would find the same.
        ++m_CoverSearches;
        s.IsNewCover = false;
        s.TargetPosition = C;
    }
}

bool AIController::CoverPathLength(const Vector3& from, const Vector3& to, const Vector3& enemy, bool tooClose,
                                   float& length) {
    Navigation::CalculatePath(GetWorld(), from, to, Navigation::AllAreas, m_Path);
    const std::size_t n = std::min(m_Path.Corners.size(), kCoverCorners);
    if (n < 2) return false;
    length = 0;
    for (std::size_t i = 1; i < n; ++i) {
        const Vector3& a = m_Path.Corners[i - 1];
        const Vector3& b = m_Path.Corners[i];
        if (!tooClose && distanceToSegment(enemy, a, b) <= CharacterDistances.MinPassing) return false;
        length += Vector3::Distance(a, b);
    }
    return true;
}

void AIController::updateApproachCovered(AISituation& s, kit::CharacterMotor* enemyMotor) {
    engine::World& world = GetWorld();
    engine::Object* enemy = _enemy.Get();
    const Vector3 at = enemy ? enemy->GetTransform().Position() : s.EnemyPosition;
    kit::Cover* enemyCover = enemyMotor ? enemyMotor->CurrentCover() : nullptr;
    const float yaw = enemyCover ? enemyCover->Yaw() : 0.0f;

    Vector3 best = at;
    float bestLength = 9999;
    gatherFriends();
    for (int i = 0; i < 18; ++i) {
        const float theta = (yaw - 180.0f + 10.0f * static_cast<float>(i)) * engine::kDeg2Rad;
        const Vector3 q = at + Vector3{std::cos(theta), 0, std::sin(theta)} * CharacterDistances.MinEnemy;
        Navigation::NavHit hit;
        if (!Navigation::SamplePosition(world, q, hit, 1.0f, Navigation::AllAreas)) continue;
        const Vector3 m = hit.position;
        if (!isInSight(m, enemy, 9999)) continue;
        Navigation::CalculatePath(world, Position(), m, Navigation::AllAreas, m_Path);
        if (m_Path.Status != engine::NavPathStatus::Complete) continue;
        if (isTooCloseToGatheredFriends(m)) continue;
        const float length = PathLength(m_Path.Corners, kApproachCorners);
        if (length < bestLength) {
            bestLength = length;
            best = q;
        }
    }
    s.TargetCover = nullptr;
    s.TargetPosition = best;
}

void AIController::updateApproachFree(AISituation& s, engine::NavMeshAgent& agent) {
    s.TargetCover = nullptr;
    s.TargetPosition = s.CurrentPosition;
    engine::Object* enemy = _enemy.Get();
    if (!enemy) return;
    const Vector3 enemyAt = enemy->GetTransform().Position();
    agent.CalculatePath(enemyAt, m_Path);
    const std::vector<Vector3>& c = m_Path.Corners;
    const int n = static_cast<int>(std::min(c.size(), kApproachCorners));
    if (n < 2) return;

    Vector3 A = c[0], B = c[1];
    int i = 0;
    float t = 1;
    float d = Vector3::Distance(Position(), enemyAt);
    const float fight = CharacterDistances.MaxWalkingFight;
    // Walk along the path to where the distance still to go equals the walking-fight distance.
    if (d > fight) {
        for (;;) {
            const float L = Vector3::Distance(A, B);
            if (L >= d - fight) {
                t = (d - fight) / L;
                break;
            }
            if (i + 2 >= n) {
                i = 0;
                t = 1;
                break;
            }
            i += 1;
            d -= L;
            A = c[i];
            B = c[i + 1];
        }
    }

    // Two passes over the segment: any further pass would test the same points again.
    for (int pass = 0; pass < 2; ++pass) {
        i += 1;
        if (i >= n) break;
        do {
            const Vector3 p = A + (B - A) * t;
            if (isInSight(p, enemy, 9999)) {
                s.TargetPosition = p;
                return;
            }
            t += 0.2f;
        } while (t < 1);
        if (isInSight(B, enemy, 9999)) {
            s.TargetPosition = B;
            return;
        }
        t = 0;
    }
    s.TargetPosition = Position();
}

void AIController::updateRetreat(AISituation& s, engine::NavMeshAgent& agent) {
    s.TargetCover = nullptr;
    s.TargetPosition = s.CurrentPosition;
    const Vector3 E = s.EnemyPosition;
    const Vector3 u = (Position() - E).Normalized();
    for (int k = 0; k < 20; ++k) {
        const Vector3 q = E + u * (CharacterDistances.MinRetreat + static_cast<float>(k));
        agent.CalculatePath(q, m_Path);
        if (m_Path.Status != engine::NavPathStatus::Invalid) {
            s.TargetPosition = q;
            return;
        }
    }
}

void AIController::updateAgent(engine::NavMeshAgent* agent, const Vector3& value) {
    if (!agent || !agent->IsActiveAndEnabled()) return;
    // An agent not yet on the mesh cannot take a destination; it is sent again next re-plan.
    if (!agent->Warp(Position())) return;
    agent->ResetPath();
    agent->SetDestination(value);
}

}  // namespace game
