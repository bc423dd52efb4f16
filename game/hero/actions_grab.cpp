// The web grab: a ray from the camera picks what the player aims at while the grab state runs; a
// body is pulled to 2 m in front of the hero (a pedestrian then goes limp), a surface pulls the
// hero onto it and he starts crawling there.

#include <algorithm>
#include <cmath>

#include "engine/log/log.h"
#include "engine/navigation/nav_mesh_agent.h"
#include "engine/physics/physics_components.h"
#include "engine/physics/physics_system.h"
#include "engine/render/camera.h"
#include "game/hero/actions.h"
#include "game/hero/web_log.h"
#include "game/npc/ai_character_control.h"

namespace game {

using engine::Quaternion;
using engine::Vector3;

namespace {
constexpr std::size_t kGrabRecord = 0;
constexpr int kCrawlLayer = 6;
}  // namespace

/// The rotation whose up is normal and whose forward is right × normal: the hero keeps his right
/// axis and turns his up to the surface. A right axis along the normal has no such forward; he then
/// keeps his forward laid onto the surface instead.
Quaternion SurfaceRotation(const engine::Transform& hero, const Vector3& normal) {
    Vector3 forward = Vector3::Cross(hero.Right(), normal);
    if (forward.SqrMagnitude() < 1e-8f) forward = Vector3::ProjectOnPlane(hero.Forward(), normal);
    if (forward.SqrMagnitude() < 1e-8f || normal.SqrMagnitude() < 1e-8f) return hero.Rotation();
    return Quaternion::LookRotation(forward.Normalized(), normal.Normalized());
}

void Actions::GrabRun::Take(engine::Rigidbody* body, engine::NavMeshAgent* agent) {
    for (const TakenBody& t : Bodies)
        if (t.Body.Get() == body) return;
    TakenBody t;
    t.Body = body;
    t.WasKinematic = body->IsKinematicNow();
    t.Agent = agent;
    t.AgentWasEnabled = agent && agent->Enabled();
    Bodies.push_back(t);
}

void Actions::HandBackGrab() {
    if (!m_Grab.Running) return;
    for (const TakenBody& t : m_Grab.Bodies) {
        engine::Rigidbody* body = t.Body.Get();
        if (!body || (m_Grab.Ragdolled.Get() && body->GetObject() == m_Grab.Ragdolled.Get())) continue;
        if (t.WasKinematic) body->SetKinematic(true);
        else if (body->IsKinematicNow()) MakeDynamic(body);
        if (engine::NavMeshAgent* agent = t.Agent.Get()) agent->SetEnabled(t.AgentWasEnabled);
    }
    if (engine::Object* dummy = DummyWeblinePoint.Get()) dummy->GetTransform().SetParent(nullptr, true);
    if (m_Grab.KitOff) {
        SetHeroSet(true);
        ToggleDisableOnGrabButtons(true);
    }
    m_Grab = {};
}

bool Actions::IsBody(const engine::RayHit& hit) { return hit.rigidbody != nullptr; }

engine::Sequence Actions::Grab() {
    // A grab restarted mid-pull gives back what the abandoned run took before it aims again.
    HandBackGrab();
    m_Grab.Running = true;
    const double began = GetWorld().Time().time;
    engine::Transform& hero = GetTransform();
    bool gotHit = false, Docked = false, Complete = true;
    Vector3 orgPos, dstPos;
    Quaternion orgRot = Quaternion::Identity(), dstRot = Quaternion::Identity();
    std::string target;
    Vector3 hitPoint;
    bool windowSeen = false, missRecorded = false;

    if (engine::Camera* camera = MainCamera()) {
        const Vector3 f = camera->GetTransform().Forward();
        // Looking straight down has no heading: keep his.
        if (f.x * f.x + f.z * f.z > 1e-8f) {
            float yaw = std::atan2(f.x, f.z) * 57.29578f;
            if (yaw < 0) yaw += 360.0f;
            const Vector3 e = hero.EulerAngles();
            hero.SetRotation(Quaternion::Euler(e.x, yaw, e.z));
        }
    }
    ToggleDisableOnGrabButtons(false);

    while (Complete) {
        if (!Docked) {
            if (engine::Transform* hand = ShootPoint.Get()) SetLine(hand->Position(), hand->Position());
            if (gotHit && StatePast(kGrabRecord, 0.8f)) Docked = true;
            if (StatePast(kGrabRecord, 0.4f)) {
                windowSeen = true;
                if (!ShootPoint.Get()) ShootPoint = &hero;
                engine::RayHit hit;
                engine::Camera* camera = MainCamera();
                auto* physics = engine::PhysicsSystem::Of(GetWorld());
                const bool got = camera && physics &&
                                 physics->Raycast(camera->GetTransform().Position(), camera->GetTransform().Forward(), hit,
                                                  kGrabReach, Mask(ShootLayer), engine::QueryTriggerInteraction::Ignore);
                if (got) {
                    engine::Log().info("got hit");
                    Play(WebShotClip, hero.Position());
                    ShowLine(true);
                    FinishUpdateRope = false;
                    hitPoint = hit.point;
                    if (IsBody(hit)) {
                        engine::Rigidbody* body = hit.rigidbody;
                        engine::Object* bodyObject = body->GetObject();
                        if (engine::Object* dummy = DummyWeblinePoint.Get()) {
                            dummy->GetTransform().SetPosition(hit.point);
                            dummy->GetTransform().SetParent(&bodyObject->GetTransform(), true);
                        }
                        StartSequence(UpdateRope(ShootPoint, DummyWeblinePoint.Get() ? &DummyWeblinePoint.Get()->GetTransform() : nullptr));
                        auto* agent = bodyObject->GetComponent<engine::NavMeshAgent>();
                        m_Grab.Take(body, agent);
                        body->SetKinematic(true);
                        Mover = &bodyObject->GetTransform();
                        orgPos = bodyObject->GetTransform().Position();
                        dstPos = hero.Position() + hero.Forward() * 2.0f;
                        if (agent) agent->SetEnabled(false);
                        target = bodyObject->Name();
                    } else {
                        StartSequence(UpdateRope(ShootPoint, hit.point));
                        if (engine::Rigidbody* own = HeroBody()) {
                            m_Grab.Take(own, nullptr);
                            own->SetKinematic(true);
                        }
                        Mover = &hero;
                        orgPos = hero.Position();
                        dstPos = hit.point;
                        orgRot = hero.Rotation();
                        dstRot = SurfaceRotation(hero, hit.normal);
                        target = hit.transform ? hit.transform->GetObject()->Name() : "";
                    }
                    gotHit = true;
                } else {
                    ToggleDisableOnGrabButtons(true);
                }
            } else if (windowSeen && !gotHit && !missRecorded && !StatePast(kGrabRecord, 0.0f)) {
                // The grab state is over and nothing was hit: the run only waits for the next press.
                missRecorded = true;
                Record("grab", began).Result = "miss";
                m_Grab.Running = false;
            }
            co_await engine::EndOfFrame();
            continue;
        }

        // Pull.
        SetHeroSet(false);
        m_Grab.KitOff = true;
        const bool self = Mover.Get() == &hero;
        if (!self) WebLog::Of(GetWorld()).Touch(Mover.Get() ? Mover.Get()->GetObject() : nullptr);
        float t = 0;
        do {
            engine::Transform* mover = Mover.Get();
            if (!mover) break;  // the pulled object went away mid-pull
            t += 3.0f * GetWorld().DeltaTime();
            const float k = std::clamp(t, 0.0f, 1.0f);
            mover->SetPosition(orgPos + (dstPos - orgPos) * k);
            if (mover == &hero) hero.SetRotation(Quaternion::Slerp(orgRot, dstRot, std::min(t, 1.0f)));
            co_await engine::NextFrame();
        } while (t < 1.0f);

        ShowLine(false);
        FinishUpdateRope = true;
        if (engine::Object* dummy = DummyWeblinePoint.Get()) dummy->GetTransform().SetParent(nullptr, true);
        WebActionRecord& r = Record("grab", began);
        r.Target = target;
        r.Details["hit"] = ToJson(hitPoint);
        r.Details["from"] = ToJson(orgPos);
        r.Details["to"] = ToJson(dstPos);
        engine::Transform* mover = Mover.Get();
        if (!self) {
            r.Result = "pulled";
            if (mover) {
                r.Details["arrived"] = ToJson(mover->Position());
                if (auto* ai = mover->GetObject()->GetComponent<AICharacterControl>()) {
                    m_Grab.Ragdolled = mover->GetObject();
                    ai->StartRagdoll();
                }
            }
            // Every body this run took gets its own kinematic flag and agent back (a ragdoll keeps
            // what going limp gave it); the hero's too, if an earlier pass aimed at a surface.
            m_Grab.KitOff = true;
            HandBackGrab();
        } else {
            r.Result = "self";
            r.Details["arrived"] = ToJson(hero.Position());
            // Bodies aimed at in earlier passes are let go; the hero stays kinematic for the crawl.
            for (const TakenBody& taken : m_Grab.Bodies) {
                engine::Rigidbody* body = taken.Body.Get();
                if (!body || body == HeroBody()) continue;
                if (taken.WasKinematic) body->SetKinematic(true);
                else if (body->IsKinematicNow()) MakeDynamic(body);
                if (engine::NavMeshAgent* agent = taken.Agent.Get()) agent->SetEnabled(taken.AgentWasEnabled);
            }
            m_Grab = {};
            if (m_CrawlRun.Running()) StopSequence(m_CrawlRun);
            m_CrawlRun = StartSequence(Crawling());
            if (engine::Animator* animator = m_Animator.Get()) animator->Play("Crawl", kCrawlLayer);
        }
        Complete = false;
        co_await engine::EndOfFrame();
    }
}

}  // namespace game
