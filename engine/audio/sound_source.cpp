/*
 * Wraps one mixer source in a movable handle that creates it, forwards calls by id and destroys it
 * at the end. The shared pointer keeps the mixer alive for as long as a handle uses it. Every call
 * first tests that pointer, so a detached or moved-from handle does nothing or returns a neutral
 * value.
 */
#include "engine/audio/sound_source.h"

namespace engine {

SoundSource::SoundSource(std::shared_ptr<AudioMixer> mixer) : m_Mixer(std::move(mixer)) {
    if (m_Mixer) m_Id = m_Mixer->CreateSource();
}

SoundSource::~SoundSource() {
    if (m_Mixer) m_Mixer->DestroySource(m_Id);
}

// The id has one owner at a time: other is left detached, so its destructor does not destroy the
// source that now belongs here.
SoundSource::SoundSource(SoundSource&& other) noexcept : m_Mixer(std::move(other.m_Mixer)), m_Id(other.m_Id) {
    other.m_Mixer.reset();
    other.m_Id = 0;
}

SoundSource& SoundSource::operator=(SoundSource&& other) noexcept {
    // The source held so far is destroyed before the new one is taken. Without the self-check,
    // assigning a handle to itself would destroy its own source.
    if (this != &other) {
        if (m_Mixer) m_Mixer->DestroySource(m_Id);
        m_Mixer = std::move(other.m_Mixer);
        m_Id = other.m_Id;
        other.m_Mixer.reset();
        other.m_Id = 0;
    }
    return *this;
}

// Reads the whole settings record, lets change alter it and writes it back, so SetVolume(0.5)
// leaves pitch, loop and position as they were. The read and the write are two mixer calls: a
// change made between them by other code would be overwritten.
template <class F>
void SoundSource::Edit(F&& change) {
    if (!m_Mixer) return;
    AudioSourceSettings settings = m_Mixer->Settings(m_Id);
    change(settings);
    m_Mixer->SetSettings(m_Id, settings);
}

void SoundSource::SetClip(std::shared_ptr<const AudioClip> clip) {
    if (m_Mixer) m_Mixer->SetClip(m_Id, std::move(clip));
}
std::shared_ptr<const AudioClip> SoundSource::Clip() const { return m_Mixer ? m_Mixer->Clip(m_Id) : nullptr; }
void SoundSource::SetVolume(float volume) { Edit([&](AudioSourceSettings& s) { s.Volume = volume; }); }
float SoundSource::Volume() const { return m_Mixer ? m_Mixer->Settings(m_Id).Volume : 0.0f; }
void SoundSource::SetPitch(float pitch) { Edit([&](AudioSourceSettings& s) { s.Pitch = pitch; }); }
void SoundSource::SetLoop(bool loop) { Edit([&](AudioSourceSettings& s) { s.Loop = loop; }); }
void SoundSource::SetSpatial(bool spatial) { Edit([&](AudioSourceSettings& s) { s.Spatial = spatial; }); }
void SoundSource::SetPosition(const Vector3& position) { Edit([&](AudioSourceSettings& s) { s.Position = position; }); }
// Both limits go in with one write, so the mixer does not see a new minimum beside an old maximum.
void SoundSource::SetDistances(float minDistance, float maxDistance) {
    Edit([&](AudioSourceSettings& s) {
        s.MinDistance = minDistance;
        s.MaxDistance = maxDistance;
    });
}
// A detached handle returns default settings here, while Volume() returns 0 for it.
AudioSourceSettings SoundSource::Settings() const { return m_Mixer ? m_Mixer->Settings(m_Id) : AudioSourceSettings{}; }
void SoundSource::SetSettings(const AudioSourceSettings& settings) {
    if (m_Mixer) m_Mixer->SetSettings(m_Id, settings);
}

void SoundSource::Play() {
    if (m_Mixer) m_Mixer->Play(m_Id);
}
void SoundSource::PlayOneShot(std::shared_ptr<const AudioClip> clip, float volumeScale) {
    if (m_Mixer) m_Mixer->PlayOneShot(m_Id, std::move(clip), volumeScale);
}
void SoundSource::Stop() {
    if (m_Mixer) m_Mixer->Stop(m_Id);
}
bool SoundSource::IsPlaying() const { return m_Mixer && m_Mixer->IsPlaying(m_Id); }
int SoundSource::VoiceCount() const { return m_Mixer ? m_Mixer->VoiceCount(m_Id) : 0; }
double SoundSource::Time() const { return m_Mixer ? m_Mixer->PlaybackTime(m_Id) : 0.0; }

}  // namespace engine
