#pragma once
// A pedestrian who fights back. While a pedestrian it wanders the "Ped" areas to random points of
// the navigation mesh; the first time it is struck (GotHit, from its HealthManager) it becomes a
// fighter for good: it may walk every area, runs at a fixed speed, chases the hero and strikes
// whenever he is within the agent's stopping distance in a straight line. A vehicle that hits it
// hard enough turns it into a ragdoll and removes it.
//
// The object carries ThirdPersonCharacterTwo, a NavMeshAgent (on itself or a child), usually a
// PlayerFightingMech, a HealthManager, a ReactionController, an AudioSource and a ragdoll below
// playerRoot.

#include <cstdint>
#include <limits>
#include <vector>

#include "engine/audio/audio_source.h"
#include "engine/core/object.h"
#include "game/npc/npc_types.h"

namespace engine {
class NavMeshAgent;
}

namespace game {

class PlayerFightingMech;
class ThirdPersonCharacterTwo;

class AICharacterControl_PedFighter : public engine::Component {
    TETHER_COMPONENT(AICharacterControl_PedFighter)
public:
    /// Speed of a pedestrian turned fighter [m/s].
    static constexpr float kFighterSpeed = 3.5f;
    /// A vehicle faster than this kills on contact [m/s].
    static constexpr float kLethalVehicleSpeed = 10.0f;
    /// Scaled seconds from a ragdoll death to the body's removal [s].
    static constexpr float kRagdollRemoveDelay = 10.0f;

    /// Current mode; content may start it as a fighter.
    PedStates PedState = PedStates::Ped;
    /// Whom to chase: the hero (found at start).
    engine::Handle<engine::Transform> target;
    /// Kept for content; this component does not read it.
    float Range = 10;
    /// When not empty, attacks are drawn only from these hit numbers.
    std::vector<std::int32_t> OverriddenHits;
    /// Kept for content; this component does not read it.
    bool FollowOnceSeen = false;
    /// The fighter has noticed the hero and chases him.
    bool seen = false;
    /// Root of the ragdoll: its bodies, colliders and RagdollSkeletons (below the body's own).
    engine::Handle<engine::Transform> playerRoot;
    /// One is played when the body becomes a ragdoll.
    std::vector<engine::AudioClipRef> deathSoundClips;

    void Describe(engine::FieldVisitor& v) override;
    static void DescribeMethods(engine::MethodTable& t);

    void Start() override;
    void Update() override;
    /// The vehicle test.
    void OnCollisionEnter(const engine::Collision& collision) override;

    engine::NavMeshAgent* agent() const;
    void agent(engine::NavMeshAgent* value);
    ThirdPersonCharacterTwo* character() const;
    void character(ThirdPersonCharacterTwo* value);

    /// Struck while still a pedestrian (called by HealthManager): becomes a fighter and chases.
    void GotHit();
    /// Chase the hero (also the receiver of "StartFollow").
    void StartFollow();
    void SetTarget(engine::Transform* value);
    /// True once a fighter.
    bool IsAware() const;
    /// The ragdoll death.
    void StartRagdoll();
    /// active true lets the ragdoll go limp (bodies dynamic, colliders on); false holds it.
    void DisableRagdoll(bool active);

    /// A random point of the "Ped" areas (the wander destination); false when the search near the
    /// drawn point finds no mesh (or there is no mesh yet).
    bool RandomTargetPoint(engine::Vector3& point);
    /// Size of the navigation mesh's box; negative until measured [m].
    float BoundsSize() const { return boundsSize; }

private:
    void FighterStep();
    void PedestrianStep();

    engine::Handle<engine::NavMeshAgent> m_Agent;
    /// Striking distance: the agent's stopping distance as the content set it [m]
    float m_Reach = 0;
    engine::Handle<ThirdPersonCharacterTwo> m_Character;
    engine::Handle<PlayerFightingMech> m_FighterCharacter;
    engine::Vector3 minBoundsPoint;
    engine::Vector3 maxBoundsPoint;
    float boundsSize = -std::numeric_limits<float>::infinity();
};

}  // namespace game
