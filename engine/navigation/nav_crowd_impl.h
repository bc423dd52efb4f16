#pragma once
// Private to engine/navigation: the state behind NavCrowd. DetourCrowd steers and moves the agents;
// path searches, arrival, braking, stopping and level of detail are ours on top of it.

#include <array>
#include <deque>
#include <memory>
#include <vector>

#include <DetourCrowd.h>
#include <DetourNavMeshQuery.h>

#include "engine/navigation/nav_crowd.h"
#include "engine/navigation/nav_mesh_detour.h"

namespace engine {

struct CrowdDeleter {
    void operator()(dtCrowd* p) const { dtFreeCrowd(p); }
};

struct NavCrowdAgent {
    bool Used = false;
    std::uint16_t Generation = 0;
    NavAgentParams Params;
    int Filter = -1;

    bool HasDestination = false;
    Vector3 Destination;
    bool Queued = false;   // waits in the request queue
    bool Pending = false;  // asked for by the owner and not searched yet
    bool HasPath = false;
    dtPolyRef DestinationRef = 0;
    bool Arrived = false;
    bool Stuck = false;
    bool Stopped = false;

    bool OwnerSet = false;
    Vector3 OwnerPosition;
    Vector3 Position;
    float Heading = 0;  // [deg]

    float StuckClock = 0;
    Vector3 StuckAnchor;
    int Phase = 0;  // frame slot of a far agent
    int Steps = 0;  // crowd steps taken, for the work done only every few of them

    // Remaining distance, kept while the agent has not moved, stepped or changed its path (a far
    // agent between its steps).
    mutable int RemainingSteps = -1;
    mutable Vector3 RemainingAt;
    mutable int RemainingPath = -1;
    mutable float Remaining = 0;
    int PathVersion = 0;
    Vector3 PlannedFor;  // the destination the current path was searched or moved for
};

struct NavCrowd::Impl {
    const NavMesh::Impl* Mesh = nullptr;
    NavCrowdSettings Settings;
    std::unique_ptr<dtCrowd, CrowdDeleter> Crowd;
    std::unique_ptr<dtNavMeshQuery, DetourQueryDeleter> Query;
    // For searches that stay within a body's reach (the distance to a wall): clearing the path
    // search's large node pool for each would cost more than the search.
    std::unique_ptr<dtNavMeshQuery, DetourQueryDeleter> NearQuery;
    std::vector<NavCrowdAgent> Agents;  // indexed like the crowd's agents
    std::deque<int> Requests;
    struct FilterSlot {
        NavAreaMask Mask = 0;
        int Users = 0;
    };
    std::array<FilterSlot, DT_CROWD_MAX_QUERY_FILTER_TYPE> Filters{};
    int CostVersion = 0;
    int Frame = 0;
    int Count = 0;
    std::vector<float> PhaseClock;  // time since each far slot last stepped [s]
    std::vector<dtPolyRef> PathBuffer;
    mutable std::vector<float> CornerBuffer;
    std::vector<int> Stepped;

    /// Room for twice the agents (up to Settings.MaxAgents) in a new DetourCrowd that takes over
    /// every agent under the same index, as it stood. False when already at MaxAgents.
    bool Grow();
    int Capacity() const { return static_cast<int>(Agents.size()); }

    int AcquireFilter(NavAreaMask mask);
    void ReleaseFilter(int slot);
    void RefreshFilters();

    int IndexOf(NavAgentId id) const;  // throws for a stale handle
    NavCrowdAgent& Agent(int index) { return Agents[static_cast<size_t>(index)]; }
    dtCrowdAgent& Detour(int index) { return *Crowd->getEditableAgent(index); }
    const dtCrowdAgent& Detour(int index) const { return *Crowd->getAgent(index); }
    const dtQueryFilter& FilterOf(int index) const { return *Crowd->getFilter(Agents[static_cast<size_t>(index)].Filter); }

    void ApplyParams(int index, float speed);
    void Queue(int index);
    void ProcessRequest(int index);
    bool Retarget(int index);
    void AdoptPath(int index, dtPolyRef endRef, dtPolyRef last, float* target, bool extendable);
    void KeepOffWalls(int index, dtPolyRef endRef, const float* end);
    void FailRequest(int index);
    bool PlaceOnMesh(int index, const float* point);
    void SyncOwner(int index);
    /// Moves a walking agent along the mesh, or re-places it when point is a jump away.
    bool MoveTo(int index, const float* point);
    float SteeringSpeed(int index);
    void AfterStep(int index, float dt);
    void Step(float dt, bool farCall, int phase);
    float RemainingDistance(int index) const;
    /// Path length ahead as far as the crowd's corners reach; reachesEnd tells whether they reach the end.
    float CornerRemaining(int index, bool& reachesEnd) const;
};

}  // namespace engine
