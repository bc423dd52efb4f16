/*
 * Turns shot and reload reports into timed flashes, shells and sounds. OnFire starts up to three
 * independent sequences with the same delay, so a missing piece ends its own sequence and leaves
 * the others running. StartSequence runs a body up to its first wait, which is why a shot without
 * delay shows before OnFire returns. Shell handles collect in _particles, where LateUpdate drops
 * the expired ones, while one muzzle clone is kept and replayed. OnDisable ends whatever is
 * pending.
 */
#include "game/guns/gun_effects.h"

#include <nlohmann/json.hpp>

#include <algorithm>

#include "engine/core/world.h"
#include "kit/character/gun.h"

namespace game {

void GunEffects::Describe(engine::FieldVisitor& v) {
    v.Field("EjectSound", EjectSound);
    v.Field("RechamberSound", RechamberSound);
    v.Field("FireSounds", FireSounds);
    v.Field("FireParticles", FireParticles);
    v.Field("useShell", useShell);
    v.Field("ShellParticle", ShellParticle);
}

void GunEffects::DescribeMethods(engine::MethodTable& t) {
    t.Add("OnFire", &GunEffects::OnFire);
    t.Add("OnReloadStart", &GunEffects::OnReloadStart);
}

void GunEffects::OnValidate() {
    // An empty handle passes. The effect must sit on the root because MuzzleSequence asks only the
    // clone's root for it.
    engine::Object* flash = FireParticles.Get();
    if (flash && !flash->GetComponent<engine::ParticleEffect>())
        throw engine::FieldError("FireParticles: '" + flash->Name() + "' has no ParticleEffect at its root");
}

void GunEffects::OnFire(float delay) {
    auto* gun = GetComponent<kit::Gun>();
    if (gun) {
        // A gun without an aim object shoots from its own transform.
        engine::Transform* aim = gun->Aim.Get() ? gun->Aim.Get() : &gun->GetTransform();
        StartSequence(MuzzleSequence(delay, FireParticles, engine::Handle<engine::Transform>(aim),
                                     engine::Vector3::Zero(), engine::Quaternion::Identity()));
    }
    // The shell gets no parent, so the local position set later is a world position. It is read
    // here, when the shot is reported, not after the delay.
    if (useShell)
        StartSequence(ShellSequence(delay, ShellParticle, {}, GetTransform().Position(), engine::Quaternion::Identity(),
                                    kShellLifetime));
    StartSequence(SoundSequence(delay, FireSounds));
}

void GunEffects::OnReloadStart() { StartSequence(ReloadSequence()); }

// A delay of 0 is the frame's first shot: it shows in this frame, not the next.
engine::Sequence GunEffects::MuzzleSequence(float delay, engine::Handle<engine::Object> prefab,
                                            engine::Handle<engine::Transform> parent, engine::Vector3 position,
                                            engine::Quaternion rotation) {
    if (!prefab) co_return;
    if (delay > 0) co_await engine::WaitSeconds(delay);
    // Checked after the wait, so that of several delayed shots the first to wake makes the clone
    // and the rest find it. Once it exists, parent, position and rotation are no longer used; a
    // clone that has been destroyed is made anew.
    if (!MuzzleFx) {
        engine::Object* source = prefab.Get();
        if (!source) co_return;
        engine::Object* clone = GetWorld().Instantiate(*source, parent.Get());
        clone->GetTransform().SetLocalPosition(position);
        clone->GetTransform().SetLocalRotation(rotation);
        MuzzleFx = clone;
        MuzzleFx_Particle = clone->GetComponent<engine::ParticleEffect>();
    }
    engine::ParticleEffect* flash = MuzzleFx_Particle.Get();
    if (!flash) co_return;
    // Stopping first makes a flash that is still playing start over for the new shot.
    flash->Stop();
    flash->Play();
    ++m_Flashes;
}

engine::Sequence GunEffects::ShellSequence(float delay, engine::Handle<engine::Object> prefab,
                                           engine::Handle<engine::Transform> parent, engine::Vector3 position,
                                           engine::Quaternion rotation, float lifetime) {
    if (!prefab) co_return;
    if (delay > 0) co_await engine::WaitSeconds(delay);
    engine::Object* source = prefab.Get();
    if (!source) co_return;
    engine::Object* shell = GetWorld().Instantiate(*source, parent.Get());
    shell->GetTransform().SetLocalPosition(position);
    shell->GetTransform().SetLocalRotation(rotation);
    shell->SetActive(true);
    // The handle does not keep the shell alive. It turns empty once the timed Destroy below has
    // taken effect, and LateUpdate then removes it.
    _particles.emplace_back(shell);
    GetWorld().Destroy(shell, lifetime);
}

// The clips come by value, so the sequence holds its own list through the wait, whatever happens
// to FireSounds meanwhile.
engine::Sequence GunEffects::SoundSequence(float delay, std::vector<engine::AudioClipRef> clips) {
    if (delay > 0) co_await engine::WaitSeconds(delay);
    if (clips.empty()) co_return;
    // The upper bound is exclusive: with two clips the pick is 0 or 1. The empty list has to be
    // ruled out before this call.
    const int pick = GetWorld().Random().Range(0, static_cast<int>(clips.size()));
    if (PlayClip(clips[static_cast<std::size_t>(pick)])) ++m_ShotSounds;
}

engine::Sequence GunEffects::ReloadSequence() {
    co_await engine::WaitSeconds(kEjectDelay);
    if (PlayClip(EjectSound)) ++m_EjectSounds;
    // Counted from the eject sound, not from the start of the reload: 0.1 s + 0.6 s = 0.7 s.
    co_await engine::WaitSeconds(kRechamberDelay);
    if (PlayClip(RechamberSound)) ++m_RechamberSounds;
}

bool GunEffects::PlayClip(const engine::AudioClipRef& clip) {
    if (!clip) return false;
    engine::AudioSource::PlayClipAtPoint(GetWorld(), clip, GetTransform().Position());
    return true;
}

void GunEffects::LateUpdate() {
    std::erase_if(_particles, [](const engine::Handle<engine::Object>& shell) { return !shell; });
}

void GunEffects::OnDisable() {
    // MuzzleFx is left out on purpose of this clean-up: the clone stays for the next time the gun
    // is active.
    for (const auto& shell : _particles)
        if (engine::Object* o = shell.Get()) GetWorld().Destroy(o);
    _particles.clear();
    // Flashes, shells and sounds still waiting are dropped with the gun put away.
    StopAllSequences();
}

int GunEffects::LiveShells() const {
    // A destroyed shell can stay reachable through its handle until the frame ends, so both
    // conditions are needed for an exact count.
    return static_cast<int>(std::count_if(_particles.begin(), _particles.end(),
                                          [](const engine::Handle<engine::Object>& s) { return s && !s->IsDestroyed(); }));
}

// The flash and sound figures are running totals, while "shells" is the number alive at the moment
// of the call.
engine::Json GunEffects::Report(engine::World& world) {
    engine::Json out = engine::Json::array();
    for (GunEffects* fx : world.FindObjectsOfType<GunEffects>(true))
        out.push_back({{"path", fx->GetObject()->Path()},
                       {"flashes", fx->m_Flashes},
                       {"shells", fx->LiveShells()},
                       {"shotSounds", fx->m_ShotSounds},
                       {"ejectSounds", fx->m_EjectSounds},
                       {"rechamberSounds", fx->m_RechamberSounds}});
    return out;
}

}  // namespace game
