/*
 * Plays a character's footsteps, landings and cries by comparing its health and motor with the
 * last Update. Lost health leads to OnHit, while OnDead silences later cries.
 */
#include "kit/character/character_sounds.h"

#include "engine/core/world.h"
#include "kit/character/character_health.h"
#include "kit/character/character_motor.h"

namespace kit {

void CharacterSounds::Update() {
    // Guns that deal damage directly send no "OnHit": a drop in health is a hit too.
    if (const auto* health = GetComponent<CharacterHealth>()) {
        // A negative m_LastHealth skips the comparison. A killing blow is left out, so no hurt cry
        // mixes with the death cry.
        if (m_LastHealth >= 0 && health->Health() < m_LastHealth && !health->IsDead()) OnHit();
        m_LastHealth = health->Health();
    }
    const auto* motor = GetComponent<CharacterMotor>();
    if (!motor || !motor->IsAlive()) return;
    const float dt = GetWorld().DeltaTime();
    if (!motor->IsGrounded()) {
        m_AirTime += dt;
        return;
    }
    // The air time is read before it is cleared; hops shorter than MinAirTime land silently.
    if (m_AirTime >= MinAirTime) Play(LandClip, FootstepVolume);
    m_AirTime = 0;
    const float speed = motor->Velocity().Magnitude();
    if (speed < 0.3f) {
        // The first step after standing comes at once.
        m_Walked = StepDistance;
        return;
    }
    m_Walked += speed * dt;
    if (m_Walked >= StepDistance) {
        m_Walked = 0;
        ++m_Footsteps;
        Play(FootstepClips, FootstepVolume * (motor->IsCrouching() ? 0.5f : 1.0f));
    }
}

void CharacterSounds::OnHit() {
    const double now = GetWorld().Time().time;
    // The shared time stamp also keeps a hit message and the health drop it causes from crying
    // twice.
    if (m_Cried || now - m_LastHurt < HurtInterval) return;
    m_LastHurt = now;
    Play(HurtClips, VoiceVolume);
}

void CharacterSounds::OnDead() {
    if (m_Cried) return;
    m_Cried = true;
    Play(DeathClips, VoiceVolume);
}

void CharacterSounds::Play(const std::vector<engine::AudioClipRef>& clips, float volume) {
    if (clips.empty()) return;
    // Needs at least one clip, hence the check above.
    const int i = GetWorld().Random().Range(0, static_cast<int>(clips.size()));
    Play(clips[static_cast<std::size_t>(i)], volume);
}

void CharacterSounds::Play(const engine::AudioClipRef& clip, float volume) {
    if (!clip) return;
    if (auto* source = GetComponent<engine::AudioSource>())
        source->PlayOneShot(clip, volume);
    else
        engine::AudioSource::PlayClipAtPoint(GetWorld(), clip, GetTransform().Position(), volume);
}

}  // namespace kit
