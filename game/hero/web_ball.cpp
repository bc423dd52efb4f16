/*
 * Moves a ball forward until a trigger contact stops it. Contact with a collider that has no
 * rigidbody just ends the flight, while a body is handed to OnContactCustom, which looks for a
 * sticking surface ahead, disables what drives the body and starts MoveIt to carry it there.
 * m_Flying gates movement and trigger contacts; m_Pinned allows a single pin.
 */
#include "game/hero/web_ball.h"

#include <algorithm>

#include "engine/navigation/nav_mesh_agent.h"
#include "engine/physics/physics_components.h"
#include "engine/physics/physics_system.h"
#include "game/combat/player_fighting_mech.h"
#include "game/hero/web_log.h"
#include "game/npc/ai_character_control_non_ped_fighter.h"
#include "game/npc/third_person_character_two.h"

namespace game {

using engine::Quaternion;
using engine::Vector3;

namespace {
constexpr float kStickReach = 50.0f;
}

void WebBall::Start() {
    // Zero or less sets no timer, so the ball then stays.
    if (Lifetime > 0) GetWorld().Destroy(GetObject(), Lifetime);
}

void WebBall::Update() {
    if (m_Flying && Speed > 0) GetTransform().Translate(GetTransform().Forward() * Speed * GetWorld().DeltaTime());
}

void WebBall::OnTriggerEnter(engine::Collider& other) {
    if (!m_Flying || other.IsTrigger) return;
    // A wall or the street stops the ball where it is.
    if (!other.AttachedRigidbody()) {
        m_Flying = false;
        return;
    }
    OnContactCustom(other);
}

void WebBall::OnContactCustom(engine::Collider& Col) {
    // Only a body is pinned, and only once: scenery has nothing to move.
    engine::Rigidbody* body = Col.AttachedRigidbody();
    if (m_Pinned || !body) return;
    auto* physics = engine::PhysicsSystem::Of(GetWorld());
    if (!physics) return;
    // One bit per layer: layers 3 and 8 give 0x108. Unknown names come back negative and are
    // skipped, as shifting by them would be undefined.
    std::uint32_t mask = 0;
    for (const std::string& name : StickLayer)
        if (int layer = physics->NameToLayer(name); layer >= 0) mask |= 1u << layer;
    engine::RayHit hit;
    // Nothing has been changed before this point, so after a miss the ball flies on and can still
    // pin another body.
    if (!physics->Raycast(GetTransform().Position(), GetTransform().Forward(), hit, kStickReach, mask,
                          engine::QueryTriggerInteraction::Ignore))
        return;
    engine::Object& o = *Col.GetObject();
    // The agent, controllers and physics would otherwise pull against the position MoveIt sets.
    if (auto* c = o.GetComponent<engine::NavMeshAgent>()) c->SetEnabled(false);
    if (auto* c = o.GetComponent<AICharacterControl_NonPedFighter>()) c->SetEnabled(false);
    if (auto* c = o.GetComponent<ThirdPersonCharacterTwo>()) c->SetEnabled(false);
    if (auto* c = o.GetComponent<PlayerFightingMech>()) c->SetEnabled(false);
    body->SetKinematic(true);
    m_Pinned = true;
    m_Flying = false;
    WebLog& log = WebLog::Of(GetWorld());
    log.Touch(&o);
    WebActionRecord& r = log.Finished.emplace_back();
    r.Kind = "ball";
    r.Result = "stuck";
    r.Target = o.Name();
    r.Started = r.Ended = GetWorld().Time().time;
    r.Details["surface"] = ToJson(hit.point);
    engine::Transform& t = Col.GetTransform();
    StartSequence(MoveIt(&t, t.Position(), hit.point, t.Rotation(), Quaternion::Identity()));
    if (engine::Object* web = Web.Get()) web->SetActive(true);
}

engine::Sequence WebBall::MoveIt(engine::Handle<engine::Transform> Mover, Vector3 orgPos, Vector3 dstPos, Quaternion orgRot,
                                 Quaternion dstRot) {
    float t = 0;
    do {
        engine::Transform* m = Mover.Get();
        if (!m) break;
        // Elapsed seconds double as the blend fraction, so the move takes one second.
        t += GetWorld().DeltaTime();
        m->SetPosition(orgPos + (dstPos - orgPos) * std::clamp(t, 0.0f, 1.0f));
        // A struck body keeps its rotation; only the ball's own transform would be turned.
        if (m == &GetTransform()) m->SetRotation(Quaternion::Slerp(orgRot, dstRot, std::min(t, 1.0f)));
        co_await engine::NextFrame();
    } while (t < 1.0f);
    // Reached even if the mover vanished midway, so the splat still appears.
    GetTransform().SetLocalScale({3, 3, 3});
    if (engine::Rigidbody* body = GetComponent<engine::Rigidbody>()) GetWorld().Destroy(body);
    GetTransform().SetPosition(dstPos + Vector3::Up() * 1.5f);
}

}  // namespace game
