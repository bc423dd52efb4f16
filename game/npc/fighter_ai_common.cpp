#include "game/npc/fighter_ai_common.h"

#include <algorithm>

#include "engine/core/object.h"
#include "engine/navigation/nav_mesh_agent.h"
#include "game/combat/player_fighting_mech.h"
#include "game/npc/npc_types.h"
#include "game/npc/third_person_character_two.h"

namespace game {

namespace {

// How quickly a fighter within reach swings round to face the hero [per second].
constexpr float kFaceHeroRate = 2.0f;
// The agent never brakes closer than this to its path's end: at zero its remaining distance would
// read 0 on arrival, which the fighter AI takes for "no path yet" [m].
constexpr float kClosestStop = 0.1f;
// Within this of the hero a fighter re-plans to him every frame [m]; further out a plan stands until
// the hero has moved from the point it was made for by kStaleShare of the fighter's distance to him.
// The error at the far end of a long path never shows from where the fighter is, and it shrinks to
// nothing as he closes in; a hero flying across the street no longer costs a path search per frame.
constexpr float kReplanEveryFrame = 6.0f;
constexpr float kStaleShare = 0.1f;

float FlatDistance(const engine::Vector3& a, const engine::Vector3& b) {
    return engine::Vector3::Distance({a.x, 0.0f, a.z}, {b.x, 0.0f, b.z});
}

}  // namespace

float BindFighterParts(engine::Component& ai, const FighterParts& parts) {
    parts.agent = ai.GetObject()->GetComponentInChildren<engine::NavMeshAgent>();
    parts.character = ai.GetComponent<ThirdPersonCharacterTwo>();
    parts.melee = ai.GetComponent<PlayerFightingMech>();
    parts.target = FindHeroTarget(ai.GetWorld());
    engine::NavMeshAgent* a = parts.agent.Get();
    if (!a) return 0.0f;
    // The body turns itself and its root motion carries it; the agent plans and follows.
    a->SetUpdateRotation(false);
    a->SetUpdatePosition(false);
    return a->GetStoppingDistance();
}

bool PlanIsStale(const engine::NavMeshAgent& agent, const engine::Vector3& heroPosition) {
    if (!agent.hasPath() && !agent.pathPending()) return true;
    const float toHero = FlatDistance(agent.GetTransform().Position(), heroPosition);
    if (toHero <= kReplanEveryFrame) return true;
    return FlatDistance(agent.destination(), heroPosition) > kStaleShare * toHero;
}

void ApproachHero(engine::NavMeshAgent& agent, const engine::Vector3& heroPosition, float reach) {
    if (PlanIsStale(agent, heroPosition)) agent.SetDestination(heroPosition);
    // The gap is the mesh's, between the point asked for and where its path could end.
    float gap = 0.0f;
    if (agent.hasPath()) gap = FlatDistance(agent.pathEndPosition(), agent.destination());
    const float stop = std::clamp(reach - gap, std::min(kClosestStop, reach), reach);
    if (stop != agent.GetStoppingDistance()) agent.SetStoppingDistance(stop);
}

void StandDown(ThirdPersonCharacterTwo* body, PlayerFightingMech* melee) {
    if (body) {
        body->Move(engine::Vector3::Zero(), false, false);
        body->OutOfEnemyRange();
    }
    if (melee) melee->Fight(false);
}

void StrikeOrHold(bool inReach, engine::Transform& self, const engine::Vector3& heroPosition, float deltaTime,
                  const std::vector<std::int32_t>& overriddenHits, ThirdPersonCharacterTwo* body,
                  PlayerFightingMech* melee) {
    if (!inReach) {
        if (melee) melee->Fight(false);
        if (body) body->OutOfEnemyRange();
        return;
    }
    const engine::Vector3 toHero = heroPosition - self.Position();
    const engine::Vector3 flat{toHero.x, 0.0f, toHero.z};
    if (flat.SqrMagnitude() > 0)
        self.SetRotation(engine::Quaternion::Lerp(self.Rotation(), engine::Quaternion::LookRotation(flat),
                                                  kFaceHeroRate * deltaTime));
    if (melee) {
        if (!overriddenHits.empty())
            melee->GenerateHit(overriddenHits);
        else
            melee->GenerateHit();
        melee->Fight(true);
    }
    if (body) body->InRangeEnemy();
}

}  // namespace game
