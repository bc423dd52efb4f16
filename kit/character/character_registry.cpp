#include "kit/character/character_registry.h"

#include "kit/character/character_health.h"
#include "kit/character/character_motor.h"
#include "kit/character/character_side.h"
#include "kit/character/kit_hooks.h"

namespace kit {
namespace {

// The registry's list for one world, kept as a world system so it goes away with its world.
class RegistryState final : public engine::WorldSystem {
public:
    struct Entry {
        engine::Handle<engine::Object> object;
        engine::Handle<engine::Component> ai;
        engine::Handle<CharacterMotor> motor;
        engine::Handle<CharacterHealth> health;
    };

    std::vector<CharacterRecord> records;
    std::vector<Entry> entries;  // parallel to records: what the raw pointers are re-read from
    bool dirty = true;
    bool searchDone = false;
    std::int64_t lastScan = -1;
    std::int64_t lastPrune = -1;

    void OnSceneUnloading(engine::World&) override {
        records.clear();
        entries.clear();
        dirty = true;
    }
    void OnSceneStarted(engine::World&) override { dirty = true; }

    void Scan(engine::World& world) {
        records.clear();
        entries.clear();
        const auto& findAI = Hooks::Of(world).FindAI;
        for (engine::Object* o : world.Objects()) {
            if (!o->ActiveInHierarchy() || o->IsDestroyed()) continue;
            auto* motor = o->GetComponent<CharacterMotor>();
            auto* side = o->GetComponent<CharacterSide>();
            if (!motor && !side) continue;
            CharacterRecord r;
            r.Object = o;
            r.AI = findAI ? findAI(*o) : nullptr;
            r.Side = side ? side->Side : 0;
            r.HasSide = side && side->HasSide;
            r.Motor = motor;
            r.Health = o->GetComponent<CharacterHealth>();
            records.push_back(r);
            entries.push_back({o, r.AI, r.Motor, r.Health});
        }
        dirty = false;
        lastScan = lastPrune = world.Time().frameCount;
    }

    // Drops characters that went away and re-reads the component pointers, which may have been
    // removed since the scan.
    void Prune(engine::World& world) {
        std::size_t kept = 0;
        for (std::size_t i = 0; i < records.size(); ++i) {
            engine::Object* o = entries[i].object.Get();
            if (!o || !o->ActiveInHierarchy()) continue;
            CharacterRecord r = records[i];
            r.AI = entries[i].ai.Get();
            r.Motor = entries[i].motor.Get();
            r.Health = entries[i].health.Get();
            records[kept] = r;
            entries[kept] = entries[i];
            ++kept;
        }
        records.resize(kept);
        entries.resize(kept);
        lastPrune = world.Time().frameCount;
    }
};

}  // namespace

void CharacterRegistry::Install(engine::World& world) { world.GetOrAddSystem<RegistryState>(); }

void CharacterRegistry::Refresh(engine::World& world) {
    auto& s = world.GetOrAddSystem<RegistryState>();
    const std::int64_t frame = world.Time().frameCount;
    const bool wanted = !s.searchDone || s.dirty || s.lastScan < 0 || frame - s.lastScan >= kRescanFrames;
    if (wanted && s.lastScan != frame) {
        s.Scan(world);
        s.searchDone = true;
    } else if (s.lastPrune != frame) {
        s.Prune(world);
    }
}

void CharacterRegistry::FirstRefresh(engine::World& world) {
    auto& s = world.GetOrAddSystem<RegistryState>();
    s.Scan(world);
    s.searchDone = true;
}

bool CharacterRegistry::SearchDone(engine::World& world) {
    const auto* s = world.GetSystem<RegistryState>();
    return s && s->searchDone;
}

void CharacterRegistry::SetSearchDone(engine::World& world, bool done) {
    // A world without a list yet collects everything at its first refresh anyway.
    if (auto* s = world.GetSystem<RegistryState>()) s->searchDone = done;
}

const std::vector<CharacterRecord>& CharacterRegistry::All(engine::World& world) {
    Refresh(world);
    return world.GetSystem<RegistryState>()->records;
}

const CharacterRecord* CharacterRegistry::Get(const engine::Object* object) {
    if (!object) return nullptr;
    for (const CharacterRecord& r : All(object->GetWorld()))
        if (r.Object == object) return &r;
    return nullptr;
}

bool CharacterRegistry::SameSide(const Record& a, const Record& b) {
    if (a.HasSide && b.HasSide) return a.Side == b.Side;
    return (a.AI != nullptr) == (b.AI != nullptr);
}

void CharacterRegistry::NotifyChanged(engine::World& world) {
    // Never adds the list here: this runs from lifecycle callbacks, and a world without a list
    // collects everything at its first refresh anyway.
    if (auto* s = world.GetSystem<RegistryState>()) s->dirty = true;
}

}  // namespace kit
