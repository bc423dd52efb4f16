/*
 * Turns playing voices into clamped stereo samples, or moves them along without output. Public
 * calls take the mutex and edit two containers: sources keyed by id, and a flat list of voices
 * that name their source by id. Mix and Step look up volume, pitch and loop through that id, so a
 * changed setting reaches sounds already playing. AddVoice, Gains and Step do not lock, because
 * their callers already hold the mutex and it is not recursive. A voice with a nonzero owner needs
 * that source to exist, so destroying a source also removes its voices.
 */
#include "engine/audio/audio_mixer.h"

#include <algorithm>
#include <cmath>

namespace engine {

// Distance gain and pan are worked out separately and multiplied. With distances 1 and 50, a sound
// 4 m to the right has gain 1/4 and pan 1, giving {0, 0.25}.
std::pair<float, float> SpatialGains(const Vector3& listenerPosition, const Quaternion& listenerRotation,
                                     const Vector3& sourcePosition, float minDistance, float maxDistance) {
    Vector3 offset = sourcePosition - listenerPosition;
    float distance = offset.Magnitude();
    float gain = 1.0f;
    // The curve does not fade to zero: with 1 and 50 m it is still about 0.02 just inside the
    // maximum, then drops to 0. Testing the maximum first lets silence win when both distances are
    // equal.
    if (distance >= maxDistance)
        gain = 0.0f;
    else if (distance > minDistance)
        gain = minDistance / distance;
    float pan = 0.0f;
    // Only the part along the listener's right axis counts, so a sound straight behind pans like
    // one straight ahead. The distance check avoids dividing by zero, and the clamp stops rounding
    // from giving the far ear a negative gain.
    if (distance > kEpsilon) pan = std::clamp(Vector3::Dot(offset / distance, listenerRotation * Vector3::Right()), -1.0f, 1.0f);
    // Linear balance: straight ahead both ears get the full gain, fully to one side only that ear.
    return {gain * std::min(1.0f, 1.0f - pan), gain * std::min(1.0f, 1.0f + pan)};
}

AudioMixer::AudioMixer(int outputRate) : m_OutputRate(outputRate > 0 ? outputRate : 44100) {}

void AudioMixer::SetOutputRate(int rate) {
    std::lock_guard lock(m_Mutex);
    // Mix and Step divide by the rate, so zero or less keeps the old one. Cursors count clip
    // frames, so a new rate does not shift voices already playing.
    if (rate > 0) m_OutputRate = rate;
}

int AudioMixer::OutputRate() const {
    std::lock_guard lock(m_Mutex);
    return m_OutputRate;
}

AudioSourceId AudioMixer::CreateSource() {
    std::lock_guard lock(m_Mutex);
    // Ids start at 1 because owner 0 marks a point sound.
    AudioSourceId id = m_NextSource++;
    m_Sources.emplace(id, Source{});
    return id;
}

void AudioMixer::DestroySource(AudioSourceId id) {
    std::lock_guard lock(m_Mutex);
    // Returning here keeps id 0 from reaching the sweep below, where it would match the point
    // sounds.
    if (!m_Sources.erase(id)) return;
    std::erase_if(m_Voices, [id](const Voice& v) { return v.Owner == id; });
}

void AudioMixer::SetSettings(AudioSourceId id, const AudioSourceSettings& settings) {
    std::lock_guard lock(m_Mutex);
    auto it = m_Sources.find(id);
    if (it == m_Sources.end()) return;
    AudioSourceSettings& s = it->second.Settings;
    s = settings;
    // The order matters for the distances: the maximum is held against the minimum already raised,
    // so 0 and 0 become 0.01 and 0.01. The pitch floor keeps the cursor moving forward.
    s.Volume = std::clamp(s.Volume, 0.0f, 1.0f);
    s.Pitch = std::max(0.01f, s.Pitch);
    s.MinDistance = std::max(0.01f, s.MinDistance);
    s.MaxDistance = std::max(s.MinDistance, s.MaxDistance);
}

void AudioMixer::SetPositions(std::span<const std::pair<AudioSourceId, Vector3>> positions) {
    std::lock_guard lock(m_Mutex);
    for (const auto& [id, position] : positions) {
        auto it = m_Sources.find(id);
        if (it != m_Sources.end()) it->second.Settings.Position = position;
    }
}

AudioSourceSettings AudioMixer::Settings(AudioSourceId id) const {
    std::lock_guard lock(m_Mutex);
    auto it = m_Sources.find(id);
    return it == m_Sources.end() ? AudioSourceSettings{} : it->second.Settings;
}

void AudioMixer::SetClip(AudioSourceId id, std::shared_ptr<const AudioClip> clip) {
    std::lock_guard lock(m_Mutex);
    auto it = m_Sources.find(id);
    // Voices hold their own pointer to the clip, so a sound already playing keeps the old one
    // until the next Play.
    if (it != m_Sources.end()) it->second.Clip = std::move(clip);
}

std::shared_ptr<const AudioClip> AudioMixer::Clip(AudioSourceId id) const {
    std::lock_guard lock(m_Mutex);
    auto it = m_Sources.find(id);
    return it == m_Sources.end() ? nullptr : it->second.Clip;
}

// Serials rise with each call, so the lowest one is the oldest voice. A full list gives up its
// oldest voice that is not Main; if all are Main, the new voice is dropped, even when it is a
// source's own clip.
void AudioMixer::AddVoice(Voice voice) {
    voice.Serial = m_NextSerial++;
    if (static_cast<int>(m_Voices.size()) >= kMaxVoices) {
        auto oldest = m_Voices.end();
        for (auto it = m_Voices.begin(); it != m_Voices.end(); ++it)
            if (!it->Main && (oldest == m_Voices.end() || it->Serial < oldest->Serial)) oldest = it;
        if (oldest == m_Voices.end()) return;  // every voice is some source's own clip
        m_Voices.erase(oldest);
    }
    m_Voices.push_back(std::move(voice));
}

void AudioMixer::Play(AudioSourceId id) {
    std::lock_guard lock(m_Mutex);
    auto it = m_Sources.find(id);
    if (it == m_Sources.end() || !it->second.Clip) return;
    // Keeps at most one Main voice per source, which PlaybackTime relies on when it returns the
    // first match. Erasing before AddVoice also frees a slot, so a restart in a full list costs no
    // one-shot.
    std::erase_if(m_Voices, [id](const Voice& v) { return v.Owner == id && v.Main; });
    Voice voice;
    voice.Clip = it->second.Clip;
    voice.Owner = id;
    voice.Main = true;
    AddVoice(std::move(voice));
}

void AudioMixer::PlayOneShot(AudioSourceId id, std::shared_ptr<const AudioClip> clip, float volumeScale) {
    if (!clip) return;
    std::lock_guard lock(m_Mutex);
    if (!m_Sources.count(id)) return;
    Voice voice;
    voice.Clip = std::move(clip);
    voice.Owner = id;
    voice.VolumeScale = std::clamp(volumeScale, 0.0f, 1.0f);
    AddVoice(std::move(voice));
}

void AudioMixer::Stop(AudioSourceId id) {
    std::lock_guard lock(m_Mutex);
    if (!m_Sources.count(id)) return;  // id 0 would name the point sounds
    std::erase_if(m_Voices, [id](const Voice& v) { return v.Owner == id; });
}

bool AudioMixer::IsPlaying(AudioSourceId id) const {
    std::lock_guard lock(m_Mutex);
    return std::any_of(m_Voices.begin(), m_Voices.end(), [id](const Voice& v) { return v.Owner == id && v.Main; });
}

int AudioMixer::VoiceCount(AudioSourceId id) const {
    std::lock_guard lock(m_Mutex);
    return static_cast<int>(std::count_if(m_Voices.begin(), m_Voices.end(), [id](const Voice& v) { return v.Owner == id; }));
}

double AudioMixer::PlaybackTime(AudioSourceId id) const {
    std::lock_guard lock(m_Mutex);
    // This is time within the clip, not time elapsed: at pitch 2, half a second of output reads as
    // 1 s.
    for (const Voice& v : m_Voices)
        if (v.Owner == id && v.Main) return v.Cursor / v.Clip->SampleRate();
    return 0.0;
}

void AudioMixer::PlayAtPoint(std::shared_ptr<const AudioClip> clip, const Vector3& position, float volume) {
    if (!clip) return;
    std::lock_guard lock(m_Mutex);
    Voice voice;
    voice.Clip = std::move(clip);
    voice.VolumeScale = std::clamp(volume, 0.0f, 1.0f);
    voice.Position = position;
    AddVoice(std::move(voice));
}

void AudioMixer::SetListener(const Vector3& position, const Quaternion& rotation) {
    std::lock_guard lock(m_Mutex);
    m_ListenerPosition = position;
    m_ListenerRotation = rotation;
}

Vector3 AudioMixer::ListenerPosition() const {
    std::lock_guard lock(m_Mutex);
    return m_ListenerPosition;
}

void AudioMixer::SetMasterVolume(float volume) {
    std::lock_guard lock(m_Mutex);
    m_MasterVolume = std::clamp(volume, 0.0f, 1.0f);
}

float AudioMixer::MasterVolume() const {
    std::lock_guard lock(m_Mutex);
    return m_MasterVolume;
}

int AudioMixer::ActiveVoices() const {
    std::lock_guard lock(m_Mutex);
    return static_cast<int>(m_Voices.size());
}

std::pair<float, float> AudioMixer::Gains(const Voice& voice) const {
    float base = m_MasterVolume * voice.VolumeScale;
    if (voice.Owner == 0) {
        AudioSourceSettings defaults;
        auto [l, r] = SpatialGains(m_ListenerPosition, m_ListenerRotation, voice.Position, defaults.MinDistance,
                                   defaults.MaxDistance);
        return {base * l, base * r};
    }
    const AudioSourceSettings& s = m_Sources.at(voice.Owner).Settings;
    base *= s.Volume;
    if (!s.Spatial) return {base, base};
    auto [l, r] = SpatialGains(m_ListenerPosition, m_ListenerRotation, s.Position, s.MinDistance, s.MaxDistance);
    return {base * l, base * r};
}

bool AudioMixer::Step(Voice& voice, double outputFrames) const {
    float pitch = voice.Owner ? m_Sources.at(voice.Owner).Settings.Pitch : 1.0f;
    bool loop = voice.Main && m_Sources.at(voice.Owner).Settings.Loop;
    double frames = static_cast<double>(voice.Clip->Frames());
    // Converts output frames to clip frames: 11025 frames at 44100 Hz move a 22050 Hz clip by
    // 5512.5 at pitch 1.
    voice.Cursor += outputFrames * voice.Clip->SampleRate() / m_OutputRate * pitch;
    if (voice.Cursor < frames) return true;
    // An empty clip ends even when looping, since fmod by zero gives NaN.
    if (!loop || frames <= 0.0) return false;
    voice.Cursor = std::fmod(voice.Cursor, frames);
    return true;
}

void AudioMixer::Mix(float* out, int frames) {
    std::fill(out, out + static_cast<ptrdiff_t>(frames) * 2, 0.0f);
    std::lock_guard lock(m_Mutex);
    for (Voice& voice : m_Voices) {
        const AudioClip& clip = *voice.Clip;
        auto [gainL, gainR] = Gains(voice);
        bool spatial = voice.Owner == 0 || m_Sources.at(voice.Owner).Settings.Spatial;
        bool loop = voice.Main && m_Sources.at(voice.Owner).Settings.Loop;
        float pitch = voice.Owner ? m_Sources.at(voice.Owner).Settings.Pitch : 1.0f;
        double step = static_cast<double>(clip.SampleRate()) / m_OutputRate * pitch;
        const float* s = clip.Samples().data();
        int64_t count = clip.Frames();
        int channels = clip.Channels();
        for (int f = 0; f < frames; ++f) {
            // Wrapping before the read keeps the index below count. After a break, the rest of the
            // buffer keeps what other voices added.
            if (voice.Cursor >= static_cast<double>(count)) {
                if (!loop || count == 0) break;
                voice.Cursor = std::fmod(voice.Cursor, static_cast<double>(count));
            }
            auto i = static_cast<int64_t>(voice.Cursor);
            auto t = static_cast<float>(voice.Cursor - static_cast<double>(i));
            // The neighbour to blend with: a loop's last frame blends into frame 0, while any
            // other voice holds its last frame.
            int64_t j = i + 1 < count ? i + 1 : (loop ? 0 : i);
            float left, right;
            if (channels == 1) {
                left = right = s[i] + (s[j] - s[i]) * t;
            } else {
                left = s[2 * i] + (s[2 * j] - s[2 * i]) * t;
                right = s[2 * i + 1] + (s[2 * j + 1] - s[2 * i + 1]) * t;
                // Panning places a single point, so both channels are averaged first: 0.9 and -0.2
                // become 0.35.
                if (spatial) left = right = 0.5f * (left + right);
            }
            out[2 * f] += left * gainL;
            out[2 * f + 1] += right * gainR;
            voice.Cursor += step;
        }
    }
    // Erasing waits until the loop is done, as it would invalidate the iteration. A zero step
    // moves nothing but drops a clip that ended exactly with this buffer.
    std::erase_if(m_Voices, [this](Voice& v) { return !Step(v, 0.0); });
    // Clamping only the finished sum lets voices cancel: 0.9 + 0.9 - 0.9 stays 0.9.
    for (int f = 0; f < frames * 2; ++f) out[f] = std::clamp(out[f], -1.0f, 1.0f);
}

void AudioMixer::Advance(double seconds) {
    // Written as a negation so that NaN is turned away too.
    if (!(seconds > 0.0)) return;
    std::lock_guard lock(m_Mutex);
    double outputFrames = seconds * m_OutputRate;
    std::erase_if(m_Voices, [this, outputFrames](Voice& v) { return !Step(v, outputFrames); });
}

}  // namespace engine
