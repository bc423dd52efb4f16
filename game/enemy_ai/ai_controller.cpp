/*
 * Drives one armed opponent through a frame: it settles who is alive and aware, then aims,
 * re-plans when the state no longer holds, and steers the body. Update wraps Frame, whose early
 * returns mean that the later steps run only with a living motor, a living opponent and awareness.
 * The searches leave their result in _situation, and its TargetPosition is what the agent and
 * Steer head for. The agent walks ahead as a guide while the motor follows its simulated position.
 * OnHit and OnFriendHit raise awareness from outside the frame, reaching other controllers through
 * the character registry.
 */
#include "game/enemy_ai/ai_controller.h"

#include <algorithm>
#include <chrono>
#include <cmath>

#include "engine/core/world.h"
#include "engine/log/log.h"
#include "engine/navigation/nav_mesh_agent.h"
#include "engine/physics/collider.h"
#include "engine/physics/rigidbody.h"
#include "kit/character/character_health.h"
#include "kit/character/character_motor.h"
#include "kit/character/character_registry.h"

namespace game {

using engine::Vector3;
using kit::CharacterRegistry;

void AIController::Describe(engine::FieldVisitor& v) {
    v.Field("Doit", Doit);
    v.Field("TargetOffset", TargetOffset);
    v.Field("AimSpread", AimSpread);
    v.Field("Behaviour", Behaviour);
    v.Field("Fighting", Fighting);
    v.Field("CharacterDistances", CharacterDistances);
    v.Field("Cover", Cover);
    v.Field("View", View);
    v.Field("WalkingBursts", WalkingBursts);
    v.Field("CoveredApproachBursts", CoveredApproachBursts);
    v.Field("CoveredFightingBursts", CoveredFightingBursts);
}

void AIController::DescribeMethods(engine::MethodTable& t) {
    t.Add("OnHit", &AIController::OnHit);
    t.Add("OnActiveAsPolice", &AIController::OnActiveAsPolice);
}

void AIController::OnValidate() {
    // Equal distances leave the aim-error radius without a slope: a division by zero.
    if (Fighting.TargetRadius.MinDistance == Fighting.TargetRadius.MaxDistance)
        throw engine::FieldError("Fighting.TargetRadius: MinDistance and MaxDistance must differ");
    // Frame still tests the agent for null, because this check does not cover one removed later.
    if (!GetComponent<engine::NavMeshAgent>())
        throw engine::FieldError("needs a NavMeshAgent on the same object");
}

void AIController::Start() { CharacterRegistry::FirstRefresh(GetWorld()); }

// The object's parts are found once and kept; a part removed later reads as missing and is looked
// for again.
kit::CharacterMotor* AIController::Motor() const {
    if (!m_Motor) m_Motor = GetComponent<kit::CharacterMotor>();
    return m_Motor.Get();
}
kit::CharacterHealth* AIController::Health() const {
    if (!m_Health) m_Health = GetComponent<kit::CharacterHealth>();
    return m_Health.Get();
}
engine::NavMeshAgent* AIController::Agent() const {
    if (!m_Agent) m_Agent = GetComponent<engine::NavMeshAgent>();
    return m_Agent.Get();
}
// The opponent's motor is cached apart from the controller's own, and anyone else's is looked up
// on each call. The cache refills when its handle is empty or its motor sits on another object, so
// a change of _enemy cannot return the previous opponent's motor.
kit::CharacterMotor* AIController::MotorOf(engine::Object* obj) const {
    if (!obj) return nullptr;
    if (obj == GetObject()) return Motor();
    if (obj != _enemy.Get()) return obj->GetComponent<kit::CharacterMotor>();
    if (!m_EnemyMotor || m_EnemyMotor.Get()->GetObject() != obj) m_EnemyMotor = obj->GetComponent<kit::CharacterMotor>();
    return m_EnemyMotor.Get();
}
const kit::CharacterRecord* AIController::OwnRecord() const { return CharacterRegistry::Get(GetObject()); }
Vector3 AIController::Position() const { return GetTransform().Position(); }

// A missing health component reads as 0, the same as having no health left.
float AIController::OwnHealth() const {
    kit::CharacterHealth* health = Health();
    return health ? health->Health() : 0.0f;
}

bool AIController::isInViewCone(const Vector3& x) const {
    const Vector3 u = (x - Position()).Normalized();
    // Rounding can push the dot of two unit vectors past 1, and acos of that is NaN.
    const float dot = std::clamp(Vector3::Dot(u, GetTransform().Forward()), -1.0f, 1.0f);
    // FieldOfView is the full angle of the cone, so 90 accepts up to 45 degrees to either side of
    // forward. The angle is taken in 3D, so a difference in height counts too.
    return std::acos(dot) * engine::kRad2Deg <= View.FieldOfView * 0.5f;
}

void AIController::LogState() {
    engine::Log().debug("state: {}", AIStateName(_state));
    // A re-plan that lands in the same state writes the debug line again but adds nothing to the
    // history.
    if (m_History.empty() || m_History.back() != _state) m_History.push_back(_state);
}

namespace {
using Clock = std::chrono::steady_clock;
double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }
}  // namespace

// The sight rays and gathered friends hold for one frame only, so both are dropped before Frame
// runs. Keeping the bookkeeping out here means that m_InFrame is lowered and the time added
// whichever return Frame takes.
void AIController::Update() {
    const auto start = Clock::now();
    m_SightRays.clear();
    m_FriendsGathered = false;
    m_InFrame = true;
    Frame();
    m_InFrame = false;
    m_UpdateSeconds += Seconds(Clock::now() - start);
}

void AIController::Frame() {
    engine::World& world = GetWorld();
    const float dt = world.DeltaTime();
    engine::Object* self = GetObject();

    // 1. Registry.
    CharacterRegistry::Refresh(world);
    const kit::CharacterRecord* own = OwnRecord();
    const auto& records = CharacterRegistry::All(world);

    // 2. Clock.
    _stateTime += dt;

    // 3. Word from aware friends.
    if (!_isAware && own) {
        // One aware friend is enough, and the loop stops there. Inside CommunicationDistance word
        // passes without any sight test; farther out, up to SightDistance, the friend must be in
        // the view cone and pass the sight test, which is asked last because it may cast a ray.
        for (const kit::CharacterRecord& r : records) {
            if (r.Object == self || !r.AI || !CharacterRegistry::SameSide(r, *own)) continue;
            auto* other = dynamic_cast<AIController*>(r.AI);
            if (!other || !other->_isAware) continue;
            const float d = Vector3::Distance(r.Object->GetTransform().Position(), Position());
            if (d < View.CommunicationDistance) {
                _isAware = true;
            } else if (d < View.SightDistance && !_isAware && isInViewCone(r.Object->GetTransform().Position()) &&
                       isInSight(r.Object, View.NoticeDistance)) {
                _isAware = true;
            }
            if (_isAware) break;
        }
    }
    // Taken after the friends' word and before own sight, and this order decides who gets a
    // reaction delay. Awareness from a friend, a hit or OnActiveAsPolice is already in wasAware
    // and skips the delay; awareness first gained in step 10 starts it.
    const bool wasAware = _isAware;

    // 4, 5. The agent plans and simulates only; the controller moves the body.
    engine::NavMeshAgent* agent = Agent();
    if (agent) {
        // While the agent is more than 0.5 m from the end of its path, this forces step 13 to
        // re-plan even if the state is still valid.
        if (Vector3::Distance(agent->nextPosition(), agent->pathEndPosition()) > 0.5f) Doit = true;
        agent->UpdatePosition = false;
        agent->UpdateRotation = false;
        agent->UpdateUpAxis = false;
        agent->AutoRepath = true;
        agent->AutoBraking = false;
    }

    // 6. Dead or without a motor.
    kit::CharacterMotor* motor = Motor();
    if (!motor || !motor->IsAlive()) {
        if (_state != AIState::none) {
            // Later frames find the state already none, so a death is logged once, while the
            // shutdown below is repeated each frame.
            _state = AIState::none;
            LogState();
        }
        if (agent) agent->SetEnabled(false);
        // A fallen gunman no longer blocks walkers, bullets or sight.
        for (engine::Collider* c : self->GetComponents<engine::Collider>())
            if (c->Enabled()) c->SetEnabled(false);
        // With its colliders off, a dynamic body would have nothing to rest on.
        if (auto* body = GetComponent<engine::Rigidbody>(); body && !body->IsKinematic) body->IsKinematic = true;
        return;
    }
    // 7.
    if (agent) agent->SetEnabled(true);

    // 8. The opponent, chosen once among characters with a motor (an object with only a side
    // cannot be fought).
    if (!_enemy && own && !m_EnemyChosen) {
        // Takes the first match in registry order, not the nearest. m_EnemyChosen stays set, so
        // once this opponent is destroyed no other is picked; if nobody qualifies, the search runs
        // again next frame.
        for (const kit::CharacterRecord& r : records) {
            if (r.Object == self || !r.Motor || CharacterRegistry::SameSide(r, *own)) continue;
            _enemy = r.Object;
            m_EnemyChosen = true;
            break;
        }
        if (!_enemy) return;
    }
    // 9. A destroyed opponent counts as dead.
    engine::Object* enemy = _enemy.Get();
    kit::CharacterMotor* enemyMotor = MotorOf(enemy);
    if (!enemyMotor || !enemyMotor->IsAlive()) return;

    // 10. Own sight.
    const Vector3 enemyPosition = enemy->GetTransform().Position();
    const float d = Vector3::Distance(motor->GetTransform().Position(), enemyPosition);
    // A standing opponent this close is noticed even from behind, with no sight test. A crouching
    // one has to pass the cone and sight tests of the next branch.
    if (d < View.NoticeDistance && !isCrouching(enemy)) {
        _isAware = true;
    } else if (d < View.SightDistance && !_isAware && isInViewCone(enemyPosition) &&
               isInSight(enemy, View.SightDistance)) {
        _isAware = true;
    }

    // 11. Reaction delay.
    if (_isGettingAware) {
        // Once the countdown has run out awareness is set for good, even if the opponent has left
        // view in the meantime.
        if (_reaction <= 0) {
            _isGettingAware = false;
            _isAware = true;
        } else {
            _reaction -= dt;
            if (!_isAware) {
                motor->InputWeapon(0);
                return;
            }
        }
    } else if (!wasAware && _isAware) {
        _isGettingAware = true;
        _isAware = false;
        _reaction = Fighting.ReactionTime;
        motor->InputWeapon(0);
        return;
    } else if (!_isAware) {
        motor->InputWeapon(0);
        return;
    }

    // 12.
    aimAndFire(*enemy, enemyMotor, *motor, wasAware);

    // 13. Re-plan.
    AISituation next = updateSituation(_situation);
    if (!isStateStillValid(_state, _stateTime, _situation, next) || Doit) {
        Doit = false;
        setState(calcState(next, _state, _stateTime), next);
        LogState();
        switch (_state) {
            case AIState::takeCover: {
                const auto start = Clock::now();
                updateCover(_situation, *motor, false);
                m_CoverSearchSeconds += Seconds(Clock::now() - start);
                ++m_CoverSearchRuns;
                break;
            }
            case AIState::reloadInCover: motor->InputReload(); break;
            case AIState::approach:
                // The covered approach needs no agent, but the free one is skipped without it.
                if (_situation.IsEnemyInCover) updateApproachCovered(_situation, enemyMotor);
                else if (agent) updateApproachFree(_situation, *agent);
                break;
            case AIState::retreat:
                if (agent) updateRetreat(_situation, *agent);
                break;
            default: break;
        }
        // A re-plan that keeps the destination leaves the agent running ahead: pulling it back onto
        // the character every travelling frame (Doit re-plans each one) would stall him for good.
        if (!IsHeadingFor(agent, _situation.TargetPosition)) updateAgent(agent, _situation.TargetPosition);
    }

    // 14. Steering.
    if (_state == AIState::takeCover || _state == AIState::approach || _state == AIState::retreat)
        Steer(*motor, agent);
}

// False without an active agent that has a path or is waiting for one, so the caller then sends it
// off anew. The destination may differ by 0.25 m horizontally and 1 m in height: a shift of 0.2 in
// x and 0.1 in z gives 0.05, under 0.0625, and keeps the path.
bool AIController::IsHeadingFor(const engine::NavMeshAgent* agent, const Vector3& value) const {
    if (!agent || !agent->IsActiveAndEnabled() || !(agent->hasPath() || agent->pathPending())) return false;
    const Vector3 d = agent->destination() - value;
    return d.x * d.x + d.z * d.z <= 0.25f * 0.25f && std::abs(d.y) <= 1.0f;
}

// Works in bands of distance to the target: beyond 1 m the motor follows the agent, nearer it
// walks straight at half input, and within 0.05 m it is placed on the target. Without an agent
// nothing moves him from beyond 1 m.
void AIController::Steer(kit::CharacterMotor& motor, engine::NavMeshAgent* agent) {
    const Vector3 own = Position();
    const Vector3 target = _situation.TargetPosition;
    const float D = Vector3::Distance(own, target);
    // An agent that has arrived (its path ended short of a target off the walkable area, or it gave
    // up stuck) stays on the character, so following it would leave him standing more than 1 m from
    // his target for good. He walks the rest of the way straight.
    const bool pathEndsShort = D > 1.0f && agent && agent->IsActiveAndEnabled() && !agent->pathPending() &&
                               agent->hasArrived();
    if (D > 1.0f && !pathEndsShort) {
        if (!agent) return;
        const Vector3 v = agent->nextPosition() - own;
        const float m = v.Magnitude();
        // An agent standing exactly on the character has no direction to give, and dividing by m
        // would be a division by zero.
        const Vector3 u = m > 0 ? v / m : Vector3::Zero();
        // The agent is sent anew when its lead exceeds 4 m, or exceeds 1.5 m while it barely
        // moves.
        if (m > 4.0f) updateAgent(agent, target);
        else if (m > 1.5f && agent->velocity().Magnitude() < 0.1f) updateAgent(agent, target);
        // At a lead of 1.5 m or more the agent waits for the character. With a lead of 2 m its
        // speed is 0 until he closes to under 1.5 m, then it goes on at 1.8 in cover or 3.5
        // outside.
        agent->SetSpeed(m >= 1.5f ? 0.0f : (motor.CurrentCover() ? 1.8f : 3.5f));
        motor.InputMovement(u, 1.0f);
    } else if (D <= 0.05f) {
        GetTransform().SetPosition(target);
    } else {
        engine::Log().debug("logged");
        // D is above 0.05 here, so the direction has a length to normalize.
        motor.InputMovement((target - own).Normalized(), 0.5f);
    }
}

// Without a registry record the controller still becomes aware, but no word goes out. The loop
// does not skip its own record; that call would change nothing, as _isAware is already set.
void AIController::OnHit() {
    ++m_Hits;
    _isAware = true;
    const kit::CharacterRecord* own = OwnRecord();
    if (!own) return;
    for (const kit::CharacterRecord& r : CharacterRegistry::All(GetWorld())) {
        if (!r.AI || !CharacterRegistry::SameSide(r, *own)) continue;
        if (auto* other = dynamic_cast<AIController*>(r.AI)) other->OnFriendHit(GetObject());
    }
}

// Distance, cone and sight are measured to the struck friend, not to whoever hit him. Nothing here
// lowers awareness, so repeated calls do no more than the first that succeeds.
void AIController::OnFriendHit(engine::Object* friendObject) {
    if (!friendObject) return;
    const Vector3 at = friendObject->GetTransform().Position();
    const float d = Vector3::Distance(at, Position());
    if (d < View.CommunicationDistance) {
        _isAware = true;
    } else if (d < View.SightDistance && !_isAware && isInViewCone(at) && isInSight(friendObject, View.NoticeDistance)) {
        _isAware = true;
    }
}

}  // namespace game
