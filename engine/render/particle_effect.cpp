/*
 * Simulates short particle effects on the CPU from a fixed table of presets. Play looks up the
 * preset, resets the clock and calls Advance(0) so that bursts without a delay leave at once;
 * later Advance calls emit the delayed bursts, move the particles and remove those past their
 * lifetime. Particles live in world space, so moving the object affects only what is emitted
 * afterwards. m_Emitting says whether the cycle is still running and m_Stopped whether the effect
 * counts as finished, since particles can outlive both.
 */
#include "engine/render/particle_effect.h"

#include <algorithm>
#include <cmath>

#include "engine/core/world.h"
#include "engine/log/log.h"
#include "engine/render/render_system.h"

namespace engine {

namespace {

using K = ParticleKind;

ParticleBurst Burst(int count, K kind, Color tint, float size0, float size1, float life0, float life1, float speed0,
                    float speed1) {
    // Everything not passed in keeps its default: forward direction, spread all round, no gravity,
    // drag, delay or spin. With changes those fields on a copy, which lets the table below stay
    // one expression per preset.
    ParticleBurst b;
    b.Count = count;
    b.Kind = kind;
    b.Tint = tint;
    b.SizeMin = size0;
    b.SizeMax = size1;
    b.LifeMin = life0;
    b.LifeMax = life1;
    b.SpeedMin = speed0;
    b.SpeedMax = speed1;
    return b;
}

template <class F>
ParticleBurst With(ParticleBurst b, F&& change) {
    change(b);
    return b;
}

const std::vector<ParticlePreset>& Presets() {
    // Built on first use and never changed afterwards, so the pointers FindParticlePreset hands
    // out stay valid and effects can keep them.
    static const std::vector<ParticlePreset> presets = [] {
        std::vector<ParticlePreset> p;
        // A blow landing: a white flash, sparks all round and a puff of dust off the clothes.
        p.push_back({"Hit", 0.3f,
                     {Burst(1, K::Glow, {1.0f, 0.95f, 0.85f, 1.0f}, 0.45f, 0.55f, 0.07f, 0.09f, 0, 0),
                      With(Burst(14, K::Glow, {1.0f, 0.8f, 0.45f, 1.0f}, 0.05f, 0.11f, 0.15f, 0.3f, 3, 7),
                           [](ParticleBurst& b) {
                               b.Gravity = -6;
                               b.Drag = 2;
                           }),
                      Burst(5, K::Soft, {0.82f, 0.8f, 0.75f, 0.55f}, 0.15f, 0.3f, 0.4f, 0.7f, 0.5f, 1.5f)}});
        // Out of the barrel along the effect's forward; the core lasts most of a rifle's shot
        // interval, so a burst reads as a steady flicker at the muzzle.
        p.push_back({"MuzzleFlash", 0.12f,
                     {With(Burst(3, K::Glow, {1.0f, 0.78f, 0.35f, 1.0f}, 0.45f, 0.6f, 0.08f, 0.1f, 0, 1),
                           [](ParticleBurst& b) { b.Spread = 5; }),
                      With(Burst(6, K::Glow, {1.0f, 0.9f, 0.55f, 1.0f}, 0.03f, 0.05f, 0.08f, 0.12f, 8, 12),
                           [](ParticleBurst& b) { b.Spread = 14; }),
                      With(Burst(3, K::Soft, {0.7f, 0.7f, 0.7f, 0.35f}, 0.1f, 0.18f, 0.35f, 0.5f, 0.5f, 1.2f),
                           [](ParticleBurst& b) {
                               b.Spread = 30;
                               b.Gravity = 0.4f;
                           })}});
        // A brass case thrown to the right and up, bouncing to rest.
        p.push_back({"Shells", 0.25f,
                     {With(Burst(1, K::Cube, {0.85f, 0.65f, 0.25f, 1.0f}, 0.028f, 0.032f, 1.4f, 1.6f, 2, 3),
                           [](ParticleBurst& b) {
                               b.Direction = Vector3{1, 1, -0.2f}.Normalized();
                               b.Spread = 20;
                               b.Gravity = -9.81f;
                               b.Spin = 900;
                               b.Lands = true;
                           })}});
        // A fireball, then smoke rising and debris raining down.
        p.push_back({"Explosion", 2.5f,
                     {Burst(1, K::Glow, {1.0f, 0.85f, 0.6f, 1.0f}, 5.0f, 6.0f, 0.15f, 0.2f, 0, 0),
                      With(Burst(28, K::Glow, {1.0f, 0.5f, 0.12f, 1.0f}, 0.8f, 1.6f, 0.3f, 0.8f, 2, 8),
                           [](ParticleBurst& b) {
                               b.Direction = Vector3::Up();
                               b.Spread = 100;
                               b.Drag = 2.5f;
                           }),
                      With(Burst(24, K::Soft, {0.22f, 0.21f, 0.2f, 0.8f}, 1.0f, 2.0f, 1.5f, 2.5f, 1, 3),
                           [](ParticleBurst& b) {
                               b.Direction = Vector3::Up();
                               b.Spread = 60;
                               b.Gravity = 0.8f;
                               b.Drag = 0.8f;
                               b.Delay = 0.1f;
                           }),
                      With(Burst(14, K::Cube, {0.2f, 0.18f, 0.16f, 1.0f}, 0.1f, 0.25f, 1.5f, 2.0f, 6, 12),
                           [](ParticleBurst& b) {
                               b.Direction = Vector3::Up();
                               b.Spread = 60;
                               b.Gravity = -9.81f;
                               b.Spin = 600;
                               b.Lands = true;
                           })}});
        // Kicked up off the ground (a landing, a car stopping hard): spreads low and settles.
        p.push_back({"Dust", 0.5f,
                     {With(Burst(12, K::Soft, {0.72f, 0.66f, 0.55f, 0.55f}, 0.3f, 0.6f, 0.8f, 1.4f, 0.5f, 2.0f),
                           [](ParticleBurst& b) {
                               b.Direction = Vector3::Up();
                               b.Spread = 80;
                               b.Drag = 1.5f;
                               b.Gravity = 0.2f;
                           })}});
        return p;
    }();
    return presets;
}

// A direction inside a cone of half angle spread [deg] round axis, from two uniform numbers.
Vector3 InCone(const Vector3& axis, float spread, float u, float v) {
    const float cosMax = std::cos(std::clamp(spread, 0.0f, 180.0f) * kDeg2Rad);
    // Picking the cosine evenly, not the angle, spreads directions evenly over the cone's cap
    // instead of crowding them at the axis. With spread 60, cosMax is 0.5: u = 0 gives the axis
    // itself, u = 0.5 gives c = 0.75, about 41 degrees off, and u near 1 approaches the edge.
    const float c = 1.0f - u * (1.0f - cosMax);
    // Rounding can push 1 - c * c slightly below zero, which would make the root NaN.
    const float s = std::sqrt(std::max(0.0f, 1.0f - c * c));
    const float phi = 2.0f * kPi * v;
    const Quaternion toAxis = Quaternion::FromToRotation(Vector3::Forward(), axis);
    return toAxis * Vector3{s * std::cos(phi), s * std::sin(phi), c};
}

}  // namespace

const ParticlePreset* FindParticlePreset(std::string_view name) {
    for (const ParticlePreset& p : Presets())
        if (p.Name == name) return &p;
    return nullptr;
}

float ParticleEffect::Random01() {
    // xorshift32: the effect's own numbers, so effects never disturb the game's random sequence.
    m_Seed ^= m_Seed << 13;
    m_Seed ^= m_Seed >> 17;
    m_Seed ^= m_Seed << 5;
    // Keeps the top 24 bits, which a float holds exactly, so the result is at least 0 and always
    // below 1. Converting all 32 bits could round up to 1.
    return static_cast<float>(m_Seed >> 8) / static_cast<float>(1u << 24);
}

void ParticleEffect::OnEnable() {
    Renderable::OnEnable();
    if (PlayOnAwake) Play();
}

void ParticleEffect::OnDisable() {
    Renderable::OnDisable();
    // Disabling removes the particles at once, unlike Stop, which lets them live out their time.
    m_Particles.clear();
    m_Emitting = false;
    m_Stopped = true;
}

void ParticleEffect::Play() {
    // The lookup is repeated only when the name has changed or the last one found nothing. The
    // warning comes once per effect, even if a later name is unknown too.
    if (m_PresetName != Preset || !m_Preset) {
        m_Preset = FindParticlePreset(Preset);
        m_PresetName = Preset;
        if (!m_Preset && !m_Warned) {
            Log().warn("ParticleEffect on '{}': no preset '{}'", GetObject()->Path(), Preset);
            m_Warned = true;
        }
    }
    if (m_Seed == 0) {
        auto* system = GetWorld().GetSystem<RenderSystem>();
        // The product is formed before the | 1, which makes the seed odd and so never zero;
        // xorshift started from zero would return zero for ever. The seed is set once, so later
        // plays continue the sequence.
        m_Seed = (system ? system->NextVariation() : 1u) * 2654435761u | 1u;
    }
    m_Time = 0.0f;
    m_Emitting = m_Preset != nullptr;
    m_Stopped = !m_Emitting;
    // One flag per burst of the preset. Particles from an earlier play are not cleared and finish
    // alongside the new ones.
    m_BurstDone.assign(m_Preset ? m_Preset->Bursts.size() : 0, false);
    // Bursts due at once leave now, so a shot's flash exists in the frame it was fired.
    Advance(0.0f);
}

void ParticleEffect::Stop() {
    m_Emitting = false;
    m_Stopped = true;
}

// When a cycle ends by itself m_Stopped stays false, so the effect still counts as playing until
// its last particle is gone.
bool ParticleEffect::IsPlaying() const { return !m_Stopped && (m_Emitting || !m_Particles.empty()); }

void ParticleEffect::Emit(const ParticleBurst& burst) {
    const Transform& t = GetTransform();
    const Vector3 origin = t.Position();
    const Vector3 axis = t.Rotation() * burst.Direction.Normalized();
    const auto* system = GetWorld().GetSystem<RenderSystem>();
    // The ground is sampled once, below the emitter, and every particle of the burst keeps that
    // height however far it flies.
    const float floor = burst.Lands ? (system ? system->GroundHeight(origin) : 0.0f) : 0.0f;
    for (int i = 0; i < burst.Count; ++i) {
        Particle p;
        p.Look.Kind = burst.Kind;
        p.Look.Position = origin;
        p.Look.Size = mathf::Lerp(burst.SizeMin, burst.SizeMax, Random01()) * Scale;
        p.Look.Lifetime = mathf::Lerp(burst.LifeMin, burst.LifeMax, Random01());
        // One brightness factor from 0.88 to 1.12 for all three channels varies the shade but not
        // the hue, except where a channel is capped at 1. Alpha is left alone.
        const float shade = 0.88f + 0.24f * Random01();
        p.Look.Tint = {std::min(1.0f, burst.Tint.r * shade), std::min(1.0f, burst.Tint.g * shade),
                       std::min(1.0f, burst.Tint.b * shade), burst.Tint.a};
        p.Look.Rotation = 360.0f * Random01();
        // Drawn in a declaration of their own because the order of evaluation of function
        // arguments is unspecified; u before v keeps runs repeatable.
        const float u = Random01(), v = Random01();
        p.Velocity = InCone(axis, burst.Spread, u, v) * mathf::Lerp(burst.SpeedMin, burst.SpeedMax, Random01()) * Scale;
        // Maps the random number to either direction of turn: with Spin 900, 0.25 gives -450
        // degrees per second.
        p.Spin = burst.Spin * (2.0f * Random01() - 1.0f);
        p.Gravity = burst.Gravity;
        p.Drag = burst.Drag;
        p.Lands = burst.Lands;
        p.Floor = floor;
        m_Particles.push_back(p);
    }
}

void ParticleEffect::Advance(float dt) {
    if (m_Emitting && m_Preset) {
        m_Time += dt;
        for (std::size_t i = 0; i < m_Preset->Bursts.size(); ++i)
            if (!m_BurstDone[i] && m_Preset->Bursts[i].Delay <= m_Time) {
                // New particles also go through the movement step below, so they age by the full
                // dt in the call that emits them.
                m_BurstDone[i] = true;
                Emit(m_Preset->Bursts[i]);
            }
        if (m_Time >= m_Preset->Duration) {
            if (Loop) {
                // Carries the overshoot into the next cycle so that loops do not drift: with
                // Duration 0.5, a time of 0.51 becomes 0.01. The bursts of the new cycle leave on
                // the next call, and one call wraps at most once.
                m_Time -= m_Preset->Duration;
                std::fill(m_BurstDone.begin(), m_BurstDone.end(), false);
            } else {
                m_Emitting = false;
            }
        }
    }
    if (dt > 0.0f) {
        for (Particle& p : m_Particles) {
            p.Look.Age += dt;
            p.Velocity.y += p.Gravity * dt;
            // The clamp stops a long step from reversing the motion: drag 2.5 over 0.1 s keeps
            // 0.75 of the speed, but over 0.5 s the factor would be -0.25.
            p.Velocity *= std::max(0.0f, 1.0f - p.Drag * dt);
            p.Look.Position += p.Velocity * dt;
            p.Look.Rotation += p.Spin * dt;
            if (p.Lands && p.Look.Position.y < p.Floor + p.Look.Size * 0.5f) {
                // A small bounce, then it lies where it fell.
                p.Look.Position.y = p.Floor + p.Look.Size * 0.5f;
                // Falling at 5 m/s it rebounds at 1.5, while an impact below 1 m/s gives less than
                // 0.3 and stops it. A resting particle passes here each step, as gravity pulls it
                // down again, and its spin dies away by halves.
                p.Velocity = {p.Velocity.x * 0.4f, std::abs(p.Velocity.y) * 0.3f, p.Velocity.z * 0.4f};
                if (p.Velocity.y < 0.3f) p.Velocity = {};
                p.Spin *= 0.5f;
            }
        }
        std::erase_if(m_Particles, [](const Particle& p) { return p.Look.Age >= p.Look.Lifetime; });
    }
}

Bounds ParticleEffect::WorldBounds() const {
    if (m_Particles.empty()) return {GetTransform().Position(), {}};
    // Starts from a real particle, since growing from an empty box at the origin would wrongly
    // take in the origin.
    Bounds b{m_Particles.front().Look.Position, {}};
    float size = 0.0f;
    for (const Particle& p : m_Particles) {
        b.Encapsulate(p.Look.Position);
        size = std::max(size, p.Look.Size);
    }
    // Soft particles double in size as they age.
    b.Extents += Vector3{size, size, size};
    return b;
}

std::vector<ParticleInstance> ParticleEffect::Particles() const {
    std::vector<ParticleInstance> out;
    out.reserve(m_Particles.size());
    for (const Particle& p : m_Particles) out.push_back(p.Look);
    return out;
}

void ParticleEffect::Draw(DrawList& list, const RenderContext&) {
    for (const Particle& p : m_Particles) list.DrawParticle(p.Look);
}

}  // namespace engine
