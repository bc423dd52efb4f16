/*
 * Connects the hero's components to the engine: they are registered by type, and two report
 * sections are offered as callbacks. The sections only read the world when the report calls them,
 * one for the web powers and the shared WebLog, the other for the main camera. Both cope with a
 * scene that has no hero or no camera by leaving out what they cannot read.
 */
#include "game/hero/hero_setup.h"

#include "engine/core/report.h"
#include "engine/physics/physics_components.h"
#include "engine/render/camera.h"
#include "game/hero/actions.h"
#include "game/hero/mobile_camera.h"
#include "game/hero/movement_camera.h"
#include "game/hero/web_ball.h"
#include "game/hero/web_log.h"

namespace game {

namespace {

engine::Json WebSection(engine::World& world) {
    engine::Json out = engine::Json::object();
    engine::Object* hero = world.FindWithTag("Player");
    Actions* actions = hero ? hero->GetComponent<Actions>() : nullptr;
    // Without a hero these keys are absent, not false, so a reader can tell the two apart. The log
    // below is still reported, as it belongs to the world.
    if (actions) {
        out["running"] = actions->RunningAction();
        auto* body = hero->GetComponent<engine::Rigidbody>();
        out["heroKinematic"] = body && body->IsKinematicNow();
        out["kitOn"] = actions->HeroSetEnabled();
        out["lineShown"] = actions->LineShown();
    }
    WebLog& log = WebLog::Of(world);
    out["live"] = {{"webs", WebLog::Live(log.Webs)}, {"wraps", WebLog::Live(log.Wraps)}, {"balls", WebLog::Live(log.Balls)}};
    engine::Json finished = engine::Json::array();
    for (const WebActionRecord& r : log.Finished) {
        // Starts from the run's own details, so the fixed keys set next win over a detail of the
        // same name.
        engine::Json j = r.Details;
        j["kind"] = r.Kind;
        j["result"] = r.Result;
        j["target"] = r.Target;
        j["started"] = r.Started;
        j["ended"] = r.Ended;
        finished.push_back(std::move(j));
    }
    out["actions"] = std::move(finished);
    engine::Json targets = engine::Json::array();
    for (const auto& t : log.Targets) {
        engine::Object* o = t.Get();
        // A target already queued for destruction counts as gone, though its name and position are
        // still given while it can be reached.
        engine::Json j{{"exists", o != nullptr && !o->IsDestroyQueued()}};
        if (o) {
            j["name"] = o->Name();
            j["position"] = ToJson(o->GetTransform().Position());
            auto* body = o->GetComponent<engine::Rigidbody>();
            j["kinematic"] = body && body->IsKinematicNow();
        }
        targets.push_back(std::move(j));
    }
    out["targets"] = std::move(targets);
    return out;
}

engine::Json CameraSection(engine::World& world) {
    engine::Camera* main = engine::Camera::Main(world);
    if (!main) return engine::Json();
    engine::Json out{{"main", main->GetObject()->Name()},
                     {"path", main->GetObject()->Path()},
                     {"position", ToJson(main->GetTransform().Position())}};
    // The follow figures appear only when the main camera carries a MobileCamera.
    if (auto* follow = main->GetComponent<MobileCamera>()) {
        out["largestStep"] = follow->LargestStep();
        out["framesWithoutHero"] = follow->FramesWithoutHero();
        out["framesFollowed"] = follow->FramesFollowed();
    }
    return out;
}

}  // namespace

// The report system must already be in the world when this is called. Otherwise the components are
// registered but the sections are not added.
void InstallHero(engine::World& world) {
    auto& registry = engine::ComponentRegistry::Instance();
    registry.Register<Actions>();
    registry.Register<WebBall>();
    registry.Register<MobileCamera>();
    registry.Register<MovementCamera>();
    if (auto* report = world.GetSystem<engine::ReportSystem>()) {
        report->Add("web", WebSection);
        report->Add("camera", CameraSection);
    }
}

}  // namespace game
