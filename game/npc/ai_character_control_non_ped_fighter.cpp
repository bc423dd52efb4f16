#include "game/npc/ai_character_control_non_ped_fighter.h"

#include "engine/core/world.h"
#include "engine/navigation/nav_mesh_agent.h"
#include "engine/navigation/navigation.h"
#include "game/combat/player_fighting_mech.h"
#include "game/npc/npc_types.h"
#include "game/npc/third_person_character_two.h"

namespace game {

void AICharacterControl_NonPedFighter::Describe(engine::FieldVisitor& v) {
    v.Field("target", target);
    v.Field("Range", Range);
    v.Field("OverriddenHits", OverriddenHits);
    v.Field("FollowOnceSeen", FollowOnceSeen);
}

void AICharacterControl_NonPedFighter::DescribeMethods(engine::MethodTable& t) {
    t.Add("StartFollow", &AICharacterControl_NonPedFighter::StartFollow);
}

engine::NavMeshAgent* AICharacterControl_NonPedFighter::agent() const { return m_Agent.Get(); }
void AICharacterControl_NonPedFighter::agent(engine::NavMeshAgent* value) { m_Agent = value; }
ThirdPersonCharacterTwo* AICharacterControl_NonPedFighter::character() const { return m_Character.Get(); }
void AICharacterControl_NonPedFighter::character(ThirdPersonCharacterTwo* value) { m_Character = value; }

void AICharacterControl_NonPedFighter::Start() {
    m_Agent = GetObject()->GetComponentInChildren<engine::NavMeshAgent>();
    m_Character = GetComponent<ThirdPersonCharacterTwo>();
    m_FighterCharacter = GetComponent<PlayerFightingMech>();
    // The body turns itself; the agent only carries it along its path.
    if (engine::NavMeshAgent* a = m_Agent.Get()) {
        a->SetUpdateRotation(false);
        a->SetUpdatePosition(true);
    }
    target = FindHeroTarget(GetWorld());
}

void AICharacterControl_NonPedFighter::StartFollow() { seen = true; }

void AICharacterControl_NonPedFighter::SetTarget(engine::Transform* value) { target = value; }

void AICharacterControl_NonPedFighter::Update() {
    engine::Transform* hero = target.Get();
    ThirdPersonCharacterTwo* body = m_Character.Get();
    PlayerFightingMech* melee = m_FighterCharacter.Get();
    engine::Transform& self = GetTransform();

    if (hero) {
        if (engine::Vector3::Distance(self.Position(), hero->Position()) <= Range)
            seen = true;
        else if (!FollowOnceSeen)
            seen = false;
    }

    if (!hero || !seen) {
        if (body) {
            body->Move(engine::Vector3::Zero(), false, false);
            body->OutOfEnemyRange();
        }
        if (melee) melee->Fight(false);
        return;
    }

    engine::NavMeshAgent* nav = m_Agent.Get();
    if (!nav) return;
    if (!nav->isOnNavMesh()) {
        // Pushed off the mesh (thrown, knocked over an edge): back onto the nearest point.
        engine::Navigation::NavHit hit;
        if (engine::Navigation::SamplePosition(GetWorld(), self.Position(), hit, kBackOnMeshRadius,
                                               engine::Navigation::AllAreas)) {
            self.SetPosition(hit.position);
            nav->Warp(hit.position);
        }
        return;
    }

    nav->SetDestination(hero->Position());
    // Striking distance is measured along the path: a hero behind a wall is out of reach.
    const float remaining = nav->remainingDistance();
    if (remaining != 0.0f) {
        if (remaining <= nav->StoppingDistance) {
            const engine::Vector3 toHero = hero->Position() - self.Position();
            const engine::Vector3 flat{toHero.x, 0.0f, toHero.z};
            if (flat.SqrMagnitude() > 0)
                self.SetRotation(engine::Quaternion::Lerp(self.Rotation(), engine::Quaternion::LookRotation(flat),
                                                          2.0f * GetWorld().DeltaTime()));
            if (melee) {
                if (!OverriddenHits.empty())
                    melee->GenerateHit(OverriddenHits);
                else
                    melee->GenerateHit();
                melee->Fight(true);
            }
            if (body) body->InRangeEnemy();
        } else {
            if (melee) melee->Fight(false);
            if (body) body->OutOfEnemyRange();
        }
    }
    if (body) body->Move(nav->desiredVelocity(), false, false);
}

}  // namespace game
