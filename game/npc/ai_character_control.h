#pragma once
// An ordinary pedestrian: wanders to random points of the "Ped" navigation area, runs faster for a
// few seconds when struck (ScareOff), and collapses as a ragdoll when it dies ("OnDeath"), when a
// fast vehicle runs it over, or when the hero's web pulls it (StartRagdoll). The ragdoll's object is
// removed 10 s later.
//
// The object carries ThirdPersonCharacter, a NavMeshAgent (on itself or a child), a Rigidbody, a
// CapsuleCollider, an Animator, an AudioSource and, under playerRoot, a RagdollSkeleton; a
// FigureRenderer on the object is drawn from the skeleton's bones once the body goes limp.

#include <limits>
#include <vector>

#include "engine/audio/audio_source.h"
#include "engine/core/object.h"
#include "engine/math/vector.h"

namespace engine {
class NavMeshAgent;
class RagdollSkeleton;
struct Collision;
}  // namespace engine

namespace game {

class ThirdPersonCharacter;

class AICharacterControl : public engine::Component {
    TETHER_COMPONENT(AICharacterControl)
public:
    /// Root of the ragdoll skeleton, below the body's own rigid body and capsule.
    engine::Handle<engine::Transform> playerRoot;
    /// One of them plays when the body becomes a ragdoll.
    std::vector<engine::AudioClipRef> deathSoundClips;

    /// Speed of a frightened pedestrian [m/s]
    static constexpr float kScaredSpeed = 3.5f;
    /// How long a fright lasts [scaled s]
    static constexpr float kScareTime = 3.0f;
    /// A vehicle faster than this runs a pedestrian over [m/s]
    static constexpr float kDeadlyVehicleSpeed = 10.0f;
    /// How long a ragdoll lies before its object goes [scaled s]
    static constexpr float kRemoveAfter = 10.0f;

    void Describe(engine::FieldVisitor& v) override;
    static void DescribeMethods(engine::MethodTable& t);
    void OnValidate() override;

    engine::NavMeshAgent* agent() const;
    void SetAgent(engine::NavMeshAgent* value);
    ThirdPersonCharacter* character() const;
    void SetCharacter(ThirdPersonCharacter* value);

    void Start() override;
    void Update() override;
    void OnCollisionEnter(const engine::Collision& collision) override;

    /// The wander step: a new destination once the agent has nowhere left to go.
    void MuckAbout();
    /// A random point of the navigation mesh's box, pulled onto the nearest "Ped" ground.
    engine::Vector3 GetRandomTargetPoint();
    /// active true lets the skeleton under playerRoot go limp (and draws the figure from it);
    /// false holds it kinematic with the living body.
    void DisableRagdoll(bool active);
    /// The ragdoll death: strips the AI, navigation and locomotion, goes limp, screams, and removes
    /// the object kRemoveAfter seconds later. Runs once however often it is asked.
    void StartRagdoll();
    /// Receiver of "OnDeath" from the health components, and of "OnDead" from the kit's health.
    void OnDeath();
    /// Fright: the agent runs at kScaredSpeed for kScareTime, then "CoolDown" puts its speed back.
    void ScareOff();
    /// End of fright (scheduled by name).
    void CoolDown();

    /// Whether a fright is running.
    bool IsScared() const { return m_Scared; }
    /// The agent speed to return to after a fright [m/s]
    float NormalSpeed() const { return normalSpeed; }
    bool IsRagdollDead() const { return m_Dead; }
    /// Diagonal of the navigation mesh's box; -infinity until measured [m]
    float BoundsSize() const { return boundsSize; }

private:
    /// One random point on "Ped" ground; false when the search found none.
    bool TryRandomTargetPoint(engine::Vector3& point);
    void MeasureBounds();

    engine::Handle<engine::NavMeshAgent> m_Agent;
    engine::Handle<ThirdPersonCharacter> m_Character;
    engine::Vector3 minBoundsPoint;
    engine::Vector3 maxBoundsPoint;
    float boundsSize = -std::numeric_limits<float>::infinity();
    bool findTarget = false;
    float normalSpeed = 0;
    bool m_Scared = false;
    bool m_Dead = false;
};

}  // namespace game
