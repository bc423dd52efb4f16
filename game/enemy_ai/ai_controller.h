#pragma once
// The armed enemy: a kit character (motor, health, gun) beside a navigation agent, which notices
// its opponent after a reaction delay, takes covers, peeks out and fires in bursts, moves on from
// cover to cover, flanks an opponent who hides, retreats when hurt.
//
// The work is split by concern: the frame driver and awareness (ai_controller.cpp), sensing
// (ai_controller_sight.cpp), the state machine (ai_controller_state.cpp), the cover, approach and
// retreat searches (ai_controller_search.cpp) and aiming and firing (ai_controller_fire.cpp).
// The agent only plans and simulates; the controller steers the motor along it.

#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/object.h"
#include "engine/navigation/nav_types.h"
#include "game/enemy_ai/ai_types.h"

namespace engine {
class NavMeshAgent;
class Collider;
}  // namespace engine

namespace kit {
class CharacterMotor;
class CharacterHealth;
struct CharacterRecord;
}  // namespace kit

namespace game {

class AIController : public engine::Component {
    TETHER_COMPONENT(AIController)
public:
    /// Re-plan request: raised while the agent is still travelling, lowered at each re-plan.
    bool Doit = false;
    /// Added to the opponent's position when measuring the distance for the aim error [m].
    engine::Vector3 TargetOffset;
    /// Scale of the random aim error (0 aims exactly).
    float AimSpread = 0;
    AIBehaviourSettings Behaviour = AIBehaviourSettings::Default();
    AIFightingSettings Fighting = AIFightingSettings::Default();
    AICharacterDistanceSettings CharacterDistances = AICharacterDistanceSettings::Default();
    AICoverSettings Cover = AICoverSettings::Default();
    AIViewSettings View = AIViewSettings::Default();
    AIBurstSettings WalkingBursts = AIBurstSettings::Default();
    AICoverBurstSettings CoveredApproachBursts = AICoverBurstSettings::DefaultApproach();
    AICoverBurstSettings CoveredFightingBursts = AICoverBurstSettings::DefaultCovered();

    void Describe(engine::FieldVisitor& v) override;
    static void DescribeMethods(engine::MethodTable& t);
    /// Refuses a target radius without width and a missing navigation agent.
    void OnValidate() override;
    void Start() override;
    void Update() override;

    bool IsAware() const { return _isAware; }
    /// A police clone: aware at once, no reaction delay.
    void OnActiveAsPolice() { _isAware = true; }
    /// Struck: aware, and word goes to every same-side controller.
    void OnHit();
    void OnFriendHit(engine::Object* friendObject);

    // --- Read by markers, the report and tests ---
    AIState State() const { return _state; }
    const AISituation& Situation() const { return _situation; }
    float StateTime() const { return _stateTime; }
    engine::Object* Enemy() const { return _enemy.Get(); }
    int TargetDirection() const { return _targetDirection; }
    /// States entered, in order, repeats collapsed (the report's "states").
    const std::vector<AIState>& StateHistory() const { return m_History; }
    /// Bench counters: cover search passes (a search may make two), the searches the re-plans
    /// asked for and their time [s], sight ray casts, and the time of the controller's frames [s].
    long CoverSearches() const { return m_CoverSearches; }
    long CoverSearchRuns() const { return m_CoverSearchRuns; }
    double CoverSearchSeconds() const { return m_CoverSearchSeconds; }
    long SightCasts() const { return m_SightCasts; }
    double UpdateSeconds() const { return m_UpdateSeconds; }
    /// Hits taken (OnHit calls).
    int HitsTaken() const { return m_Hits; }

    // --- The controller's steps; public so tests can drive them one by one ---
    // Sensing.
    AISituation updateSituation(const AISituation& previous);
    bool isInSight(engine::Object* enemy, float distance);
    bool isInSight(const engine::Vector3& origin, engine::Object* enemy, float distance);
    bool isInSight(const engine::Vector3& origin, const engine::Vector3& target, engine::Object* enemy,
                   float maxDistance);
    static float characterHeight(engine::Object* obj);
    static engine::Vector3 characterTop(const engine::Vector3& position, engine::Object* obj);
    static bool isCrouching(engine::Object* obj);
    bool isPossibleFriendlyFire();
    bool isGoodAngle(const kit::Cover& cover, const engine::Vector3& positionOnCover, const engine::Vector3& enemy,
                     bool isTall) const;
    bool isPositionTooCloseToFriends(const engine::Vector3& position);
    /// The friends isPositionTooCloseToFriends weighs, gathered once for a whole search (nothing
    /// they are judged by changes while it runs), and the test against them.
    void gatherFriends();
    bool isTooCloseToGatheredFriends(const engine::Vector3& position) const;
    static float distanceToSegment(const engine::Vector3& point, const engine::Vector3& p0, const engine::Vector3& p1);
    /// Whether x lies inside the view cone.
    bool isInViewCone(const engine::Vector3& x) const;

    // State machine.
    bool isStateStillValid(AIState state, float time, const AISituation& previous, const AISituation& next) const;
    AIState calcState(const AISituation& situation, AIState current, float time) const;
    void setState(AIState value, const AISituation& situation);

    // Searches.
    void updateCover(AISituation& situation, kit::CharacterMotor& motor, bool isDoingAgainButIgnoringSighting);
    void updateApproachCovered(AISituation& situation, kit::CharacterMotor* enemyMotor);
    void updateApproachFree(AISituation& situation, engine::NavMeshAgent& agent);
    void updateRetreat(AISituation& situation, engine::NavMeshAgent& agent);
    void updateAgent(engine::NavMeshAgent* agent, const engine::Vector3& value);

    // Aiming and firing (the frame driver's step 12); says whether it aimed and fired.
    struct FireInputs {
        bool Aim = false, Fire = false;
    };
    FireInputs aimAndFire(engine::Object& enemy, kit::CharacterMotor* enemyMotor, kit::CharacterMotor& motor, bool wasAware);

    // Test access to the controller's own state.
    void SetAwareForTest(bool aware) { _isAware = aware; }
    void SetEnemyForTest(engine::Object* enemy) { _enemy = enemy, m_EnemyChosen = true; }
    void SetStateForTest(AIState state, float time) { _state = state, _stateTime = time; }
    void SetSituationForTest(const AISituation& s) { _situation = s; }
    engine::Vector3 AimTarget() const { return _target; }
    engine::Vector3 SmoothedAimTarget() const { return _currentTarget; }
    /// The fire target given this frame (the smoothed aim point plus the aim error).
    engine::Vector3 FireTarget() const { return m_FireTarget; }
    bool IsGettingAware() const { return _isGettingAware; }

private:
    const AICoverBurstSettings& Bursts() const {
        return Behaviour.IsFightingUsingCovers ? CoveredFightingBursts : CoveredApproachBursts;
    }
    kit::CharacterMotor* Motor() const;
    /// The motor of obj, kept for this object and the opponent (asked many times a frame).
    kit::CharacterMotor* MotorOf(engine::Object* obj) const;
    /// The Cover layer's mask (all layers without one), asked of physics once.
    std::uint32_t CoverMask();
    kit::CharacterHealth* Health() const;
    engine::NavMeshAgent* Agent() const;
    const kit::CharacterRecord* OwnRecord() const;
    float OwnHealth() const;
    engine::Vector3 Position() const;
    void Frame();
    void Steer(kit::CharacterMotor& motor, engine::NavMeshAgent* agent);
    /// The agent already walks a path to (about) value.
    bool IsHeadingFor(const engine::NavMeshAgent* agent, const engine::Vector3& value) const;
    void LogState();
    /// The sight ray from a to b (d apart) and what it says.
    bool CastSight(const engine::Vector3& a, const engine::Vector3& b, float d, engine::Object* enemy,
                   float maxDistance);
    /// isGoodAngle for a cover facing forward.
    bool GoodAngle(const engine::Vector3& forward, const engine::Vector3& positionOnCover,
                   const engine::Vector3& enemy, bool isTall) const;
    /// The length of the path from `from` to `to` over its first corners; false without one or
    /// when it passes the enemy (unless he is too close already).
    bool CoverPathLength(const engine::Vector3& from, const engine::Vector3& to, const engine::Vector3& enemy,
                         bool tooClose, float& length);

    static constexpr float _tallCoverAimOffset = 0.25f;
    bool _isAware = false;
    engine::Vector3 _target;
    engine::Vector3 _currentTarget;
    int _targetDirection = 0;
    float _targetDelay = 0;
    engine::Handle<engine::Object> _enemy;
    float _reaction = 0;
    bool _isGettingAware = false;
    AIState _state = AIState::none;
    AISituation _situation;
    float _stateTime = 0;
    float _walkingBurstWait = 0;

    // Not part of the plan: the first aim sample of the controller's life sets both aim points.
    bool m_Sampled = false;
    mutable engine::Handle<kit::CharacterMotor> m_Motor, m_EnemyMotor;
    mutable engine::Handle<kit::CharacterHealth> m_Health;
    mutable engine::Handle<engine::NavMeshAgent> m_Agent;
    std::uint32_t m_CoverMask = 0;
    bool m_EnemyChosen = false;
    engine::Vector3 m_FireTarget;
    bool m_HasFireTarget = false;
    std::vector<AIState> m_History;
    long m_CoverSearches = 0;
    long m_SightCasts = 0;
    long m_CoverSearchRuns = 0;
    double m_CoverSearchSeconds = 0;
    double m_UpdateSeconds = 0;
    int m_Hits = 0;
    // Buffers kept between searches so a re-plan allocates nothing.
    engine::NavPath m_Path;
    std::vector<engine::Collider*> m_Overlap;
    std::vector<const AIController*> m_Friends;
    /// A cover search's candidates past its cheap tests, and whether the sight test failed them.
    struct CoverCandidate {
        kit::Cover* Cover;
        engine::Vector3 Position;
        int Side;
        bool Tall;
        bool Unseen;
    };
    std::vector<CoverCandidate> m_Candidates;
    /// The sight rays cast during this controller's frame: nothing they could meet moves between
    /// its steps, so the same ray asked again gives the same answer.
    struct SightRay {
        engine::Vector3 From, To;
        float MaxDistance;
        const engine::Object* Enemy;
        bool Seen;
    };
    std::vector<SightRay> m_SightRays;
    bool m_InFrame = false;
    bool m_FriendsGathered = false;
};

}  // namespace game
