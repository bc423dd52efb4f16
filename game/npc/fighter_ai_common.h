#pragma once
// The steps both street fighter AIs take alike: finding their parts at start, standing down while
// they chase nobody, and striking or holding once they know whether the hero is within reach. How
// reach is measured stays with each AI.

#include <cstdint>
#include <vector>

#include "engine/core/handle.h"
#include "engine/math/vector.h"

namespace engine {
class Component;
class NavMeshAgent;
class Transform;
}  // namespace engine

namespace game {

class PlayerFightingMech;
class ThirdPersonCharacterTwo;

/// The parts a fighter AI drives, found on its object at start.
struct FighterParts {
    engine::Handle<engine::NavMeshAgent>& agent;
    engine::Handle<ThirdPersonCharacterTwo>& character;
    engine::Handle<PlayerFightingMech>& melee;
    engine::Handle<engine::Transform>& target;
};

/// Finds the agent (on the object or a child), the body, the melee and the hero. The body's root
/// motion carries it and the agent follows the body (see GroundLocomotion::Move), so there is one
/// mover. Returns the striking distance: the agent's stopping distance as the content set it.
float BindFighterParts(engine::Component& ai, const FighterParts& parts);

/// Sends the agent after the hero and brakes it within reach of where he stands. A hero backed
/// against a wall, a cover or into a corner stands off the mesh (by up to its erosion), and the path
/// ends at the mesh point nearest him: stopping the full reach short of that point would leave the
/// fighter swinging at air. The agent stops short by the reach less that gap instead.
/// Near the hero (within 6 m) the plan is renewed every frame; further out only once the hero has
/// moved from the planned-for point by a tenth of the fighter's distance to him.
void ApproachHero(engine::NavMeshAgent& agent, const engine::Vector3& heroPosition, float reach);

/// Whether the agent's plan no longer serves a chase of the hero at heroPosition (see ApproachHero).
bool PlanIsStale(const engine::NavMeshAgent& agent, const engine::Vector3& heroPosition);

/// Nobody to chase: the body stands still, out of fighting range, and stops striking.
void StandDown(ThirdPersonCharacterTwo* body, PlayerFightingMech* melee);

/// Within reach the fighter turns toward the hero, draws a hit (from overriddenHits when not
/// empty) and strikes; outside it stops striking. Either way the body learns which it is.
void StrikeOrHold(bool inReach, engine::Transform& self, const engine::Vector3& heroPosition, float deltaTime,
                  const std::vector<std::int32_t>& overriddenHits, ThirdPersonCharacterTwo* body,
                  PlayerFightingMech* melee);

}  // namespace game
