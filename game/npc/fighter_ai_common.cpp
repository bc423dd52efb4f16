#include "game/npc/fighter_ai_common.h"

#include "engine/core/object.h"
#include "engine/navigation/nav_mesh_agent.h"
#include "game/combat/player_fighting_mech.h"
#include "game/npc/npc_types.h"
#include "game/npc/third_person_character_two.h"

namespace game {

namespace {

// How quickly a fighter within reach swings round to face the hero [per second].
constexpr float kFaceHeroRate = 2.0f;

}  // namespace

void BindFighterParts(engine::Component& ai, const FighterParts& parts) {
    parts.agent = ai.GetObject()->GetComponentInChildren<engine::NavMeshAgent>();
    parts.character = ai.GetComponent<ThirdPersonCharacterTwo>();
    parts.melee = ai.GetComponent<PlayerFightingMech>();
    // The body turns itself; the agent only carries it along its path.
    if (engine::NavMeshAgent* a = parts.agent.Get()) {
        a->SetUpdateRotation(false);
        a->SetUpdatePosition(true);
    }
    parts.target = FindHeroTarget(ai.GetWorld());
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
