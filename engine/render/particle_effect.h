#pragma once
// Short effects made of simple particles: hit sparks, muzzle flashes, ejected shells, explosions
// and dust. A small CPU simulation in world space, advanced by scaled time every frame (so an
// effect ends on time headless too) and drawn as sprites and little cubes.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/render/draw_list.h"
#include "engine/render/renderable.h"

namespace engine {

/// One burst of a preset: how many particles of which look leave in which direction.
struct ParticleBurst {
    int Count = 1;
    ParticleKind Kind = ParticleKind::Soft;
    Color Tint = Color::White();
    float SizeMin = 0.1f, SizeMax = 0.2f;      ///< [m]
    float LifeMin = 0.3f, LifeMax = 0.5f;      ///< [s]
    float SpeedMin = 0.0f, SpeedMax = 1.0f;    ///< [m/s]
    Vector3 Direction{0, 0, 1};                ///< In the effect's own axes
    float Spread = 180.0f;                     ///< Half angle of the cone round Direction [deg]; 180 = all round
    float Gravity = 0.0f;                      ///< Vertical acceleration [m/s²]; negative falls, positive rises
    float Drag = 0.0f;                         ///< Speed lost per second [fraction/s]
    float Delay = 0.0f;                        ///< After Play [s]
    float Spin = 0.0f;                         ///< Largest turn rate [deg/s]
    bool Lands = false;                        ///< Stops on the ground instead of falling through it
};

struct ParticlePreset {
    std::string_view Name;
    float Duration = 0.5f;  ///< One cycle [s]; a looping effect starts again after it
    std::vector<ParticleBurst> Bursts;
};

/// The preset of that name ("Hit", "MuzzleFlash", "Shells", "Explosion", "Dust"); nullptr when unknown.
const ParticlePreset* FindParticlePreset(std::string_view name);

class ParticleEffect final : public Renderable {
    TETHER_COMPONENT(ParticleEffect)
public:
    std::string Preset = "Hit";
    /// Plays each time the object is enabled.
    bool PlayOnAwake = true;
    /// Starts again at the end of each cycle until stopped.
    bool Loop = false;
    /// Size and speed of what the next Play emits, against the preset's [x].
    float Scale = 1.0f;
    void Describe(FieldVisitor& v) override {
        v.Field("Preset", Preset);
        v.Field("PlayOnAwake", PlayOnAwake);
        v.Field("Loop", Loop);
        v.Field("Scale", Scale, Above(0));
    }
    static void DescribeMethods(MethodTable& t) {
        t.Add("Play", &ParticleEffect::Play);
        t.Add("Stop", &ParticleEffect::Stop);
    }

    ParticleEffect() { m_Advances = true; }
    void OnEnable() override;
    void OnDisable() override;

    /// Starts from the beginning, at the object's current placement.
    void Play();
    /// Emits nothing more; particles in the air fade out as they would.
    void Stop();
    /// True from Play until the last particle of a finished (or never-ending) cycle is gone; false after Stop.
    bool IsPlaying() const;
    int ParticleCount() const { return static_cast<int>(m_Particles.size()); }
    /// The particles alive now, as they are drawn.
    std::vector<ParticleInstance> Particles() const;

    void Advance(float deltaTime) override;
    Bounds WorldBounds() const override;
    void Draw(DrawList& list, const RenderContext& context) override;

private:
    struct Particle {
        ParticleInstance Look;
        Vector3 Velocity;
        float Spin = 0.0f;
        float Gravity = 0.0f;
        float Drag = 0.0f;
        bool Lands = false;
        float Floor = 0.0f;
    };
    void Emit(const ParticleBurst& burst);
    float Random01();

    const ParticlePreset* m_Preset = nullptr;
    std::string m_PresetName;
    std::vector<Particle> m_Particles;
    std::vector<bool> m_BurstDone;
    float m_Time = 0.0f;
    bool m_Emitting = false;
    bool m_Stopped = true;
    bool m_Warned = false;
    std::uint32_t m_Seed = 0;
};

}  // namespace engine
