/*
 * Turns a held trigger into single shots and carries each one through to what it strikes. Fire
 * works out how many shots fall inside the frame and calls FireOne for each, which spends a round,
 * scatters the aim, reports the shot, and then either launches a projectile clone or casts a ray
 * and reports the hit. Rounds and the reload state gate firing, while Update runs the reload clock
 * and ages the tracer lines. Fire measures from the world clock, so it must be called after the
 * clock has moved on to the current frame.
 */
#include "kit/character/gun.h"

#include <algorithm>
#include <cmath>

#include "engine/physics/collider.h"
#include "engine/physics/physics_system.h"
#include "kit/character/kit_hooks.h"
#include "kit/character/projectile.h"

namespace kit {
namespace {

// A shot that leaves this close to the frame's end belongs to the next frame; keeps the rate
// exact when the shot interval is a whole number of frames.
constexpr double kFrameEdge = 1e-6;

// The object itself counts as part of its own hierarchy. A null root matches nothing.
bool InHierarchyOf(const engine::Object* object, const engine::Object* root) {
    for (const engine::Object* o = object; o; o = o->Parent())
        if (o == root) return true;
    return false;
}

}  // namespace

void Gun::Describe(engine::FieldVisitor& v) {
    v.Field("FireRate", FireRate);
    v.Field("ClipSize", ClipSize);
    v.Field("Rounds", Rounds);
    v.Field("Damage", Damage);
    v.Field("Spread", Spread);
    v.Field("Range", Range);
    v.Field("ReloadTime", ReloadTime);
    v.Field("Aim", Aim);
    v.Field("ReportByMessage", ReportByMessage);
    v.Field("Projectile", Projectile);
    v.Field("Tracer", Tracer);
    v.Field("TracerTime", TracerTime);
    v.Field("HitMask", HitMask);
}

void Gun::DescribeMethods(engine::MethodTable& t) {
    t.Add("StartReload", &Gun::StartReload);
    t.Add("FinishReload", &Gun::FinishReload);
    t.Add("CancelReload", &Gun::CancelReload);
}

// Fire divides by FireRate, and a clip of no rounds could never be refilled, so neither may be
// zero or less.
void Gun::OnValidate() {
    if (FireRate <= 0) throw engine::FieldError("FireRate must be above 0");
    if (ClipSize <= 0) throw engine::FieldError("ClipSize must be above 0");
}

void Gun::Awake() {
    // A count above the clip size is treated like -1: 40 rounds with a clip of 30 wake as 30.
    if (Rounds < 0 || Rounds > ClipSize) Rounds = ClipSize;
}

void Gun::Update() {
    const float dt = GetWorld().DeltaTime();
    if (m_Reloading) {
        m_ReloadLeft -= dt;
        if (m_ReloadLeft <= 0) FinishReload();
    }
    if (!m_Tracers.empty()) {
        for (TracerLine& line : m_Tracers) line.TimeLeft -= dt;
        std::erase_if(m_Tracers, [](const TracerLine& line) { return line.TimeLeft <= 0; });
    }
}

void Gun::OnDisable() {
    // A gun put away mid-reload starts over when taken up again.
    CancelReload();
    m_Tracers.clear();
}

// Shots sit on a time line of their own, so the rate holds at any frame length. At 45 shots/s and
// 1/30 s frames the shots fall at 0, 0.022, 0.044 and 0.067 s. The first frame takes two and the
// second takes one, because the shot at 0.067 s lies on its end and goes to the third.
int Gun::Fire(const engine::Vector3& target, engine::Object* shooter, float dt) {
    // A negative count means a full clip, as in RoundsLeft, and must become a real number before
    // rounds are taken off.
    if (Rounds < 0) Rounds = ClipSize;
    if (m_Reloading || Rounds <= 0 || FireRate <= 0 || dt <= 0) return 0;
    const double interval = 1.0 / FireRate;
    const double frameEnd = GetWorld().Time().time;
    const double frameStart = frameEnd - dt;
    // A fresh pull (or a pull after a pause) fires at once; a held trigger carries the remainder
    // of the last interval over from the previous frame.
    m_NextShot = std::max(m_NextShot, frameStart);
    int count = 0;
    while (m_NextShot < frameEnd - kFrameEdge && Rounds > 0) {
        // The delay counts from this frame's first shot, not from the start of the frame.
        FireOne(target, shooter, static_cast<float>(count * interval));
        m_NextShot += interval;
        ++count;
    }
    return count;
}

bool Gun::StartReload() {
    // RoundsLeft is used instead of Rounds so that -1 counts as full.
    if (m_Reloading || RoundsLeft() >= ClipSize) return false;
    m_Reloading = true;
    m_ReloadLeft = ReloadTime;
    // Without a reload time the clip is full before this returns, and the call still reports true.
    if (m_ReloadLeft <= 0) FinishReload();
    return true;
}

// Also works with no reload running: it then just fills the clip to the current ClipSize.
void Gun::FinishReload() {
    m_Reloading = false;
    m_ReloadLeft = 0;
    Rounds = ClipSize;
}

void Gun::CancelReload() {
    m_Reloading = false;
    m_ReloadLeft = 0;
}

bool Gun::IsReady() const { return !m_Reloading && RoundsLeft() > 0; }

engine::Vector3 Gun::MuzzlePosition() const {
    engine::Transform* aim = Aim.Get();
    return aim ? aim->Position() : GetTransform().Position();
}

engine::Vector3 Gun::MuzzleForward() const {
    engine::Transform* aim = Aim.Get();
    return aim ? aim->Forward() : GetTransform().Forward();
}

bool Gun::AimRay(const engine::Vector3& target, engine::RayHit& hit) const {
    const engine::Vector3 origin = MuzzlePosition();
    engine::Vector3 direction = (target - origin).Normalized();
    // A target right on the muzzle gives no direction, so the gun's own heading is used.
    if (direction == engine::Vector3::Zero()) direction = MuzzleForward();
    return Cast(origin, direction, Holder(nullptr), hit);
}

// Without a shooter the topmost parent stands in, so the whole character carrying the gun is
// skipped. A gun with no parent gives itself.
engine::Object* Gun::Holder(engine::Object* shooter) const {
    if (shooter) return shooter;
    engine::Object* root = GetObject();
    while (root->Parent()) root = root->Parent();
    return root;
}

bool Gun::Cast(const engine::Vector3& origin, const engine::Vector3& direction, engine::Object* ignore,
               engine::RayHit& hit) const {
    // Bullets pass through trigger volumes and the holder's own body.
    for (const engine::RayHit& h : engine::Physics::RaycastAll(GetWorld(), origin, direction, Range, HitMask,
                                                               engine::QueryTriggerInteraction::Ignore)) {
        // Taking the first hit that remains relies on RaycastAll listing nearer hits before
        // farther ones. When nothing remains, hit is left untouched.
        if (!h.collider || InHierarchyOf(h.collider->GetObject(), ignore)) continue;
        hit = h;
        return true;
    }
    return false;
}

engine::Vector3 Gun::Scatter(const engine::Vector3& direction) {
    if (Spread <= 0) return direction;
    engine::Vector3 right = engine::Vector3::Cross(engine::Vector3::Up(), direction);
    // Aiming straight up or down makes the cross product with Up vanish; any sideways axis will do
    // then.
    if (right.SqrMagnitude() < 1e-6f) right = engine::Vector3::Right();
    right.Normalize();
    const engine::Vector3 up = engine::Vector3::Cross(direction, right);
    // Uniform over the disc the cone cuts at unit distance.
    const engine::Vector2 offset = GetWorld().Random().InsideUnitCircle();
    // The disc at unit distance has radius tan(Spread), about 0.087 for 5 degrees. The cap at 89
    // keeps the tangent finite and positive.
    const float radius = std::tan(std::min(Spread, 89.0f) * engine::kDeg2Rad);
    return (direction + (right * offset.x + up * offset.y) * radius).Normalized();
}

void Gun::FireOne(const engine::Vector3& target, engine::Object* shooter, float delay) {
    // The round is spent before anything is reported, so a listener that reads RoundsLeft sees the
    // count after this shot.
    --Rounds;
    ++m_ShotsFired;
    const engine::Vector3 origin = MuzzlePosition();
    engine::Vector3 aim = (target - origin).Normalized();
    if (aim == engine::Vector3::Zero()) aim = MuzzleForward();
    const engine::Vector3 direction = Scatter(aim);
    ReportShot(delay);

    if (engine::Object* projectileTemplate = Projectile.Get()) {
        engine::Object* clone = GetWorld().Instantiate(*projectileTemplate, origin,
                                                       engine::Quaternion::LookRotation(direction));
        // The member Projectile hides the component type of the same name, hence the kit:: prefix.
        // The clone reports its own hit later, so no ray is cast and no tracer is kept.
        if (auto* projectile = clone->GetComponent<kit::Projectile>()) projectile->Launch(direction, shooter, Holder(shooter));
        return;
    }

    engine::RayHit hit;
    engine::Object* holder = Holder(shooter);
    const bool struck = Cast(origin, direction, holder, hit);
    if (Tracer && TracerTime > 0)
        m_Tracers.push_back({origin, struck ? hit.point : origin + direction * Range, TracerTime});
    if (!struck) return;
    HitRecord record;
    record.Damage = Damage;
    record.Point = hit.point;
    record.Normal = hit.normal;
    record.Attacker = shooter;
    ReportHit(*hit.collider->GetObject(), record, ReportByMessage);
}

void Gun::ReportShot(float delay) {
    if (ReportByMessage) {
        GetObject()->SendMessage("OnFire", delay);
    } else if (auto& shot = Hooks::Of(GetWorld()).ShotFired) {
        shot(*GetObject(), delay);
    }
}

// Static, so hits can be reported without a gun at hand; the hooks are therefore looked up through
// the struck object's world.
void Gun::ReportHit(engine::Object& struck, const HitRecord& hit, bool byMessage) {
    if (byMessage) {
        struck.SendMessage("OnHit", hit);
        return;
    }
    // A kit health ends the search, so the hooks do not hear of this hit.
    if (auto* health = struck.GetComponent<CharacterHealth>()) {
        health->DealByCall(hit);
        return;
    }
    Hooks& hooks = Hooks::Of(struck.GetWorld());
    // The fighter hook answers whether it took the hit. On false, or with no such hook, the part
    // hook gets the damage alone, without point, normal or attacker.
    if (hooks.BulletHitFighter && hooks.BulletHitFighter(struck)) return;
    if (hooks.BulletHitPart) hooks.BulletHitPart(struck, hit.Damage);
}

}  // namespace kit
