// Wall crawling: the grab has put the hero on a surface (up along its normal, kinematic, kit off);
// the joystick turns and moves him over it by hand, rays check that the surface is still under
// him, an edge carries him onto the surface beyond (a wall onto its roof), and Drop, a lost
// surface or the ground end it. Every exit hands him back whole.

#include <cmath>

#include "engine/input/input_module.h"
#include "engine/physics/physics_components.h"
#include "engine/physics/physics_system.h"
#include "game/hero/actions.h"
#include "game/hero/web_log.h"
#include "kit/character/character_motor.h"

namespace game {

using engine::Quaternion;
using engine::Vector3;

Quaternion SurfaceRotation(const engine::Transform& hero, const Vector3& normal);

namespace {
constexpr int kCrawlLayer = 6;
constexpr int kActionLayer = 1;
constexpr float kTurnRate = 64.0f;   // [deg/s] at full deflection
constexpr float kCrawlSpeed = 1.5f;  // [m/s] at full deflection
}  // namespace

void Actions::EndCrawl(const Vector3& surfaceNormal, bool standing) {
    engine::Transform& hero = GetTransform();
    engine::Rigidbody* body = HeroBody();
    if (body && body->IsKinematicNow()) MakeDynamic(body);
    const Vector3 e = hero.EulerAngles();
    hero.SetRotation(Quaternion::Euler(0, std::isfinite(e.y) ? e.y : 0.0f, 0));
    if (engine::Animator* animator = m_Animator.Get()) {
        animator->Play("None", kCrawlLayer);
        animator->Play("None", kActionLayer);
    }
    if (!standing) {
        // Upright with his feet on a wall, half his body would be inside it.
        Vector3 out{surfaceNormal.x, 0, surfaceNormal.z};
        // A wall normal (1, 0, 0) moves him one capsule radius along x, or 0.35 m without a motor.
        // A floor normal (0, 1, 0) has no flat part, so he stays put and no zero vector is
        // normalized.
        if (out.Magnitude() > 0.1f) {
            float radius = 0.35f;
            if (auto* motor = MyMotor.Get()) radius = motor->CapsuleRadius();
            hero.SetPosition(hero.Position() + out.Normalized() * radius);
        }
    }
    if (body) body->SetVelocity(Vector3::Zero());
    if (!HeroSetEnabled()) SetHeroSet(true);
    ToggleDisableOnGrabButtons(true);
    ToggleActiveOnCrawlButtons(false);
}

engine::Sequence Actions::Crawling() {
    const double began = GetWorld().Time().time;
    engine::Transform& hero = GetTransform();
    bool Complete = false;
    std::string result;
    // Relies on the hero already standing along the surface normal, so that an exit before the
    // first feet ray still has a normal for EndCrawl.
    Vector3 surface = hero.Up();
    const Vector3 start = hero.Position();
    const Vector3 startUp = hero.Up(), startForward = hero.Forward();
    ToggleActiveOnCrawlButtons(true);

    while (!Complete) {
        auto* input = GetWorld().GetSystem<engine::InputModule>();
        auto* physics = engine::PhysicsSystem::Of(GetWorld());
        const float dt = GetWorld().DeltaTime();
        const float h = input ? input->GetAxis("Horizontal") : 0.0f;
        const float v = input ? input->GetAxis("Vertical") : 0.0f;

        // Turning about his own up axis keeps him flat on the surface; the step below then uses
        // the new heading. Full deflection for half a second turns 32 degrees and moves 0.75 m.
        hero.SetRotation(Quaternion::AngleAxis(h * kTurnRate * dt, hero.Up()) * hero.Rotation());
        hero.SetPosition(hero.Position() + hero.Forward() * v * kCrawlSpeed * dt);
        if (engine::Animator* animator = m_Animator.Get()) {
            animator->SetFloat("Forward", v);
            animator->SetFloat("Turn", h);
        }

        // Nothing collides while crawling: a crawl down a wall would sink into the street.
        if (physics && hero.Up().y < 0.7f) {
            // The ray starts 1 m above his position and is 1 m long, so it hits only once the
            // street is level with him or higher: from 0.1 m above it misses, from 0.02 m below it
            // hits after 0.98 m and he is set on the street. An up of 0.7 or more skips the test,
            // or a crawl on flat ground would end at once.
            engine::RayHit ground;
            if (physics->Raycast(hero.Position() + Vector3::Up(), Vector3::Down(), ground, 1.0f, Mask(GroundLayer),
                                 engine::QueryTriggerInteraction::Ignore)) {
                hero.SetPosition(ground.point);
                result = "ground";
                break;
            }
        }

        bool dropped = false;
        if (input && GetWorld().TimeScale() > 0 && input->GetButtonDown("Drop")) {
            // Kit and physics come back before the wait, so he is let go at once; the body is
            // looked up again afterwards because it may have gone meanwhile.
            SetHeroSet(true);
            MakeDynamic(HeroBody());
            co_await engine::WaitUnscaledSeconds(0.1f);
            if (engine::Rigidbody* body = HeroBody()) body->SetVelocity(Vector3::Zero());
            if (engine::Animator* animator = m_Animator.Get()) animator->Play("None", kCrawlLayer);
            Complete = true;
            dropped = true;
            result = "drop";
        }

        // A drop comes through here as well: the rays then start from where he is after the wait,
        // and an edge found there replaces "drop" as the result.
        const std::uint32_t mask = Mask(ShootLayer);
        engine::RayHit feet;
        // Starts 0.1 m above his feet and reaches 0.3 m, so a surface up to 0.2 m below them still
        // counts.
        const bool onSurface = physics && physics->Raycast(hero.Position() + hero.Up() * 0.1f, -hero.Up(), feet, 0.3f, mask,
                                                           engine::QueryTriggerInteraction::Ignore);
        if (onSurface) {
            surface = feet.normal;
        } else {
            engine::RayHit edge;
            // Say he climbs past the top of a wall facing +x, with the roof at y = 10 and his feet
            // at (0, 10.1, 0): the ray starts at (-0.7, 10.1, 0), points down and hits the roof at
            // (-0.7, 10, 0). He is then put 1.5 m above that point, at (-0.7, 11.5, 0).
            const bool overEdge = physics && physics->Raycast(hero.Position() - hero.Up() * 0.7f, -hero.Forward(), edge, 0.3f,
                                                              mask, engine::QueryTriggerInteraction::Ignore);
            if (overEdge) {
                const Vector3 forward = hero.Forward();
                hero.SetPosition(edge.point + forward * 1.5f);
                hero.SetRotation(SurfaceRotation(hero, edge.normal));
                surface = edge.normal;
                co_await engine::EndOfFrame();
                MakeDynamic(HeroBody());
                SetHeroSet(true);
                co_await engine::EndOfFrame();
                if (engine::Rigidbody* body = HeroBody()) body->SetVelocity(Vector3::Zero());
                if (engine::Animator* animator = m_Animator.Get()) animator->Play("None", kCrawlLayer);
                ToggleDisableOnGrabButtons(true);
                ToggleActiveOnCrawlButtons(false);
                result = "edge";
            } else {
                ToggleDisableOnGrabButtons(true);
                ToggleActiveOnCrawlButtons(false);
                if (!dropped) result = "lost";
            }
            Complete = true;
        }

        co_await engine::EndOfFrame();
    }

    // After an edge he is already over the new surface, so the push away from a wall is left out.
    EndCrawl(surface, result == "edge");
    WebActionRecord& r = Record("crawl", began);
    r.Result = result;
    r.Details["start"] = ToJson(start);
    r.Details["startUp"] = ToJson(startUp);
    r.Details["startForward"] = ToJson(startForward);
    r.Details["end"] = ToJson(hero.Position());
}

}  // namespace game
