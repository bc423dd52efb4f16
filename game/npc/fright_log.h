#pragma once
// What the run report shows of the city's walkers: the pedestrians nearest the hero, and the trail
// of each fright (where the pedestrian was, every quarter second from the blow to the calm), so a
// frightened walker's ground speed can be checked from outside the game.

#include <cstdint>
#include <vector>

#include "engine/core/reflection.h"
#include "engine/math/vector.h"

namespace engine {
class World;
}

namespace game {

/// Per-world record of frights (world.State<FrightLog>()).
struct FrightLog {
    struct Point {
        double Time = 0;  ///< [scaled s]
        engine::Vector3 Position;
    };
    struct Fright {
        std::uint64_t Id = 0;  ///< the pedestrian's object id
        float CalmSpeed = 0;  ///< its agent's speed before the fright [m/s]
        bool Ended = false;
        std::vector<Point> Trail;
    };
    /// Only the latest frights are kept.
    static constexpr std::size_t kKept = 8;
    /// Seconds between two samples of a trail [scaled s].
    static constexpr double kSampleInterval = 0.25;
    std::vector<Fright> Frights;

    /// A new fright of the object with this id, or the running one again.
    void Begin(std::uint64_t id, float calmSpeed, double time, const engine::Vector3& at);
    /// A sample when one is due (every kSampleInterval); final closes the trail.
    void Sample(std::uint64_t id, double time, const engine::Vector3& at, bool final = false);
};

/// The report section "pedestrians": "nearest" (up to five, nearest the hero first: id, path, kind
/// "pedestrian" or "pedFighter", position, agent speed, scared, fighter) and "frights".
engine::Json PedestrianReport(engine::World& world);

}  // namespace game
