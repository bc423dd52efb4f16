// The web throw: near the end of the throwing state a web flies from the hand to what the camera
// aims at. A body with a sticking surface within 20 m behind it is frozen and slid onto that
// surface; one without is killed; scenery gets a splat. Each throw keeps its own clones and every
// clone goes: the flying web with its run, a wrap with its target (or after its lifetime, for a
// target that lives on: a car, a stuck fighter), a splat after its lifetime.

#include <algorithm>

#include "engine/animation/animator.h"
#include "engine/navigation/nav_mesh_agent.h"
#include "engine/physics/physics_components.h"
#include "engine/physics/physics_system.h"
#include "engine/render/camera.h"
#include "game/combat/despawn_when_far.h"
#include "game/combat/health_manager.h"
#include "game/combat/player_fighting_mech.h"
#include "game/combat/reaction_controller.h"
#include "game/hero/actions.h"
#include "game/hero/web_ball.h"
#include "game/hero/web_log.h"
#include "game/level/objectives_handler.h"
#include "game/npc/ai_character_control.h"
#include "game/npc/ai_character_control_non_ped_fighter.h"
#include "game/npc/ai_character_control_ped_fighter.h"
#include "game/npc/third_person_character.h"
#include "game/npc/third_person_character_two.h"

namespace game {

using engine::Quaternion;
using engine::Vector3;

namespace {
// Index of the throw in the action table. WebThrow waits on the animation state of this record, so
// reordering the table without changing this would make it wait on another state.
constexpr std::size_t kThrowRecord = 1;
// Measured from the camera and not from the hand, in metres.
constexpr float kAimReach = 30.0f;
// Measured from the point where the web arrives, along its flight. A web landing at z 5.65 and
// flying along +z reaches a wall at 24.65 (19 m) but not one at 26.65 (21 m).
constexpr float kStickReach = 20.0f;

// A missing component is skipped, so the same freeze works on cars, pedestrians and fighters
// alike.
template <class T>
void Disable(engine::Object& o) {
    if (T* c = o.GetComponent<T>()) c->SetEnabled(false);
}

// Takes the handle by reference so that the caller's copy is emptied too. An empty handle, or one
// whose object has already gone, is accepted.
void DestroyClone(engine::World& world, engine::Handle<engine::Object>& clone) {
    if (engine::Object* o = clone.Get()) world.Destroy(o);
    clone.Reset();
}
}  // namespace

// Reports a stuck street fighter to the objectives as an enemy killed, at most once per object.
// Police, and targets without a reaction controller or the non-pedestrian fighter AI, are not
// counted.
void Actions::CountStuck(engine::Object& target) {
    auto* reaction = target.GetComponent<ReactionController>();
    if (!reaction || reaction->IsPolice || !target.GetComponent<AICharacterControl_NonPedFighter>()) return;
    std::vector<std::uint64_t>& counted = WebLog::Of(GetWorld()).CountedStuck;
    if (std::find(counted.begin(), counted.end(), target.Id()) != counted.end()) return;
    // The id is stored before the objectives are looked up, so a target stuck while no handler
    // exists is not counted later either.
    counted.push_back(target.Id());
    if (ObjectivesHandler* objectives = ObjectivesHandler::instance(GetWorld()).Get()) objectives->EnemyKilled();
}

// Switches off what could move the target or make it react, so that MoveIt alone decides where it
// goes. Call it before the slide starts.
void Actions::ReadytheEnemyToStick(engine::Transform& Enemy) {
    engine::Object& o = *Enemy.GetObject();
    Disable<AICharacterControl>(o);
    Disable<ThirdPersonCharacter>(o);
    Disable<engine::NavMeshAgent>(o);
    Disable<engine::Animator>(o);
    // A kinematic body is not pushed by forces or gravity, which would otherwise work against the
    // positions MoveIt writes.
    if (auto* body = o.GetComponent<engine::Rigidbody>()) body->SetKinematic(true);
    // With the capsule off, later aim rays pass through the stuck figure and reach what is behind
    // it.
    Disable<engine::CapsuleCollider>(o);
    Disable<DespawnWhenFar>(o);
    Disable<ReactionController>(o);
    Disable<HealthManager>(o);
    // Frozen means frozen: the fighter's own AI, locomotion and fists would go on without these.
    Disable<AICharacterControl_NonPedFighter>(o);
    Disable<AICharacterControl_PedFighter>(o);
    Disable<ThirdPersonCharacterTwo>(o);
    Disable<PlayerFightingMech>(o);
    // The reaction controller and fighter AI are disabled by now, so CountStuck depends on
    // component lookup finding disabled components as well.
    CountStuck(o);
}

void Actions::CalltheEnemyToDeadOnWeb(engine::Transform& Enemy) {
    if (auto* health = Enemy.GetObject()->GetComponent<HealthManager>()) health->KillIt();
}

// Slides the target to the surface in one second of game time, then hands it the wrap. It runs as
// its own sequence beside WebThrow, so it takes handles and values: the target or the wrap may be
// destroyed between frames, and the throw may have ended.
engine::Sequence Actions::MoveIt(engine::Handle<engine::Transform> mover, Vector3 orgPos, Vector3 dstPos, Quaternion orgRot,
                                 Quaternion dstRot, engine::Handle<engine::Object> wrap) {
    float t = 0;
    do {
        engine::Transform* m = mover.Get();
        if (!m) break;  // the target went away mid-slide
        t += GetWorld().DeltaTime();
        // The time is clamped because the last step usually overshoots 1. Sliding from z 6 to z
        // 24.65, the target is at 15.325 when t is 0.5.
        m->SetPosition(orgPos + (dstPos - orgPos) * std::clamp(t, 0.0f, 1.0f));
        // Only the hero himself is turned. Any other target keeps the rotation it was struck with.
        if (m == &GetTransform()) m->SetRotation(Quaternion::Slerp(orgRot, dstRot, std::min(t, 1.0f)));
        co_await engine::NextFrame();
    } while (t < 1.0f);
    engine::Object* w = wrap.Get();
    engine::Transform* m = mover.Get();
    if (!w) co_return;
    if (!m) {
        // WebThrow has already given up its handles to this wrap, so nobody else would remove it
        // once the target is gone.
        GetWorld().Destroy(w);
        co_return;
    }
    w->GetTransform().SetPosition(m->Position());
    // The wrap is the target's from now on, and goes when it goes.
    w->GetTransform().SetParent(m, true);
    // The wrap stays hidden during the slide and appears only here, at the place of arrival.
    w->SetActive(true);
    GetWorld().Destroy(w, WrapLifetime);
}

// Runs in stages: make hidden clones, wait for the animation, cast the aim ray, fly the web,
// settle the result, and on a last pass clean up and write the record. It can be abandoned at any
// wait by a restart, so whatever the next run must clear is also held in members.
engine::Sequence Actions::WebThrow() {
    engine::World& world = GetWorld();
    const double began = world.Time().time;
    // Cleared only on the finishing pass. After a restart it therefore stays true until the new
    // run ends.
    m_Throwing = true;
    // A restarted throw clears what the abandoned one left: its flying web and its hidden wrap.
    DestroyClone(world, WebInst);
    DestroyClone(world, WebOnEnemyInst);
    WebLog& log = WebLog::Of(world);
    log.Prune();

    bool gotHit = false, Complete = false;
    engine::RayHit hit;
    engine::Handle<engine::Object> web, wrap;
    if (engine::Object* tmpl = Web.Get()) {
        const Vector3 at = ShootPoint.Get() ? ShootPoint.Get()->Position() : GetTransform().Position();
        web = world.Instantiate(*tmpl, at, Quaternion::Identity());
        web.Get()->SetActive(false);
        log.Webs.push_back(web);
    }
    if (engine::Object* tmpl = WebOnEnemy.Get()) {
        wrap = world.Instantiate(*tmpl, Vector3::Zero(), Quaternion::Identity());
        wrap.Get()->SetActive(false);
        log.Wraps.push_back(wrap);
    }
    // The local handles belong to this run, and these copies let a restarted throw find and
    // destroy the clones.
    WebInst = web;
    WebOnEnemyInst = wrap;
    std::string result = "miss", target;
    engine::Json details = engine::Json::object();

    while (true) {
        // Reached one frame after the outcome was decided. All outcomes end here, so each finished
        // run writes exactly one record.
        if (Complete) {
            if (engine::Object* w = web.Get()) world.Destroy(w);
            // A wrap nobody took (a miss, a splat-free kill of nothing) goes with its run.
            if (engine::Object* w = wrap.Get(); w && !w->ActiveSelf() && !w->GetTransform().Parent()) world.Destroy(w);
            // The members are emptied only if they still refer to this run's clones.
            if (WebInst.Get() == web.Get()) WebInst.Reset();
            if (WebOnEnemyInst.Get() == wrap.Get()) WebOnEnemyInst.Reset();
            WebActionRecord& r = Record("throw", began);
            r.Result = result;
            r.Target = target;
            r.Details = details;
            m_Throwing = false;
            co_await engine::NextFrame();
            co_return;
        }
        // Polled once a frame until the throwing state is 85 percent through, so the web leaves
        // late in the gesture.
        if (!StatePast(kThrowRecord, 0.85f)) {
            co_await engine::NextFrame();
            continue;
        }
        if (engine::Object* w = web.Get()) w->SetActive(true);
        engine::Camera* camera = MainCamera();
        auto* physics = engine::PhysicsSystem::Of(world);
        // Without a camera or a physics system the throw is treated as a miss and still runs to
        // its end.
        const bool got = camera && physics &&
                         physics->Raycast(camera->GetTransform().Position(), camera->GetTransform().Forward(), hit, kAimReach,
                                          Mask(WebThrowShootLayer), engine::QueryTriggerInteraction::Ignore);
        Play(WebShotClip, GetTransform().Position());
        if (got) {
            // The ray result holds plain pointers, and the flight below spans several frames.
            // Handles allow a check afterwards whether the target and its body still exist.
            engine::Handle<engine::Object> struck(hit.transform ? hit.transform->GetObject() : nullptr);
            engine::Handle<engine::Rigidbody> struckBody(hit.rigidbody);
            const Vector3 point = hit.point;
            if (engine::Object* w = web.Get()) {
                const Vector3 d = point - w->GetTransform().Position();
                // A direction cannot be normalised when the hit lies practically at the web's own
                // position, so the web then keeps its rotation.
                if (d.SqrMagnitude() > 1e-8f) w->GetTransform().SetRotation(Quaternion::LookRotation(d.Normalized()));
            }
            gotHit = true;
            float t = 0;
            do {
                // The flight takes a sixth of a second whatever the distance. At 60 frames a
                // second t grows by 0.1 a frame, about ten steps.
                t += 6.0f * world.DeltaTime();
                // Read anew at each step because the hand moves with the animation, while the end
                // stays at the point first struck.
                const Vector3 from = WebShootPoint.Get() ? WebShootPoint.Get()->Position() : GetTransform().Position();
                if (engine::Object* w = web.Get()) w->GetTransform().SetPosition(from + (point - from) * std::clamp(t, 0.0f, 1.0f));
                co_await engine::NextFrame();
            } while (t < 1.0f);

            Play(WebHitClip, point);
            // Stays zero if the web has gone, in which case no surface is searched for and the
            // target is killed instead of stuck.
            Vector3 flight = Vector3::Zero();
            Vector3 arrival = point;
            if (engine::Object* w = web.Get()) {
                flight = w->GetTransform().Forward();
                arrival = w->GetTransform().Position();
            }
            engine::Object* targetObject = struck.Get();
            details["hit"] = ToJson(point);
            if (targetObject) target = targetObject->Name();
            if (!targetObject) {
                result = "miss";  // the target went away during the flight
            } else if (!struckBody.Get()) {
                // Scenery: nothing to stick or kill, a splat where the web landed.
                result = "splat";
                if (engine::Object* w = wrap.Get()) {
                    w->GetTransform().SetPosition(point);
                    w->SetActive(true);
                    world.Destroy(w, SplatLifetime);
                    // Both handles are given up so that neither the finishing pass nor the next
                    // throw, which destroys what the member holds, removes the splat early.
                    wrap.Reset();
                    WebOnEnemyInst.Reset();
                }
            } else {
                log.Touch(targetObject);
                engine::RayHit stick;
                // The ray continues from the landing point in the web's direction, so what counts
                // is the surface behind the target as seen along the flight.
                const bool sticks = physics && flight != Vector3::Zero() &&
                                    physics->Raycast(arrival, flight, stick, kStickReach, Mask(StickLayer),
                                                     engine::QueryTriggerInteraction::Ignore);
                engine::Transform& enemy = targetObject->GetTransform();
                if (sticks) {
                    result = "stuck";
                    details["surface"] = ToJson(stick.point);
                    ReadytheEnemyToStick(enemy);
                    // Started separately because the slide lasts a full second, longer than the
                    // rest of this run, and must survive a new throw.
                    StartSequence(MoveIt(&enemy, enemy.Position(), stick.point, enemy.Rotation(), Quaternion::Identity(), wrap));
                    // The slide shows this run's wrap; the next throw makes its own.
                    wrap.Reset();
                    WebOnEnemyInst.Reset();
                } else {
                    result = "killed";
                    CalltheEnemyToDeadOnWeb(enemy);
                    if (engine::Object* w = wrap.Get()) {
                        w->GetTransform().SetPosition(enemy.Position());
                        // As a child the wrap follows the body while it falls, and it goes when
                        // the body goes.
                        w->GetTransform().SetParent(&enemy, true);
                        w->SetActive(true);
                        world.Destroy(w, WrapLifetime);
                        wrap.Reset();
                        WebOnEnemyInst.Reset();
                    }
                }
            }
            // Only hidden here. The finishing pass destroys it a frame later.
            if (engine::Object* w = web.Get()) w->SetActive(false);
            Complete = true;
            co_await engine::NextFrame();
        } else {
            float t = 0;
            do {
                t += 6.0f * world.DeltaTime();
                camera = MainCamera();
                const Vector3 from = WebShootPoint.Get() ? WebShootPoint.Get()->Position() : GetTransform().Position();
                // A miss flies towards a point 10 m ahead of the camera, recomputed at each step
                // so the web follows a turning view. Without a camera it stays at the hand.
                const Vector3 to = camera ? camera->GetTransform().Position() + camera->GetTransform().Forward() * 10.0f : from;
                if (engine::Object* w = web.Get()) w->GetTransform().SetPosition(from + (to - from) * std::clamp(t, 0.0f, 1.0f));
                co_await engine::NextFrame();
            } while (t < 1.0f);
            result = "miss";
            Complete = true;
            co_await engine::NextFrame();
        }
    }
    (void)gotHit;
}

// Fires at once, without waiting for an animation state, and finishes in the same step. With no
// template or no camera nothing is fired.
engine::Sequence Actions::ShootWebBall() {
    engine::World& world = GetWorld();
    engine::Object* tmpl = WebBallTemplate.Get();
    engine::Camera* camera = MainCamera();
    if (!tmpl || !camera) co_return;
    // Without a shoot point the ball starts one unit above the hero's origin, not at his feet.
    const Vector3 from = WebShootPoint.Get() ? WebShootPoint.Get()->Position() : GetTransform().Position() + Vector3::Up();
    const Vector3 forward = camera->GetTransform().Forward();
    engine::Object* ball = world.Instantiate(*tmpl, from, Quaternion::LookRotation(forward));
    // Logged so that the live balls can be counted.
    WebLog::Of(world).Balls.emplace_back(ball);
    Play(WebShotClip, from);
    co_return;
}

}  // namespace game
