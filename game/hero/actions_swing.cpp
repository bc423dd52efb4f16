// The web swing: a scripted arc, not a pendulum. The hero hangs rigidly from an anchor 10 up and 10
// ahead of him, the anchor rises and pitches back to carry him over, then he is let go with a fixed
// impulse along the camera's forward and up and gets his motor back 1.2 s after the swing layer
// is empty again.

#include <algorithm>

#include <nlohmann/json.hpp>

#include "engine/log/log.h"
#include "engine/physics/physics_components.h"
#include "engine/physics/physics_system.h"
#include "engine/render/camera.h"
#include "game/hero/actions.h"
#include "game/hero/web_log.h"

namespace game {

using engine::Quaternion;
using engine::Vector3;

namespace {
constexpr std::size_t kSwingRecord = 2;
constexpr int kRollLayer = 6;
const Vector3 kAnchorRest{0, 10, 10};
}  // namespace

void Actions::RestAnchor() {
    engine::Transform* anchor = SwingRopeRefPoint.Get();
    if (!anchor) return;
    engine::Transform& hero = GetTransform();
    // An abandoned arc leaves the hero hanging from the anchor, turned with it: parenting the anchor
    // back under him would close a cycle, and an anchor at rest under a pitched hero is no rest.
    if (hero.Parent() == anchor) {
        hero.SetParent(nullptr, true);
        hero.SetRotation(m_HangRotation);
    }
    anchor->SetParent(&hero, false);
    anchor->SetLocalPosition(kAnchorRest);
    anchor->SetLocalRotation(Quaternion::Identity());
}

engine::Sequence Actions::Swing() {
    const double began = GetWorld().Time().time;
    m_Swinging = true;
    // The abandoned run's rope would go on drawing into the line.
    StopSequence(m_SwingRope);
    RestAnchor();
    bool complete = false, started = false;
    Vector3 savedRefPosition, savedRefPositionUp;
    Quaternion savedRefRotation = Quaternion::Identity(), savedRefRotationUp = Quaternion::Identity();
    engine::Json details = engine::Json::object();
    ToggleDisableOnSwingButtons(false);
    co_await engine::NextFrame();

    while (!complete) {
        engine::Transform* anchor = SwingRopeRefPoint.Get();
        if (!anchor) {
            // Nothing to hang from: a miss that gives the controls back.
            engine::Log().warn("Actions: no SwingRopeRefPoint; the swing does nothing");
            ToggleDisableOnSwingButtons(true);
            m_Swinging = false;
            co_return;
        }
        if (!started && StatePast(kSwingRecord, 0.25f)) {
            ShowLine(true);
            FinishUpdateRope = false;
            m_SwingRope = StartSequence(UpdateRope(ShootPoint, SwingRopeRefPoint));
            savedRefPosition = anchor->Position();
            savedRefPositionUp = anchor->Up();
            savedRefRotation = anchor->Rotation();
            const Vector3 e = anchor->EulerAngles();
            savedRefRotationUp = Quaternion::Euler(-124.0f, e.y, e.z);
            DeActivatePlayerOnSwing();
            m_HangRotation = GetTransform().Rotation();
            anchor->SetParent(nullptr, true);
            GetTransform().SetParent(anchor, true);
            started = true;
            details["hang"] = ToJson(GetTransform().Position());
            details["hangTime"] = GetWorld().Time().time;
        }
        if (started && StatePast(kSwingRecord, 0.51f)) {
            float t = 0;
            do {
                anchor = SwingRopeRefPoint.Get();
                if (!anchor) break;
                t += GetWorld().DeltaTime();
                anchor->SetPosition(savedRefPosition + savedRefPositionUp * 10.0f * std::clamp(2.0f * t, 0.0f, 1.0f));
                anchor->SetRotation(Quaternion::Slerp(savedRefRotation, savedRefRotationUp, std::min(t, 1.0f)));
                if (engine::Transform* hand = ShootPoint.Get()) SetLine(hand->Position(), anchor->Position());
                co_await engine::EndOfFrame();
            } while (t < 1.0f);

            // Release. The rope updater of this swing ends here, or it would draw into the next grab's line.
            StopSequence(m_SwingRope);
            ShowLine(false);
            engine::Rigidbody* body = HeroBody();
            MakeDynamic(body);
            if (engine::Animator* animator = m_Animator.Get()) {
                animator->SetBool("IsFalling", true);
                animator->SetBool("IsGrounded", false);
                animator->Play("Swing Roll And Jump", kRollLayer, 0.5f);
            }
            GetTransform().SetParent(nullptr, true);
            details["release"] = ToJson(GetTransform().Position());
            details["releaseTime"] = GetWorld().Time().time;
            Play(WhooshClip, GetTransform().Position());
            co_await engine::EndOfFrame();

            engine::Camera* camera = MainCamera();
            if (camera) GetTransform().SetRotation(Quaternion::Euler(0, camera->GetTransform().EulerAngles().y, 0));
            co_await engine::EndOfFrame();

            engine::Log().info("force");
            camera = MainCamera();
            body = HeroBody();
            if (camera && body) {
                const engine::Transform& view = camera->GetTransform();
                const Vector3 impulse = view.Forward() * 1000.0f + view.Up() * 1000.0f;
                body->AddForce(impulse, engine::ForceMode::Impulse);
                details["impulse"] = ToJson(impulse);
                details["impulseTime"] = GetWorld().Time().time;
                details["velocity"] = ToJson(body->velocity());
                details["from"] = ToJson(GetTransform().Position());
            }
            co_await engine::EndOfFrame();

            RestAnchor();
            co_await engine::WaitUntil([this] {
                const engine::Animator* animator = m_Animator.Get();
                const std::size_t layer = AllActions.size() > kSwingRecord ? static_cast<std::size_t>(AllActions[kSwingRecord].layer) : 0;
                return !animator || animator->GetCurrentAnimatorStateInfo(static_cast<int>(layer)).IsName("None");
            });
            Invoke("ActivatePlayerOnSwing", 1.2f);
            details["noneTime"] = GetWorld().Time().time;
            ToggleDisableOnSwingButtons(true);
            complete = true;
            WebLog& log = WebLog::Of(GetWorld());
            WebActionRecord& r = Record("swing", began);
            r.Result = "released";
            r.Details = details;
            const std::size_t index = log.Finished.size() - 1;
            m_Swinging = false;
            // For the report: where the flight ends (first ground under his feet, or 5 s on).
            auto* physics = engine::PhysicsSystem::Of(GetWorld());
            const double until = GetWorld().Time().time + 5.0;
            bool landed = false;
            while (physics && !landed && GetWorld().Time().time < until) {
                engine::Rigidbody* own = HeroBody();
                const bool falling = own && own->velocity().y <= 0.0f;
                landed = falling && physics->Raycast(GetTransform().Position() + Vector3::Up() * 0.1f, Vector3::Down(), 0.15f,
                                                     engine::kAllLayers & ~(1u << GetObject()->Layer()),
                                                     engine::QueryTriggerInteraction::Ignore);
                if (!landed) co_await engine::NextFrame();
            }
            if (landed && index < log.Finished.size()) {
                log.Finished[index].Details["landing"] = ToJson(GetTransform().Position());
                log.Finished[index].Details["landingTime"] = GetWorld().Time().time;
            }
            co_return;
        }
        co_await engine::EndOfFrame();
    }
}

}  // namespace game
