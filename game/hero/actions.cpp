/*
 * Turns button presses into the hero's web actions and holds what those actions share. MyUpdate,
 * started by Awake, goes through the action table once a frame; a pressed button plays its
 * record's animation state and restarts the sequence that MakeSequence finds by name. Helpers here
 * switch the control set and the buttons, put the body back under physics and draw the rope. Both
 * rope updaters run until FinishUpdateRope is raised, so that one flag ends either. Finished
 * actions go to the world's WebLog through Record, and ActivatePlayerOnSwing adds to the latest
 * swing the time the motor came back.
 */
#include "game/hero/actions.h"

#include <algorithm>

#include "engine/input/input_module.h"
#include "engine/log/log.h"
#include "engine/physics/physics_components.h"
#include "engine/physics/physics_system.h"
#include "engine/render/camera.h"
#include "engine/render/line_renderer.h"
#include "game/combat/player_fighting_mech.h"
#include "game/hero/web_log.h"
#include "kit/character/character_health.h"
#include "kit/character/character_motor.h"
#include "kit/character/character_sounds.h"
#include "kit/character/third_person_controller.h"

namespace game {

using engine::Vector3;

void Actions::Describe(engine::FieldVisitor& v) {
    v.Field("AllActions", AllActions);
    v.Field("WebLine", WebLine);
    v.Field("ShootPoint", ShootPoint);
    v.Field("Mover", Mover);
    v.Field("ShootLayer", ShootLayer);
    v.Field("DisableOnGrabButtons", DisableOnGrabButtons);
    v.Field("ActiveOnCrawlButtons", ActiveOnCrawlButtons);
    v.Field("MyMotor", MyMotor);
    v.Field("MyThirdpersonCoverController", MyThirdpersonCoverController);
    v.Field("MySounds", MySounds);
    v.Field("MyHealth", MyHealth);
    v.Field("MyFightingMech", MyFightingMech);
    v.Field("DummyWeblinePoint", DummyWeblinePoint);
    v.Field("SwingRopeRefPoint", SwingRopeRefPoint);
    v.Field("DisableOnSwingButtons", DisableOnSwingButtons);
    v.Field("Web", Web);
    v.Field("WebShootPoint", WebShootPoint);
    v.Field("WebThrowShootLayer", WebThrowShootLayer);
    v.Field("StickLayer", StickLayer);
    v.Field("WebOnEnemy", WebOnEnemy);
    v.Field("WebBallTemplate", WebBallTemplate);
    v.Field("SplatLifetime", SplatLifetime);
    v.Field("WrapLifetime", WrapLifetime);
    v.Field("GroundLayer", GroundLayer);
    v.Field("WebShotClip", WebShotClip);
    v.Field("WebHitClip", WebHitClip);
    v.Field("WhooshClip", WhooshClip);
}

void Actions::DescribeMethods(engine::MethodTable& t) {
    t.Add("ActivatePlayerOnSwing", &Actions::ActivatePlayerOnSwing);
    t.Add("DeActivatePlayerOnSwing", &Actions::DeActivatePlayerOnSwing);
    t.Add("ToggleDisableOnGrabButtons", &Actions::ToggleDisableOnGrabButtons);
    t.Add("ToggleActiveOnCrawlButtons", &Actions::ToggleActiveOnCrawlButtons);
    t.Add("ToggleDisableOnSwingButtons", &Actions::ToggleDisableOnSwingButtons);
}

void Actions::OnValidate() {
    if (AllActions.size() < 3)
        throw engine::FieldError("AllActions: needs at least three records (grab, web throw, swing), has " +
                                 std::to_string(AllActions.size()));
    std::vector<std::string> known;
    // Without an input module the list stays empty and button names go unchecked, so a world built
    // without input can still validate.
    if (auto* input = GetWorld().GetSystem<engine::InputModule>()) known = input->Input().ButtonNames();
    for (std::size_t i = 0; i < AllActions.size(); ++i) {
        const Action& a = AllActions[i];
        const std::string where = "AllActions[" + std::to_string(i) + "].";
        if (!a.ButtonName.empty() && !known.empty() &&
            std::find(known.begin(), known.end(), a.ButtonName) == known.end())
            throw engine::FieldError(where + "ButtonName: no input button \"" + a.ButtonName + "\"");
        if (!a.SequenceName.empty() && !MakeSequence(a.SequenceName))
            throw engine::FieldError(where + "SequenceName: no sequence \"" + a.SequenceName + "\"");
    }
}

void Actions::Awake() {
    m_Animator = GetComponent<engine::Animator>();
    StartSequence(MyUpdate());
}

// An unknown name gives an empty Sequence, which tests false; OnValidate and MyUpdate both rely on
// that. A new sequence needs its branch here before a record can name it.
engine::Sequence Actions::MakeSequence(const std::string& name) {
    if (name == "Grab") return Grab();
    if (name == "WebThrow") return WebThrow();
    if (name == "Swing") return Swing();
    if (name == "Crawling") return Crawling();
    if (name == "ShootWebBall") return ShootWebBall();
    return {};
}

engine::Sequence Actions::MyUpdate() {
    while (true) {
        auto* input = GetWorld().GetSystem<engine::InputModule>();
        // A frozen game (pause, panels, the mission statement) takes no web presses.
        if (input && GetWorld().TimeScale() > 0) {
            // The loop does not stop at the first match: two records with the same button both
            // act, in table order. A record without a button is passed over, and one without a
            // sequence only plays its animation.
            for (const Action& a : AllActions) {
                if (a.ButtonName.empty() || !input->GetButtonDown(a.ButtonName)) continue;
                if (!a.AnimationName.empty()) {
                    if (engine::Animator* animator = m_Animator.Get()) animator->Play(a.AnimationName, a.layer, a.NormalizeTime);
                }
                if (!a.SequenceName.empty()) {
                    // Stopping first makes a second press start the action over instead of running
                    // two copies side by side.
                    StopSequence(a.SequenceName);
                    if (engine::Sequence s = MakeSequence(a.SequenceName)) StartSequence(a.SequenceName, std::move(s));
                }
            }
        }
        // The rope's far-end marker rides on a pulled body; it must not go when that body does.
        if (engine::Object* dummy = DummyWeblinePoint.Get()) {
            // Destroying an object takes its children along, so the whole chain above the marker
            // is checked, not just its parent. This also runs while the game is frozen.
            for (engine::Transform* p = dummy->GetTransform().Parent(); p; p = p->Parent())
                if (p->GetObject()->IsDestroyQueued()) {
                    dummy->GetTransform().SetParent(nullptr, true);
                    break;
                }
        }
        co_await engine::EndOfFrame();
    }
}

namespace {
void SetAll(const std::vector<engine::Handle<engine::Object>>& objects, bool active) {
    for (const auto& h : objects)
        if (engine::Object* o = h.Get()) o->SetActive(active);
}
}  // namespace

// The argument is the state the buttons get, whatever the list is called: true shows the grab
// buttons again.
void Actions::ToggleDisableOnGrabButtons(bool active) { SetAll(DisableOnGrabButtons, active); }
void Actions::ToggleActiveOnCrawlButtons(bool active) { SetAll(ActiveOnCrawlButtons, active); }
void Actions::ToggleDisableOnSwingButtons(bool active) { SetAll(DisableOnSwingButtons, active); }

void Actions::DeActivatePlayerOnSwing() {
    if (engine::Rigidbody* body = GetComponent<engine::Rigidbody>()) body->SetKinematic(true);
    if (kit::CharacterMotor* motor = GetComponent<kit::CharacterMotor>()) motor->SetEnabled(false);
}

void Actions::ActivatePlayerOnSwing() {
    // MakeDynamic also clears the velocities, so a body that is already dynamic is left alone and
    // keeps its speed.
    if (engine::Rigidbody* body = GetComponent<engine::Rigidbody>(); body && body->IsKinematicNow()) MakeDynamic(body);
    if (kit::CharacterMotor* motor = GetComponent<kit::CharacterMotor>()) motor->SetEnabled(true);
    WebLog& log = WebLog::Of(GetWorld());
    // Searched from the newest record back, so only the latest finished swing gets the time, and a
    // second call leaves the first time in place.
    for (auto it = log.Finished.rbegin(); it != log.Finished.rend(); ++it)
        if (it->Kind == "swing") {
            if (!it->Details.contains("motorBackTime")) it->Details["motorBackTime"] = GetWorld().Time().time;
            break;
        }
}

// A missing start only skips the drawing; this version goes on until the flag is raised elsewhere.
// The handle and the point are taken by value because the sequence outlives the call that made it,
// and the handle is looked up again each frame as its object may go between frames.
engine::Sequence Actions::UpdateRope(engine::Handle<engine::Transform> PointZero, Vector3 PointOne) {
    while (!FinishUpdateRope) {
        engine::Log().debug("Update: ");
        if (engine::Transform* zero = PointZero.Get()) SetLine(zero->Position(), PointOne);
        co_await engine::EndOfFrame();
    }
}

engine::Sequence Actions::UpdateRope(engine::Handle<engine::Transform> PointZero, engine::Handle<engine::Transform> PointOne) {
    while (!FinishUpdateRope) {
        engine::Transform* zero = PointZero.Get();
        engine::Transform* one = PointOne.Get();
        if (!zero || !one) {
            FinishUpdateRope = true;
            co_return;
        }
        SetLine(zero->Position(), one->Position());
        co_await engine::EndOfFrame();
    }
}

void Actions::SetHeroSet(bool enabled) {
    if (auto* c = MyMotor.Get()) c->SetEnabled(enabled);
    if (auto* c = MyThirdpersonCoverController.Get()) c->SetEnabled(enabled);
    if (auto* c = MySounds.Get()) c->SetEnabled(enabled);
    if (auto* c = MyHealth.Get()) c->SetEnabled(enabled);
    if (auto* c = MyFightingMech.Get()) c->SetEnabled(enabled);
}

// A component that is not assigned counts as on; otherwise a hero without, say, sounds would
// always read as switched off.
bool Actions::HeroSetEnabled() const {
    auto on = [](const engine::Component* c) { return !c || c->Enabled(); };
    return on(MyMotor.Get()) && on(MyThirdpersonCoverController.Get()) && on(MySounds.Get()) && on(MyHealth.Get()) &&
           on(MyFightingMech.Get());
}

// The first match wins, so a crawl is reported ahead of a grab that is still marked as running.
std::string Actions::RunningAction() const {
    if (m_CrawlRun.Running()) return "crawl";
    if (m_Grab.Running) return "grab";
    if (m_Swinging) return "swing";
    if (m_Throwing) return "throw";
    return "";
}

// False has several meanings: no animator, no such record, another state on the layer, or not far
// enough yet. With a limit of 0.5, a time of 0.5 is still false and 0.51 is true.
bool Actions::StatePast(std::size_t record, float normalizedTime) const {
    const engine::Animator* animator = m_Animator.Get();
    if (!animator || record >= AllActions.size()) return false;
    const Action& a = AllActions[record];
    const engine::AnimatorStateInfo info = animator->GetCurrentAnimatorStateInfo(a.layer);
    return info.Valid() && info.IsName(a.AnimationName) && info.NormalizedTime > normalizedTime;
}

engine::Rigidbody* Actions::HeroBody() const { return GetComponent<engine::Rigidbody>(); }

void Actions::MakeDynamic(engine::Rigidbody* body) {
    if (!body) return;
    body->SetKinematic(false);
    body->SetVelocity(Vector3::Zero());
    body->SetAngularVelocity(Vector3::Zero());
}

engine::Camera* Actions::MainCamera() {
    engine::Camera* camera = engine::Camera::Main(GetWorld());
    if (!camera && !m_WarnedNoCamera) {
        m_WarnedNoCamera = true;
        engine::Log().warn("Actions: no main camera; web actions aim at nothing");
    }
    return camera;
}

std::uint32_t Actions::Mask(const std::vector<std::string>& layers) const {
    // Each known name sets one bit: layers 0 and 8 give 1 + 256 = 257. A negative index is left
    // out, as it cannot be shifted by, and an empty list gives 0.
    std::uint32_t mask = 0;
    for (const std::string& name : layers)
        if (int layer = engine::Physics::NameToLayer(GetWorld(), name); layer >= 0) mask |= 1u << layer;
    return mask;
}

bool Actions::LineShown() const {
    const engine::Object* line = WebLine.Get();
    return line && line->ActiveInHierarchy();
}

void Actions::ShowLine(bool shown) {
    if (engine::Object* line = WebLine.Get()) line->SetActive(shown);
}

void Actions::SetLine(const Vector3& a, const Vector3& b) {
    engine::Object* line = WebLine.Get();
    auto* renderer = line ? line->GetComponent<engine::LineRenderer>() : nullptr;
    if (!renderer) return;
    renderer->SetPosition(0, a);
    renderer->SetPosition(1, b);
}

void Actions::Play(const engine::AudioClipRef& clip, const Vector3& at) {
    if (clip) engine::AudioSource::PlayClipAtPoint(GetWorld(), clip, at);
}

// Ended is stamped at the call, so call this when the action is over, with a start time from the
// same clock. The caller fills in Result and Details through the returned reference.
WebActionRecord& Actions::Record(const char* kind, double started) {
    WebLog& log = WebLog::Of(GetWorld());
    WebActionRecord& r = log.Finished.emplace_back();
    r.Kind = kind;
    r.Started = started;
    r.Ended = GetWorld().Time().time;
    return r;
}

}  // namespace game
