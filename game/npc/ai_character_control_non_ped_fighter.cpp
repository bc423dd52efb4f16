/*
 * Drives an enemy by deciding each frame whether the hero is seen, whether the agent is on the
 * mesh and whether he is near enough to hit. Start binds the parts and the target and keeps the
 * reach that Update compares with the remaining path, so it has to run first. Update then sets or
 * clears the sighting, stands down without one, and otherwise steers the agent, strikes or holds,
 * and passes the agent's desired velocity to the body.
 */
#include "game/npc/ai_character_control_non_ped_fighter.h"

#include "engine/core/world.h"
#include "engine/navigation/nav_mesh_agent.h"
#include "engine/navigation/navigation.h"
#include "game/combat/player_fighting_mech.h"
#include "game/npc/fighter_ai_common.h"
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
    m_Reach = BindFighterParts(*this, {m_Agent, m_Character, m_FighterCharacter, target});
}

void AICharacterControl_NonPedFighter::StartFollow() { seen = true; }

void AICharacterControl_NonPedFighter::SetTarget(engine::Transform* value) { target = value; }

void AICharacterControl_NonPedFighter::Update() {
    engine::Transform* hero = target.Get();
    ThirdPersonCharacterTwo* body = m_Character.Get();
    PlayerFightingMech* melee = m_FighterCharacter.Get();
    engine::Transform& self = GetTransform();

    // The limit is inclusive: at 8 m a Range of 8 notices him, 7.99 does not. Without a hero the
    // flag keeps its last value, but the test below stands the fighter down anyway.
    if (hero) {
        if (engine::Vector3::Distance(self.Position(), hero->Position()) <= Range)
            seen = true;
        else if (!FollowOnceSeen)
            seen = false;
    }

    if (!hero || !seen) {
        StandDown(body, melee);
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
        // Nothing is steered or struck in the frame of the rescue; the chase goes on with the next
        // one.
        return;
    }

    ApproachHero(*nav, hero->Position(), m_Reach);
    // Striking distance is measured along the path: a hero behind a wall is out of reach.
    const float remaining = nav->remainingDistance();
    // An exact zero would pass the reach test, so it is kept out: that frame neither strikes nor
    // holds, though the body still moves.
    if (remaining != 0.0f)
        StrikeOrHold(remaining <= m_Reach, self, hero->Position(), GetWorld().DeltaTime(),
                     OverriddenHits, body, melee);
    if (body) body->Move(nav->desiredVelocity(), false, false);
}

}  // namespace game
