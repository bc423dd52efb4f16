#pragma once
// The road lanes as a network cars can drive: one-way polylines that meet at crossings, where a car
// arriving at a lane point may go straight on or turn onto another lane that passes there. Built once
// from the city's lanes; holds who is crossing each junction so cars take turns at it.
//
// LaneRoute is one car's way through the network: the lane polyline ahead of it with the turns it has
// chosen already rounded off, so the car only ever moves along a smooth curve that stays on its lanes.

#include <functional>
#include <vector>

#include "engine/math/vector.h"
#include "kit/city/city_layout.h"

namespace kit {

enum class LaneTurn { Straight, Left, Right, UTurn };

/// A way out of a lane point: onto lane Lane, leaving from its point Point towards Point + 1.
struct LaneExit {
    int Lane = -1;
    int Point = -1;
    LaneTurn Turn = LaneTurn::Straight;
};

/// Where a position lies nearest the lanes.
struct LaneSpot {
    int Lane = -1;
    /// Segment from point Segment to Segment + 1.
    int Segment = -1;
    /// Distance along the lane from its first point [m].
    float Along = 0;
    /// Distance from the position to that spot, in the ground plane [m].
    float Distance = 0;
    engine::Vector3 Point;
};

class LaneNetwork {
public:
    /// Lane points of different lanes closer than crossingRadius [m] form one crossing. Lanes with
    /// fewer than two points are kept (so indices match) but never driven.
    void Build(std::vector<CityLane> lanes, float crossingRadius = 6.0f);
    void Clear() { Build({}); }

    const std::vector<CityLane>& Lanes() const { return m_Lanes; }
    int LaneCount() const { return static_cast<int>(m_Lanes.size()); }
    bool Drivable(int lane) const;
    /// Total length of a lane [m].
    float Length(int lane) const;
    /// Unit direction of a segment in the ground plane.
    engine::Vector3 Direction(int lane, int segment) const;
    /// The spot at distance along [m] (clamped to the lane).
    LaneSpot At(int lane, float along) const;

    /// The ways on from point `point` of `lane`: straight on along the lane (when it goes on), then the
    /// other lanes met there that lead somewhere. U-turns are listed last.
    const std::vector<LaneExit>& Exits(int lane, int point) const;
    /// Crossing of a lane point; -1 where no other lane comes close.
    int CrossingOf(int lane, int point) const;
    int CrossingCount() const { return static_cast<int>(m_CrossingCenters.size()); }
    engine::Vector3 CrossingCenter(int crossing) const { return m_CrossingCenters[crossing]; }
    float CrossingRadius() const { return m_CrossingRadius; }

    /// Nearest lane spot in the ground plane (brute force: call it for placing, not every step).
    LaneSpot Nearest(const engine::Vector3& position) const;

    /// Takes a crossing for `who`; false while someone else holds it.
    bool TryReserve(int crossing, const void* who);
    void Release(int crossing, const void* who);
    const void* Holder(int crossing) const;

private:
    std::vector<CityLane> m_Lanes;
    std::vector<std::vector<float>> m_Along;  // per lane, distance of each point from the first [m]
    std::vector<std::vector<std::vector<LaneExit>>> m_Exits;
    std::vector<std::vector<int>> m_Crossing;
    std::vector<engine::Vector3> m_CrossingCenters;
    std::vector<const void*> m_Holders;
    float m_CrossingRadius = 6.0f;
};

/// A car's way ahead along the network.
class LaneRoute {
public:
    /// A junction on the route: the car holds it from Enter to Leave (distances along the route [m]).
    struct Junction {
        int Crossing = -1;
        float Enter = 0, Leave = 0;
        /// The rounded turn, when the route turns here; CurveStart == CurveEnd when it goes straight.
        float CurveStart = 0, CurveEnd = 0;
    };

    /// Puts the route at distance along [m] on lane; false when the lane cannot be driven.
    bool Start(const LaneNetwork& network, int lane, float along);
    /// Plans at least `ahead` metres beyond the car; pick(n) chooses one of n ways on [0, n).
    void Extend(const LaneNetwork& network, float ahead, const std::function<int(int)>& pick);
    /// Moves the car along by ds [m, >= 0]; it stops at the end of what is planned.
    void Advance(float ds);

    bool Started() const { return !m_Points.empty(); }
    /// The car's distance along the route [m] (rebased now and then, so only differences matter).
    float Along() const { return m_S; }
    /// Distance still planned in front of the car [m].
    float Remaining() const;
    /// True when the planned way ends for good (a lane with no way on).
    bool DeadEnd() const { return m_DeadEnd; }
    engine::Vector3 Position() const { return PointAt(m_S); }
    /// Unit heading in the ground plane at the car.
    engine::Vector3 Heading() const { return HeadingAt(m_S); }
    engine::Vector3 PointAt(float along) const;
    engine::Vector3 HeadingAt(float along) const;
    /// Junctions not yet left behind, nearest first.
    const std::vector<Junction>& Junctions() const { return m_Junctions; }
    /// Forgets the first junction (the car has left it).
    void PopJunction();
    /// The lane the route is on at its planned end.
    int Lane() const { return m_Lane; }

private:
    void Append(const engine::Vector3& p);
    int SegmentAt(float along) const;
    void Trim();

    std::vector<engine::Vector3> m_Points;
    std::vector<float> m_Cum;  // distance along the route of each point [m]
    std::vector<Junction> m_Junctions;
    float m_S = 0;
    mutable int m_Cursor = 0;
    int m_Lane = -1;
    int m_Next = -1;  // index on m_Lane of the lane point the route heads for
    bool m_DeadEnd = false;
};

}  // namespace kit
