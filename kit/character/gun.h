#pragma once
// A gun held by a character: fire rate, clip and reload, spread, range and the aiming ray.
// Shots are reported to the game (muzzle flash, sound) either as a named message or through
// a hook; hits likewise, so the game decides what a bullet does to what it struck.
//
// Shot reporting: each shot goes out with its delay inside the frame [s] (0 for the frame's first
// shot, 1 / FireRate more for each further one), as the message "OnFire" (float) to the gun's
// object when ReportByMessage, else through Hooks::ShotFired.
// Hit reporting (hitscan shots; projectiles do the same on contact), on the object of the struck
// collider: ReportByMessage sends "OnHit" with the HitRecord; otherwise the kit health there takes
// the HitRecord, or else Hooks::BulletHitFighter, or else Hooks::BulletHitPart with the damage.

#include <cstdint>
#include <vector>

#include "engine/core/object.h"
#include "engine/math/vector.h"
#include "engine/physics/collision.h"
#include "kit/character/character_health.h"

namespace kit {

/// A drawn bullet path, kept for TracerTime seconds after the shot.
struct TracerLine {
    engine::Vector3 From, To;
    /// [s]
    float TimeLeft = 0;
};

class Gun : public engine::Component {
    TETHER_COMPONENT(Gun)
public:
    /// Shots per second while the trigger is held [1/s] (> 0).
    float FireRate = 8;
    /// Rounds one clip holds (> 0).
    int ClipSize = 30;
    /// Rounds left in the clip; -1 (the default) fills the clip when the gun wakes.
    int Rounds = -1;
    /// Damage one bullet deals [health points].
    float Damage = 10;
    /// Half-angle of the cone shots scatter in around the aim [deg].
    float Spread = 1.5f;
    /// Farthest a bullet reaches [m].
    float Range = 100;
    /// Time a reload takes [s].
    float ReloadTime = 1.5f;
    /// Muzzle: where shots leave and which way the gun points (the gun's own transform when empty).
    engine::Handle<engine::Transform> Aim;
    /// Shots and hits reported as named messages ("OnFire", "OnHit") instead of hooks.
    bool ReportByMessage = false;
    /// Template cloned per shot (it carries a Projectile); empty for instant (ray) hits.
    engine::Handle<engine::Object> Projectile;
    /// Keeps a short line along each instant shot for drawing (Tracers()).
    bool Tracer = true;
    /// How long a tracer line stays [s].
    float TracerTime = 0.05f;
    /// Layers bullets and the aiming ray can hit (bit i = layer i).
    std::uint32_t HitMask = 0xffffffffu;

    void Describe(engine::FieldVisitor& v) override;
    static void DescribeMethods(engine::MethodTable& t);
    void OnValidate() override;
    void Awake() override;
    void Update() override;
    void OnDisable() override;

    /// Fires the shots due by the fire rate while the trigger is held over this frame's dt [s],
    /// towards target [world m]; the shooter's colliders are not hit. Call once a frame from
    /// Update while the trigger is held. Returns the shots fired (0 while reloading or empty).
    int Fire(const engine::Vector3& target, engine::Object* shooter, float dt);
    /// Begins a reload; false when already reloading or the clip is full.
    bool StartReload();
    /// Ends the reload at once: the clip is full again.
    void FinishReload();
    /// Drops a reload in progress without refilling (the gun was put away).
    void CancelReload();
    bool IsReloading() const { return m_Reloading; }
    /// Reload time still to run [s]; 0 when not reloading.
    float ReloadLeft() const { return m_Reloading ? m_ReloadLeft : 0.0f; }
    /// Not reloading and at least one round in the clip.
    bool IsReady() const;
    /// Rounds left in the clip.
    int RoundsLeft() const { return Rounds < 0 ? ClipSize : Rounds; }
    /// Casts the aiming ray from the muzzle towards target over Range, skipping the colliders of
    /// the character holding the gun; true on a hit.
    bool AimRay(const engine::Vector3& target, engine::RayHit& hit) const;
    /// Muzzle position and direction [world].
    engine::Vector3 MuzzlePosition() const;
    engine::Vector3 MuzzleForward() const;
    /// Tracer lines still showing.
    const std::vector<TracerLine>& Tracers() const { return m_Tracers; }
    /// Shots fired since the gun woke.
    int ShotsFired() const { return m_ShotsFired; }

    /// Reports a bullet hit on struck as guns do (see the top of this file).
    static void ReportHit(engine::Object& struck, const HitRecord& hit, bool byMessage);

private:
    void FireOne(const engine::Vector3& target, engine::Object* shooter, float delay);
    void ReportShot(float delay);
    engine::Vector3 Scatter(const engine::Vector3& direction);
    /// The object whose hierarchy a shot must not hit.
    engine::Object* Holder(engine::Object* shooter) const;
    bool Cast(const engine::Vector3& origin, const engine::Vector3& direction, engine::Object* ignore,
              engine::RayHit& hit) const;

    bool m_Reloading = false;
    float m_ReloadLeft = 0;
    // World time at which the next shot may leave [s]; a trigger pull never banks shots.
    double m_NextShot = -1e30;
    std::vector<TracerLine> m_Tracers;
    int m_ShotsFired = 0;
};

}  // namespace kit
