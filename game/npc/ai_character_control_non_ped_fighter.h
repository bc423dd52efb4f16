#pragma once
// A street fighter placed as an enemy. It idles until the hero comes within its sight range (a
// straight line), then chases him and strikes whenever its remaining path to him is within the
// agent's stopping distance. With FollowOnceSeen it keeps chasing for good; without, it gives up
// whenever he leaves the range. Its death is carried out by its ReactionController, which removes
// this component and counts the kill.
//
// The object carries ThirdPersonCharacterTwo, a NavMeshAgent (on itself or a child), usually a
// PlayerFightingMech, a HealthManager and a ReactionController.

#include <cstdint>
#include <vector>

#include "engine/core/object.h"

namespace engine {
class NavMeshAgent;
}

namespace game {

class PlayerFightingMech;
class ThirdPersonCharacterTwo;

class AICharacterControl_NonPedFighter : public engine::Component {
    TETHER_COMPONENT(AICharacterControl_NonPedFighter)
public:
    /// How far off a fighter pushed off the mesh looks for it [m].
    static constexpr float kBackOnMeshRadius = 5.0f;

    /// Whom to chase: the hero (found at start).
    engine::Handle<engine::Transform> target;
    /// Sight range: within this straight-line distance the hero is noticed [m].
    float Range = 10;
    /// When not empty, attacks are drawn only from these hit numbers.
    std::vector<std::int32_t> OverriddenHits;
    /// Once noticed, the hero is chased for good; otherwise only while within Range.
    bool FollowOnceSeen = false;

    void Describe(engine::FieldVisitor& v) override;
    static void DescribeMethods(engine::MethodTable& t);

    void Start() override;
    void Update() override;

    engine::NavMeshAgent* agent() const;
    void agent(engine::NavMeshAgent* value);
    ThirdPersonCharacterTwo* character() const;
    void character(ThirdPersonCharacterTwo* value);

    /// Chase the hero (also the receiver of "StartFollow"); without FollowOnceSeen the next range
    /// test may give up again.
    void StartFollow();
    void SetTarget(engine::Transform* value);
    /// Whether it chases the hero now.
    bool Seen() const { return seen; }

private:
    engine::Handle<engine::NavMeshAgent> m_Agent;
    /// Striking distance: the agent's stopping distance as the content set it [m]
    float m_Reach = 0;
    engine::Handle<ThirdPersonCharacterTwo> m_Character;
    engine::Handle<PlayerFightingMech> m_FighterCharacter;
    bool seen = false;
};

}  // namespace game
