/*
 * Ties audio source components to the mixer through the world's AudioModule. Awake creates the
 * mixer source and Apply copies the component's fields to it. OnEnable and OnDisable keep spatial
 * components in the module's list, and Run sends the positions that changed before it advances the
 * sound. Without a module the mixer source is never created, and calls have no effect.
 */
#include "engine/audio/audio_source.h"

#include <nlohmann/json.hpp>

#include "engine/core/world.h"

namespace engine {

// An empty name is saved as null and null loads as an empty name, so an unset clip survives a
// round trip.
template <>
const FieldOps& FieldOpsFor<AudioClipRef>() {
    static const FieldOps ops = [] {
        FieldOps o{};
        o.kind = FieldKind::String;
        o.fromJson = [](const Json& j, void* p, LoadContext&, const FieldLimits&) {
            auto& ref = *static_cast<AudioClipRef*>(p);
            if (j.is_null()) {
                ref.Name.clear();
                return;
            }
            if (!j.is_string()) detail::TypeMismatch("a clip name", j);
            ref.Name = j.get<std::string>();
        };
        o.toJson = [](const void* p, const SaveContext&, Json& out) {
            const auto& ref = *static_cast<const AudioClipRef*>(p);
            out = ref.Name.empty() ? Json() : Json(ref.Name);
        };
        o.copy = [](const void* src, void* dst, const CloneContext&) {
            *static_cast<AudioClipRef*>(dst) = *static_cast<const AudioClipRef*>(src);
        };
        return o;
    }();
    return ops;
}

std::shared_ptr<const AudioClip> AudioModule::Resolve(const AudioClipRef& ref) {
    if (!ref) return nullptr;
    return m_System.Clips().Find(ref.Name);
}

void AudioModule::Run(World& world, float) {
    // Only sources that moved, handed to the mixer together: each call would take its lock.
    m_Moved.clear();
    for (AudioSource* s : m_Spatial) {
        const Vector3 p = s->GetTransform().Position();
        // The flag covers the first pass, when m_SentPosition does not yet hold a position that
        // was sent.
        if (s->m_PositionSent && p == s->m_SentPosition) continue;
        if (s->m_Source.Attached()) m_Moved.emplace_back(s->m_Source.Id(), p);
        s->m_SentPosition = p;
        s->m_PositionSent = true;
    }
    if (!m_Moved.empty()) m_System.Mixer().SetPositions(m_Moved);
    m_System.Update(world.Time().unscaledDeltaTime);  // sound goes on while the game is paused
}

void AudioSource::Awake() {
    auto* module = GetWorld().GetSystem<AudioModule>();
    if (!module) return;  // no sound in this world: every call is skipped
    m_Source = module->System().CreateSource();
    Apply();
    if (PlayOnAwake) Play();
}

void AudioSource::Apply() {
    if (!m_Source.Attached()) return;
    if (auto* module = GetWorld().GetSystem<AudioModule>()) m_Source.SetClip(module->Resolve(Clip));
    m_Source.SetVolume(Volume);
    // Zero or less plays at normal speed here; passed on as it is, the mixer would raise it to
    // only 0.01.
    m_Source.SetPitch(Pitch > 0 ? Pitch : 1.0f);
    m_Source.SetLoop(Loop);
    m_Source.SetSpatial(Spatial);
    m_Source.SetDistances(MinDistance, MaxDistance);
    m_Source.SetPosition(GetTransform().Position());
    // Recorded so that the next Run does not send the same position again.
    m_SentPosition = GetTransform().Position();
    m_PositionSent = true;
}

void AudioSource::OnEnable() {
    auto* module = GetWorld().GetSystem<AudioModule>();
    // An index of 0 or more means already listed; a second entry would break the
    // one-index-per-component rule that OnDisable relies on.
    if (!module || !Spatial || m_ModuleIndex >= 0) return;
    m_ModuleIndex = static_cast<int>(module->m_Spatial.size());
    module->m_Spatial.push_back(this);
}

void AudioSource::OnDisable() {
    m_Source.Stop();
    auto* module = GetWorld().GetSystem<AudioModule>();
    if (!module || m_ModuleIndex < 0) return;
    auto& list = module->m_Spatial;
    // Removes without shifting: from A, B, C, taking out A moves C to slot 0 and sets its index to
    // 0. If this is itself the last entry, it is written over itself, so its index may be reset to
    // -1 only at the end.
    AudioSource* last = list.back();
    list[static_cast<std::size_t>(m_ModuleIndex)] = last;
    last->m_ModuleIndex = m_ModuleIndex;
    list.pop_back();
    m_ModuleIndex = -1;
}

void AudioSource::Play() {
    // Applied first, so fields edited since the last call, the clip among them, count for this
    // start.
    Apply();
    m_Source.Play();
}

void AudioSource::Stop() { m_Source.Stop(); }

void AudioSource::PlayOneShot(const AudioClipRef& clip, float volumeScale) {
    if (!clip || !m_Source.Attached()) return;
    auto* module = GetWorld().GetSystem<AudioModule>();
    if (!module) return;
    if (auto c = module->Resolve(clip)) {
        // Only the place is refreshed; volume, pitch and distances stay as last applied.
        m_Source.SetPosition(GetTransform().Position());
        m_Source.PlayOneShot(c, volumeScale);
    }
}

void AudioSource::PlayClipAtPoint(World& world, const AudioClipRef& clip, const Vector3& position, float volume) {
    auto* module = world.GetSystem<AudioModule>();
    if (!module || !clip) return;
    if (auto c = module->Resolve(clip)) module->System().PlayClipAtPoint(c, position, volume);
}

}  // namespace engine
