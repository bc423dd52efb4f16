#pragma once
// What the hero's web actions did in this world, for the run report ("web"): each finished action
// with its result, the objects the webs touched, and the clones they made. World state, so two
// worlds never share it.

#include <string>

#include <nlohmann/json.hpp>
#include <vector>

#include "engine/core/object.h"
#include "engine/core/reflection.h"
#include "engine/core/world.h"

namespace game {

struct WebActionRecord {
    /// "grab", "throw", "swing", "crawl" or "ball".
    std::string Kind;
    /// grab: pulled/self/miss; throw and ball: stuck/killed/splat/miss; crawl: edge/drop/lost/ground;
    /// swing: released.
    std::string Result;
    std::string Target;
    double Started = 0, Ended = 0;  ///< [s of scaled time]
    /// Positions and numbers particular to the kind.
    engine::Json Details = engine::Json::object();
};

struct WebLog {
    static WebLog& Of(engine::World& world) { return world.State<WebLog>(); }

    std::vector<WebActionRecord> Finished;
    /// Everything a web stuck, killed, pulled or pinned (first touch only).
    std::vector<engine::Handle<engine::Object>> Targets;
    std::vector<engine::Handle<engine::Object>> Webs, Wraps, Balls;
    /// Stuck fighters already counted for the kill objectives.
    std::vector<std::uint64_t> CountedStuck;

    void Touch(engine::Object* target) {
        if (!target) return;
        for (const auto& t : Targets)
            if (t.Get() == target) return;
        Targets.emplace_back(target);
    }
    /// Clones still in the scene.
    static int Live(const std::vector<engine::Handle<engine::Object>>& clones) {
        int n = 0;
        for (const auto& c : clones) n += c.Get() != nullptr && !c.Get()->IsDestroyQueued();
        return n;
    }
    /// Forgets handles to clones that are gone, so the lists stay short over a long run.
    void Prune() {
        for (auto* list : {&Webs, &Wraps, &Balls}) std::erase_if(*list, [](const auto& h) { return !h.Get(); });
    }
};

/// A vector as a JSON array [x, y, z].
inline engine::Json ToJson(const engine::Vector3& v) { return engine::Json::array({v.x, v.y, v.z}); }

}  // namespace game
