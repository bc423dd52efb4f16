#pragma once
// What a kit gun shows and sounds like: a muzzle flash at its aim point, an optional ejected
// shell and a random shot sound for each shot, and the two sounds of a reload. Each effect runs
// as its own timed sequence so that several shots fired within one frame appear at their moments.
//
// The kit's gun reports each shot with its delay inside the frame (OnFire, by hook or by the
// message "OnFire"); the motor sends "OnReloadStart" when a reload begins. A gun without an Aim
// shoots from its own transform, which is then the aim object.

#include <vector>

#include "engine/audio/audio_source.h"
#include "engine/core/object.h"
#include "engine/core/reflection.h"
#include "engine/render/particle_effect.h"

namespace game {

class GunEffects : public engine::Component {
    TETHER_COMPONENT(GunEffects)
public:
    /// Seconds a shell clone lives.
    static constexpr float kShellLifetime = 4.0f;
    /// Reload sounds after a reload begins [s of scaled time].
    static constexpr float kEjectDelay = 0.1f;
    static constexpr float kRechamberDelay = 0.6f;

    engine::AudioClipRef EjectSound;
    engine::AudioClipRef RechamberSound;
    /// One of them, uniformly at random, per shot.
    std::vector<engine::AudioClipRef> FireSounds;
    /// The muzzle flash; carries a ParticleEffect at its root.
    engine::Handle<engine::Object> FireParticles;
    bool useShell = false;
    engine::Handle<engine::Object> ShellParticle;

    void Describe(engine::FieldVisitor& v) override;
    static void DescribeMethods(engine::MethodTable& t);
    /// A flash without a particle effect could never be restarted.
    void OnValidate() override;
    void LateUpdate() override;
    void OnDisable() override;

    /// Presents one shot after delay [s of scaled time].
    void OnFire(float delay);
    /// Presents a reload: the eject sound at 0.1 s, the rechamber sound at 0.7 s.
    void OnReloadStart();

    // What has been shown and heard, for the report and tests.
    int Flashes() const { return m_Flashes; }
    /// Shell clones still alive.
    int LiveShells() const;
    int ShotSounds() const { return m_ShotSounds; }
    int EjectSounds() const { return m_EjectSounds; }
    int RechamberSounds() const { return m_RechamberSounds; }
    engine::Object* Muzzle() const { return MuzzleFx.Get(); }
    const std::vector<engine::Handle<engine::Object>>& Shells() const { return _particles; }

    /// The "gunEffects" report section: one entry per GunEffects of the world, shown or not.
    static engine::Json Report(engine::World& world);

private:
    engine::Sequence MuzzleSequence(float delay, engine::Handle<engine::Object> prefab,
                                    engine::Handle<engine::Transform> parent, engine::Vector3 position,
                                    engine::Quaternion rotation);
    engine::Sequence ShellSequence(float delay, engine::Handle<engine::Object> prefab,
                                   engine::Handle<engine::Transform> parent, engine::Vector3 position,
                                   engine::Quaternion rotation, float lifetime);
    engine::Sequence SoundSequence(float delay, std::vector<engine::AudioClipRef> clips);
    engine::Sequence ReloadSequence();
    /// Plays a clip once where the gun is now; false when there is no clip.
    bool PlayClip(const engine::AudioClipRef& clip);

    std::vector<engine::Handle<engine::Object>> _particles;
    engine::Handle<engine::Object> MuzzleFx;
    engine::Handle<engine::ParticleEffect> MuzzleFx_Particle;
    int m_Flashes = 0;
    int m_ShotSounds = 0;
    int m_EjectSounds = 0;
    int m_RechamberSounds = 0;
};

}  // namespace game
