/*
 * Keeps a short history of frights in the world's state and turns it, with the walkers nearest the
 * hero, into JSON. Begin opens a trail, Sample extends it and closes it on the final call, and
 * PedestrianReport only reads the result.
 */
#include "game/npc/fright_log.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "engine/core/world.h"
#include "engine/navigation/nav_mesh_agent.h"
#include "game/npc/ai_character_control.h"
#include "game/npc/ai_character_control_ped_fighter.h"

namespace game {

// A running fright keeps its first calm speed and trail when Begin is called again; one that has
// ended gets a new entry beside the old.
void FrightLog::Begin(std::uint64_t id, float calmSpeed, double time, const engine::Vector3& at) {
    for (Fright& f : Frights)
        if (f.Id == id && !f.Ended) return;
    // The oldest entry goes even if it is still running; later samples for it then match nothing
    // and are dropped.
    if (Frights.size() >= kKept) Frights.erase(Frights.begin());
    // The trail starts with one point, which Sample relies on when it reads the last one.
    Frights.push_back({id, calmSpeed, false, {{time, at}}});
}

void FrightLog::Sample(std::uint64_t id, double time, const engine::Vector3& at, bool final) {
    for (Fright& f : Frights) {
        if (f.Id != id || f.Ended) continue;
        // The small tolerance keeps rounding from delaying a due sample: 0.2499995 s after the
        // last one still counts. The final point is stored however soon it comes.
        if (final || time - f.Trail.back().Time >= kSampleInterval - 1e-6) f.Trail.push_back({time, at});
        f.Ended = final;
        return;
    }
}

namespace {

engine::Json Xyz(const engine::Vector3& v) { return {v.x, v.y, v.z}; }

}  // namespace

engine::Json PedestrianReport(engine::World& world) {
    engine::Object* hero = world.FindWithTag("Player");
    // Without a hero there is nothing to measure from, so the frights are left out too.
    if (!hero) return engine::Json();
    const engine::Vector3 from = hero->GetTransform().Position();
    struct Near {
        float Distance;
        engine::Object* Walker;
    };
    std::vector<Near> near;
    for (engine::Object* o : world.Objects()) {
        if (o->IsTemplate() || !o->ActiveInHierarchy()) continue;
        if (!o->GetComponent<AICharacterControl>() && !o->GetComponent<AICharacterControl_PedFighter>()) continue;
        near.push_back({engine::Vector3::Distance(from, o->GetTransform().Position()), o});
    }
    // Sorting precedes the cut to five, since the world's object order says nothing about
    // distance.
    std::sort(near.begin(), near.end(), [](const Near& a, const Near& b) { return a.Distance < b.Distance; });
    engine::Json nearest = engine::Json::array();
    for (std::size_t i = 0; i < near.size() && i < 5; ++i) {
        engine::Object* o = near[i].Walker;
        auto* walker = o->GetComponent<AICharacterControl>();
        auto* fighter = o->GetComponent<AICharacterControl_PedFighter>();
        auto* agent = o->GetComponentInChildren<engine::NavMeshAgent>();
        nearest.push_back({{"id", o->Id()},
                           {"path", o->Path()},
                           {"kind", fighter ? "pedFighter" : "pedestrian"},
                           {"position", Xyz(o->GetTransform().Position())},
                           {"agentSpeed", agent ? agent->GetSpeed() : 0.0f},
                           {"scared", walker && walker->IsScared()},
                           {"fighter", fighter && fighter->IsAware()}});
    }
    engine::Json frights = engine::Json::array();
    for (const FrightLog::Fright& f : world.State<FrightLog>().Frights) {
        engine::Json trail = engine::Json::array();
        // Each point becomes a flat array of four numbers: time, x, y, z.
        for (const FrightLog::Point& s : f.Trail) trail.push_back({s.Time, s.Position.x, s.Position.y, s.Position.z});
        frights.push_back({{"id", f.Id}, {"calmSpeed", f.CalmSpeed}, {"ended", f.Ended}, {"trail", trail}});
    }
    return {{"nearest", nearest}, {"frights", frights}};
}

}  // namespace game
