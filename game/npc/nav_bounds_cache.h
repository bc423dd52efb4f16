#pragma once
// Per world: the box of the navigation mesh, measured once per build for every pedestrian that draws
// random destinations in it, the "Ped" area's index, and a coarse map of where "Ped" ground lies.
// Most points drawn in the box are nowhere near that ground (inside a block, or high over the street
// at a rooftop's height): the map turns those away before the mesh is searched. It is conservative: a
// point it turns away has no "Ped" ground within the search distance, so the search would have found
// nothing either.

#include <vector>

#include "engine/core/world.h"
#include "engine/math/vector.h"

namespace game {

class NavBoundsCache final : public engine::WorldSystem {
public:
    /// The mesh's box; false while there is no mesh.
    bool Get(engine::World& world, engine::Vector3& min, engine::Vector3& max);
    /// The "Ped" area index of the current build (-1 without one).
    int PedArea(engine::World& world);
    /// False only when no "Ped" ground lies within radius [m] of the point.
    bool MayFindPed(engine::World& world, const engine::Vector3& point, float radius);

private:
    struct Cell {
        float Low, High;
    };
    /// The map for one search distance (pedestrians and pedestrian fighters search differently far).
    struct Map {
        float Radius = 0;
        float CellSize = 1;
        int Columns = 0, Rows = 0;
        std::vector<Cell> Cells;
    };

    void Refresh(engine::World& world);
    const Map* MapFor(engine::World& world, float radius);
    int CellOf(const Map& map, float v, float origin, int count) const;

    int m_Build = -2;
    bool m_Valid = false;
    engine::Vector3 m_Min, m_Max;
    int m_PedArea = -1;
    std::vector<Map> m_Maps;
};

}  // namespace game
