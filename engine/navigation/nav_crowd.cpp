/*
 * Keeps a set of walking agents on top of DetourCrowd and answers their owners' questions about
 * them. Each agent lives twice under one index: as a NavCrowdAgent in Agents and as a dtCrowdAgent
 * in the Detour crowd, so code that adds, removes or grows must keep both in step. Calls from
 * owners mostly record intent: a destination goes into the agent and its index into Requests, with
 * no path search in the call itself. Queries then read the agent's flags together with Detour's
 * corridor, position and velocity. Handles pass through IndexOf, which rejects stale ones, and
 * area masks map to a small set of counted filter slots shared by the agents.
 */
#include "engine/navigation/nav_crowd.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include <DetourCommon.h>

#include "engine/navigation/nav_crowd_impl.h"
#include "engine/navigation/nav_mesh.h"

namespace engine {

namespace {

constexpr int kCorridorPolys = 256;  // DetourCrowd's fixed corridor size
// PathCorners hands this limit to Detour, and CornerBuffer is sized from it at three floats per
// corner, so the two must change together.
constexpr int kMaxReportedCorners = 256;
// Polygons a search within a body's reach may visit (a wall's distance within half a metre touches a few).
constexpr int kNearSearchNodes = 128;
// Slots a crowd starts with, doubled whenever an agent finds none free (up to MaxAgents).
constexpr int kFirstCapacity = 256;
// How far an agent looks for neighbours and walls, in body radii. Reduced agents look less far; far
// ones keep the full range, as a shorter one refreshes their walls more often and costs more.
constexpr float kFullLookout = 12.0f;
constexpr float kReducedLookout = 8.0f;
// Reduced and far agents straighten their paths once in this many of their steps.
constexpr int kReducedStraightenEvery = 4;
constexpr int kFarStraightenEvery = 2;

Vector3 ToVector(const float* v) { return {v[0], v[1], v[2]}; }

// Fills presets 0 to 3, which ApplyParams picks as the avoidance level minus one (Low is 0, High
// is 3). The fields not set here come from a copy of preset 0 taken before the loop overwrites
// that slot. Has to run after init on each new crowd, because init writes Detour's own presets.
void SetAvoidance(dtCrowd& crowd) {
    // Sample patterns from Recast's own demo, cheapest first.
    const unsigned char divs[4] = {5, 5, 7, 7}, rings[4] = {2, 2, 2, 3}, depth[4] = {1, 2, 3, 3};
    dtObstacleAvoidanceParams params = *crowd.getObstacleAvoidanceParams(0);
    for (int i = 0; i < 4; ++i) {
        params.velBias = 0.5f;
        params.adaptiveDivs = divs[i];
        params.adaptiveRings = rings[i];
        params.adaptiveDepth = depth[i];
        crowd.setObstacleAvoidanceParams(i, &params);
    }
}

}  // namespace

// Builds a second crowd beside the current one, copies each agent across and swaps at the end.
// With MaxAgents 600 the capacity goes 256, 512, 600, and the next call returns false. References
// obtained earlier from Agent() or Detour() must not be used after a successful call, since both
// the Agents array and the Detour crowd are replaced.
bool NavCrowd::Impl::Grow() {
    const int old = Capacity();
    if (old >= Settings.MaxAgents) return false;
    const int next = std::min(Settings.MaxAgents, old * 2);
    std::unique_ptr<dtCrowd, CrowdDeleter> grown(dtAllocCrowd());
    if (!grown || !grown->init(next, Settings.MaxAgentRadius, Mesh->Mesh.get()))
        throw NavigationError("navigation crowd: out of memory for " + std::to_string(next) + " agents");
    SetAvoidance(*grown);
    // Filters go first because addAgent below already searches the mesh with the filter named in
    // the agent's parameters.
    for (int f = 0; f < DT_CROWD_MAX_QUERY_FILTER_TYPE; ++f) *grown->getEditableFilter(f) = *Crowd->getFilter(f);
    // A fresh crowd hands out its first free slot: adding in index order keeps every index, with
    // stand-ins for the free slots, let go once all are in.
    std::vector<int> standIns;
    const float origin[3] = {0, 0, 0};
    dtCrowdAgentParams standIn{};
    standIn.radius = 0.1f;
    standIn.height = 0.1f;
    for (int i = 0; i < old; ++i) {
        const dtCrowdAgent& was = *Crowd->getAgent(i);
        const int index = was.active ? grown->addAgent(was.npos, &was.params) : grown->addAgent(origin, &standIn);
        // Every later copy, and every handle given out, relies on old and new index being equal,
        // so a mismatch stops the growth while the old crowd is still in place.
        if (index != i) throw NavigationError("navigation crowd: could not grow past " + std::to_string(old) + " agents");
        if (!was.active) {
            standIns.push_back(i);
            continue;
        }
        dtCrowdAgent& now = *grown->getEditableAgent(i);
        // addAgent has just set up a fresh agent snapped to the mesh, so from here on its state is
        // overwritten with the old one's. A dtCrowdAgent field left out of this list would restart
        // at its fresh value whenever the crowd grows.
        now.state = was.state;
        now.partial = was.partial;
        // reset sets the corridor's position, which setCorridor does not touch. It also leaves a
        // one-polygon corridor, so the full path and target have to be put in afterwards.
        now.corridor.reset(was.corridor.getFirstPoly(), was.corridor.getPos());
        if (was.corridor.getPathCount() > 0)
            now.corridor.setCorridor(was.corridor.getTarget(), was.corridor.getPath(), was.corridor.getPathCount());
        // Plain arrays behind a private copy: taken over byte for byte, so the walls it steers by stay.
        std::memcpy(static_cast<void*>(&now.boundary), static_cast<const void*>(&was.boundary), sizeof now.boundary);
        now.topologyOptTime = was.topologyOptTime;
        // Neighbours are stored as agent indices, which still point to the same agents because the
        // index order is kept.
        std::copy(std::begin(was.neis), std::end(was.neis), std::begin(now.neis));
        now.nneis = was.nneis;
        now.desiredSpeed = was.desiredSpeed;
        dtVcopy(now.npos, was.npos);
        dtVcopy(now.disp, was.disp);
        dtVcopy(now.dvel, was.dvel);
        dtVcopy(now.nvel, was.nvel);
        dtVcopy(now.vel, was.vel);
        std::copy(std::begin(was.cornerVerts), std::end(was.cornerVerts), std::begin(now.cornerVerts));
        std::copy(std::begin(was.cornerFlags), std::end(was.cornerFlags), std::begin(now.cornerFlags));
        std::copy(std::begin(was.cornerPolys), std::end(was.cornerPolys), std::begin(now.cornerPolys));
        now.ncorners = was.ncorners;
        now.targetState = was.targetState;
        now.targetRef = was.targetRef;
        dtVcopy(now.targetPos, was.targetPos);
        now.targetReplan = was.targetReplan;
        now.targetReplanTime = was.targetReplanTime;
        // A search the old crowd's queue was running is asked for again in the new one.
        now.targetPathqRef = DT_PATHQ_INVALID;
        if (was.targetState == DT_CROWDAGENT_TARGET_WAITING_FOR_QUEUE ||
            was.targetState == DT_CROWDAGENT_TARGET_WAITING_FOR_PATH)
            now.targetState = DT_CROWDAGENT_TARGET_REQUESTING;
    }
    for (int i : standIns) grown->removeAgent(i);
    // Nothing in the current crowd has been changed before this point, so an exception above
    // leaves it usable as it was.
    Crowd = std::move(grown);
    Agents.resize(static_cast<size_t>(next));
    return true;
}

// Returns the slot whose Detour filter matches the mask and counts the caller as a user; each call
// needs one ReleaseFilter. All slots are searched for a match before a free one is taken,
// otherwise a mask could occupy two slots when an earlier slot has become free. Throws when every
// slot is held by another mask.
int NavCrowd::Impl::AcquireFilter(NavAreaMask mask) {
    for (size_t i = 0; i < Filters.size(); ++i)
        if (Filters[i].Users > 0 && Filters[i].Mask == mask) {
            ++Filters[i].Users;
            return static_cast<int>(i);
        }
    for (size_t i = 0; i < Filters.size(); ++i)
        if (Filters[i].Users == 0) {
            Filters[i] = {mask, 1};
            Mesh->MakeFilter(mask, *Crowd->getEditableFilter(static_cast<int>(i)));
            return static_cast<int>(i);
        }
    throw NavigationError("navigation crowd: more than " + std::to_string(Filters.size()) +
                          " different area masks in use at once");
}

// A negative slot means no filter is held, the default in NavCrowdAgent. At zero users the slot
// keeps its old contents until AcquireFilter writes a new mask into it.
void NavCrowd::Impl::ReleaseFilter(int slot) {
    if (slot >= 0) --Filters[static_cast<size_t>(slot)].Users;
}

// Rebuilds the filters when the mesh's area costs have changed since the last call. Free slots can
// be passed over, as AcquireFilter builds a filter anew when it takes one.
void NavCrowd::Impl::RefreshFilters() {
    if (CostVersion == Mesh->CostVersion) return;
    CostVersion = Mesh->CostVersion;
    for (size_t i = 0; i < Filters.size(); ++i)
        if (Filters[i].Users > 0) Mesh->MakeFilter(Filters[i].Mask, *Crowd->getEditableFilter(static_cast<int>(i)));
}

// Splits a handle into index plus one in the low 16 bits and generation in the high 16. For
// example 0x00030005 is index 4, generation 3. The empty handle 0 gives index -1 and throws like a
// stale one.
int NavCrowd::Impl::IndexOf(NavAgentId id) const {
    const int index = static_cast<int>(id.Value & 0xFFFFu) - 1;
    const auto generation = static_cast<std::uint16_t>(id.Value >> 16);
    if (index < 0 || index >= static_cast<int>(Agents.size()) || !Agents[static_cast<size_t>(index)].Used ||
        Agents[static_cast<size_t>(index)].Generation != generation)
        throw NavigationError("navigation crowd: agent " + std::to_string(id.Value) + " does not exist");
    return index;
}

// Translates the agent's parameters and level of detail into Detour's. The speed comes separately
// from Params.Speed so that an agent can be held slower, or at zero, without losing the speed its
// owner asked for. Reads Filter, Params and Steps, so these must be set before the call.
void NavCrowd::Impl::ApplyParams(int index, float speed) {
    const NavCrowdAgent& a = Agent(index);
    const NavAgentParams& p = a.Params;
    NavAvoidance quality = p.Avoidance;
    float lookout = kFullLookout;
    // Path straightening casts a ray along the mesh; done this often (in the agent's own steps).
    int straightenEvery = 1;
    if (p.Detail == NavDetail::Reduced) {
        // The smaller value wins because NavAvoidance is ordered from None to High: an agent
        // asking for High under a limit of Low gets Low, and one asking for None stays at None.
        quality = std::min(quality, Settings.ReducedAvoidance);
        lookout = kReducedLookout;
        straightenEvery = kReducedStraightenEvery;
    } else if (p.Detail == NavDetail::Far) {
        quality = std::min(quality, Settings.FarAvoidance);
        straightenEvery = kFarStraightenEvery;
    }
    dtCrowdAgentParams d{};
    d.radius = p.Radius;
    d.height = p.Height;
    d.maxAcceleration = p.Acceleration;
    d.maxSpeed = speed;
    // A body of radius 0.5 m looks 6 m around at full lookout and 4 m when reduced.
    d.collisionQueryRange = p.Radius * lookout;
    d.pathOptimizationRange = p.Radius * 30.0f;
    d.separationWeight = 2.0f;
    // No topology pass: its short local search can swap our full path's corridor for a longer one.
    // Far agents also skip turn anticipation: nobody sees them cut corners.
    d.updateFlags = p.Detail == NavDetail::Far ? 0 : DT_CROWD_ANTICIPATE_TURNS;
    // Adding the index spreads the ray casts over different steps. With an interval of 4, agent 0
    // straightens at steps 0, 4, 8 and agent 1 at steps 3, 7, 11.
    if ((a.Steps + index) % straightenEvery == 0) d.updateFlags |= DT_CROWD_OPTIMIZE_VIS;
    // An agent held to no speed (arrived, stopped) has nothing to steer: every avoidance sample
    // would be the zero velocity it gets without them.
    if (quality != NavAvoidance::None && speed > 0.0f) {
        d.updateFlags |= DT_CROWD_OBSTACLE_AVOIDANCE;
        // None has no preset, so the levels shift down by one; the test above keeps this from
        // going below zero.
        d.obstacleAvoidanceType = static_cast<unsigned char>(static_cast<int>(quality) - 1);
    }
    d.queryFilterType = static_cast<unsigned char>(a.Filter);
    Crowd->updateAgentParameters(index, &d);
}

// While Queued is set, further calls add no second entry: two SetDestination calls in a row leave
// one request and the later point. ResetPath, Warp and RemoveAgent clear the flag without taking
// the index out of Requests, so an entry there does not by itself mean that a search is wanted.
void NavCrowd::Impl::Queue(int index) {
    NavCrowdAgent& a = Agent(index);
    if (a.Queued) return;
    a.Queued = true;
    Requests.push_back(index);
}

// Sets the agent down at the nearest polygon its own filter allows. When there is none it returns
// false before changing anything. On success the corridor shrinks to that single polygon, so the
// path it held is gone and the caller must drop or search it again.
bool NavCrowd::Impl::PlaceOnMesh(int index, const float* point) {
    dtCrowdAgent& ag = Detour(index);
    dtPolyRef ref = 0;
    float nearest[3];
    Query->findNearestPoly(point, Mesh->Extents, &FilterOf(index), &ref, nearest);
    if (!ref) return false;
    ag.corridor.reset(ref, nearest);
    // The stored wall segments were gathered around the old place and would steer the agent
    // wrongly at the new one.
    ag.boundary.reset();
    dtVcopy(ag.npos, nearest);
    ag.state = DT_CROWDAGENT_STATE_WALKING;
    return true;
}

NavCrowd::NavCrowd(const NavMesh& mesh, const NavCrowdSettings& settings)
    : m_Mesh(mesh), m_Impl(std::make_unique<Impl>()) {
    Impl& m = *m_Impl;
    // A handle stores index plus one in 16 bits, so the highest usable index is 65534.
    if (settings.MaxAgents < 1 || settings.MaxAgents > 65535)
        throw NavigationError("navigation crowd: max agents must be in 1..65535");
    // Written as a negated comparison so that NaN is refused too.
    if (!(settings.MaxAgentRadius > 0)) throw NavigationError("navigation crowd: max agent radius must be > 0");
    m.Mesh = &mesh.Internal();
    m.Settings = settings;
    m.Settings.MaxPathRequestsPerUpdate = std::max(1, settings.MaxPathRequestsPerUpdate);
    // AddAgent divides by this interval and PhaseClock has one entry for each of its slots, so it
    // must not be zero.
    m.Settings.FarUpdateInterval = std::max(1, settings.FarUpdateInterval);
    // Filters are built with the current costs when acquired, so RefreshFilters has nothing to do
    // until the mesh's version moves on.
    m.CostVersion = m.Mesh->CostVersion;
    // DetourCrowd walks every one of its slots several times a step, used or not: it starts small and
    // grows as agents come, up to MaxAgents.
    const int capacity = std::min(settings.MaxAgents, kFirstCapacity);
    m.Crowd.reset(dtAllocCrowd());
    if (!m.Crowd || !m.Crowd->init(capacity, settings.MaxAgentRadius, m.Mesh->Mesh.get()))
        throw NavigationError("navigation crowd: out of memory for " + std::to_string(capacity) + " agents");
    m.Query.reset(dtAllocNavMeshQuery());
    if (!m.Query || dtStatusFailed(m.Query->init(m.Mesh->Mesh.get(), m.Mesh->Settings.MaxSearchNodes)))
        throw NavigationError("navigation crowd: out of memory for the path search");
    m.NearQuery.reset(dtAllocNavMeshQuery());
    if (!m.NearQuery || dtStatusFailed(m.NearQuery->init(m.Mesh->Mesh.get(), kNearSearchNodes)))
        throw NavigationError("navigation crowd: out of memory for the path search");
    SetAvoidance(*m.Crowd);
    m.Agents.resize(static_cast<size_t>(capacity));
    m.PhaseClock.assign(static_cast<size_t>(m.Settings.FarUpdateInterval), 0.0f);
    m.PathBuffer.resize(kCorridorPolys);
    m.CornerBuffer.resize(static_cast<size_t>(kMaxReportedCorners) * 3);
}

NavCrowd::~NavCrowd() = default;

// Takes a filter slot, snaps the position, adds the agent to Detour (growing the crowd if needed)
// and then resets the matching NavCrowdAgent. A position with no mesh nearby is passed on
// unsnapped rather than refused.
NavAgentId NavCrowd::AddAgent(const Vector3& position, const NavAgentParams& params) {
    Impl& m = *m_Impl;
    const int filter = m.AcquireFilter(params.AreaMask);
    // Snap with the mesh's own query box first: the crowd's box is only as large as MaxAgentRadius.
    dtQueryFilter placement;
    m.Mesh->MakeFilter(params.AreaMask, placement);
    float pos[3] = {position.x, position.y, position.z};
    dtPolyRef ref = 0;
    float nearest[3];
    m.Query->findNearestPoly(pos, m.Mesh->Extents, &placement, &ref, nearest);
    if (ref) dtVcopy(pos, nearest);

    dtCrowdAgentParams initial{};
    initial.radius = params.Radius;
    initial.height = params.Height;
    initial.maxSpeed = params.Speed;
    initial.maxAcceleration = params.Acceleration;
    initial.collisionQueryRange = params.Radius * 12.0f;
    initial.pathOptimizationRange = params.Radius * 30.0f;
    initial.queryFilterType = static_cast<unsigned char>(filter);
    // addAgent returns -1 when no slot is free. Growing can take more than one attempt only in
    // principle, as one successful Grow already adds free slots.
    int index = m.Crowd->addAgent(pos, &initial);
    while (index < 0 && m.Grow()) index = m.Crowd->addAgent(pos, &initial);
    if (index < 0) {
        m.ReleaseFilter(filter);
        throw NavigationError("navigation crowd: full (" + std::to_string(m.Settings.MaxAgents) + " agents)");
    }
    NavCrowdAgent& a = m.Agent(index);
    // The generation outlives the reset of the slot below and moves on by one, so handles to the
    // previous agent in this slot no longer match.
    const std::uint16_t generation = static_cast<std::uint16_t>(a.Generation + 1);
    a = NavCrowdAgent{};
    a.Used = true;
    a.Generation = generation;
    a.Params = params;
    a.Filter = filter;
    a.Position = ToVector(m.Detour(index).npos);
    a.OwnerPosition = a.Position;
    a.StuckAnchor = a.Position;
    // Neighbouring indices get different slots: with an interval of 4, agents 0 to 3 take slots 0
    // to 3 and agent 4 shares slot 0.
    a.Phase = index % m.Settings.FarUpdateInterval;
    m.ApplyParams(index, params.Speed);
    ++m.Count;
    // Index 0 with generation 1 gives 0x00010001. Storing index plus one keeps the value nonzero,
    // so a handle handed out here never equals the empty one.
    return NavAgentId{(static_cast<std::uint32_t>(generation) << 16) | static_cast<std::uint32_t>(index + 1)};
}

// Leaves Generation in the slot, because AddAgent counts on from it when the slot is used again.
void NavCrowd::RemoveAgent(NavAgentId id) {
    Impl& m = *m_Impl;
    const int index = m.IndexOf(id);
    NavCrowdAgent& a = m.Agent(index);
    m.Crowd->removeAgent(index);
    m.ReleaseFilter(a.Filter);
    a.Used = false;
    a.Queued = false;
    --m.Count;
}

// Makes the same checks as IndexOf but answers false where that one throws, so it suits handles
// that may be stale.
bool NavCrowd::Contains(NavAgentId id) const {
    const int index = static_cast<int>(id.Value & 0xFFFFu) - 1;
    if (index < 0 || index >= static_cast<int>(m_Impl->Agents.size())) return false;
    const NavCrowdAgent& a = m_Impl->Agents[static_cast<size_t>(index)];
    return a.Used && a.Generation == static_cast<std::uint16_t>(id.Value >> 16);
}

int NavCrowd::AgentCount() const { return m_Impl->Count; }

// The reference points into Agents, so adding an agent can invalidate it when the crowd grows.
// Copy the value if it has to last.
const NavAgentParams& NavCrowd::Params(NavAgentId id) const {
    return m_Impl->Agents[static_cast<size_t>(m_Impl->IndexOf(id))].Params;
}

void NavCrowd::SetParams(NavAgentId id, const NavAgentParams& params) {
    Impl& m = *m_Impl;
    const int index = m.IndexOf(id);
    NavCrowdAgent& a = m.Agent(index);
    if (params.AreaMask != a.Params.AreaMask) {
        // The new slot is taken before the old one is given back: if none is free this throws with
        // the agent's filter and parameters unchanged. The price is that a free slot is needed
        // even when the agent is the old mask's last user.
        const int filter = m.AcquireFilter(params.AreaMask);
        m.ReleaseFilter(a.Filter);
        a.Filter = filter;
        // Queues the search without setting Pending, which marks a destination asked for by the
        // owner.
        if (a.HasDestination) m.Queue(index);
    }
    a.Params = params;
    m.ApplyParams(index, params.Speed);
}

void NavCrowd::SetSpeed(NavAgentId id, float speed) {
    // Works on a copy, because SetParams compares the new values with the stored ones to notice a
    // changed mask.
    NavAgentParams p = Params(id);
    p.Speed = speed;
    SetParams(id, p);
}

void NavCrowd::SetAreaMask(NavAgentId id, NavAreaMask mask) {
    NavAgentParams p = Params(id);
    p.AreaMask = mask;
    SetParams(id, p);
}

void NavCrowd::SetDetail(NavAgentId id, NavDetail detail) {
    NavAgentParams p = Params(id);
    p.Detail = detail;
    SetParams(id, p);
}

// Passing false gives Full even if the agent was at Reduced before.
void NavCrowd::SetFar(NavAgentId id, bool far) { SetDetail(id, far ? NavDetail::Far : NavDetail::Full); }

// Only records the request; HasPath and Arrived keep their values from the old path for now. A
// refusal leaves an earlier destination in force.
bool NavCrowd::SetDestination(NavAgentId id, const Vector3& point) {
    Impl& m = *m_Impl;
    const int index = m.IndexOf(id);
    NavCrowdAgent& a = m.Agent(index);
    if (m.Detour(index).state != DT_CROWDAGENT_STATE_WALKING) return false;
    a.HasDestination = true;
    a.Destination = point;
    a.Pending = true;
    m.Queue(index);
    return true;
}

Vector3 NavCrowd::Destination(NavAgentId id) const {
    const NavCrowdAgent& a = m_Impl->Agents[static_cast<size_t>(m_Impl->IndexOf(id))];
    return a.HasDestination ? a.Destination : a.Position;
}

// Stopped is not touched, so an agent held still remains so for its next destination.
void NavCrowd::ResetPath(NavAgentId id) {
    Impl& m = *m_Impl;
    const int index = m.IndexOf(id);
    NavCrowdAgent& a = m.Agent(index);
    m.Crowd->resetMoveTarget(index);
    a.HasDestination = a.Pending = a.Queued = a.HasPath = a.Arrived = a.Stuck = false;
    // Marks the path as changed, so the remaining distance kept on the agent no longer counts as
    // current.
    ++a.PathVersion;
}

// Placement comes first, so a failed warp leaves the agent with its path and place. Passing
// &point.x relies on x, y and z lying next to each other in Vector3.
bool NavCrowd::Warp(NavAgentId id, const Vector3& point) {
    Impl& m = *m_Impl;
    const int index = m.IndexOf(id);
    if (!m.PlaceOnMesh(index, &point.x)) return false;
    dtCrowdAgent& ag = m.Detour(index);
    m.Crowd->resetMoveTarget(index);
    // Without clearing these the agent would drift on from the new place with its old motion and
    // steer at corners of the dropped path.
    dtVset(ag.vel, 0, 0, 0);
    dtVset(ag.nvel, 0, 0, 0);
    ag.ncorners = 0;
    NavCrowdAgent& a = m.Agent(index);
    a.HasDestination = a.Pending = a.Queued = a.HasPath = a.Arrived = a.Stuck = false;
    // The stuck check's anchor moves along, so progress is measured from the new place.
    a.Position = a.OwnerPosition = a.StuckAnchor = ToVector(ag.npos);
    a.StuckClock = 0;
    ++a.PathVersion;
    return true;
}

void NavCrowd::SetOwnerPosition(NavAgentId id, const Vector3& point) {
    NavCrowdAgent& a = m_Impl->Agent(m_Impl->IndexOf(id));
    a.OwnerPosition = point;
    a.OwnerSet = true;
}

// Takes Position after the move, so the owner's position becomes the point actually reached on the
// mesh and not the one asked for.
bool NavCrowd::SetPosition(NavAgentId id, const Vector3& point) {
    Impl& m = *m_Impl;
    const int index = m.IndexOf(id);
    NavCrowdAgent& a = m.Agent(index);
    if (!m.MoveTo(index, &point.x)) return false;
    a.OwnerPosition = a.Position;
    a.OwnerSet = false;  // placed now: nothing is left to take up at the next step
    return true;
}

// Sets a flag and keeps path and destination, unlike ResetPath. DesiredVelocity reports zero from
// this call on.
void NavCrowd::SetStopped(NavAgentId id, bool stopped) { m_Impl->Agent(m_Impl->IndexOf(id)).Stopped = stopped; }

bool NavCrowd::IsStopped(NavAgentId id) const {
    return m_Impl->Agents[static_cast<size_t>(m_Impl->IndexOf(id))].Stopped;
}

Vector3 NavCrowd::Position(NavAgentId id) const {
    return m_Impl->Agents[static_cast<size_t>(m_Impl->IndexOf(id))].Position;
}

Vector3 NavCrowd::NextPosition(NavAgentId id) const { return ToVector(m_Impl->Detour(m_Impl->IndexOf(id)).npos); }

Vector3 NavCrowd::Velocity(NavAgentId id) const { return ToVector(m_Impl->Detour(m_Impl->IndexOf(id)).vel); }

void NavCrowd::SetVelocity(NavAgentId id, const Vector3& velocity) {
    dtCrowdAgent& ag = m_Impl->Detour(m_Impl->IndexOf(id));
    dtVcopy(ag.vel, &velocity.x);
}

// Detour's nvel may still hold an earlier steering result, so it is returned only for an agent
// that has a path, has not arrived, is not stopped and stands on the mesh.
Vector3 NavCrowd::DesiredVelocity(NavAgentId id) const {
    const int index = m_Impl->IndexOf(id);
    const NavCrowdAgent& a = m_Impl->Agents[static_cast<size_t>(index)];
    const dtCrowdAgent& ag = m_Impl->Detour(index);
    if (!a.HasPath || a.Arrived || a.Stopped || ag.state != DT_CROWDAGENT_STATE_WALKING) return Vector3::Zero();
    return ToVector(ag.nvel);
}

Quaternion NavCrowd::Rotation(NavAgentId id) const {
    return Quaternion::Euler(0, m_Impl->Agents[static_cast<size_t>(m_Impl->IndexOf(id))].Heading, 0);
}

float NavCrowd::Heading(NavAgentId id) const {
    return m_Impl->Agents[static_cast<size_t>(m_Impl->IndexOf(id))].Heading;
}

// Keeps only the turn about the vertical axis; pitch and roll are dropped.
void NavCrowd::SetRotation(NavAgentId id, const Quaternion& rotation) {
    m_Impl->Agent(m_Impl->IndexOf(id)).Heading = rotation.EulerAngles().y;
}

bool NavCrowd::PathPending(NavAgentId id) const {
    return m_Impl->Agents[static_cast<size_t>(m_Impl->IndexOf(id))].Pending;
}

bool NavCrowd::HasPath(NavAgentId id) const {
    return m_Impl->Agents[static_cast<size_t>(m_Impl->IndexOf(id))].HasPath;
}

// Compares polygons, not distances: the path is complete when its corridor ends in the polygon
// found for the destination, and partial when it ends in another.
NavPathStatus NavCrowd::PathStatus(NavAgentId id) const {
    const int index = m_Impl->IndexOf(id);
    const NavCrowdAgent& a = m_Impl->Agents[static_cast<size_t>(index)];
    if (!a.HasPath) return NavPathStatus::Invalid;
    return m_Impl->Detour(index).corridor.getLastPoly() == a.DestinationRef ? NavPathStatus::Complete
                                                                           : NavPathStatus::Partial;
}

Vector3 NavCrowd::PathEndPosition(NavAgentId id) const {
    const int index = m_Impl->IndexOf(id);
    const NavCrowdAgent& a = m_Impl->Agents[static_cast<size_t>(index)];
    return a.HasPath ? ToVector(m_Impl->Detour(index).corridor.getTarget()) : a.Position;
}

float NavCrowd::RemainingDistance(NavAgentId id) const { return m_Impl->RemainingDistance(m_Impl->IndexOf(id)); }

// Recomputes the corners from the agent's position through its current corridor. Without a path,
// out has no corners and status Invalid. The results pass through CornerBuffer, which all agents
// share, so they are copied out before returning.
void NavCrowd::PathCorners(NavAgentId id, NavPath& out) const {
    Impl& m = *m_Impl;
    const int index = m.IndexOf(id);
    const NavCrowdAgent& a = m.Agent(index);
    out.Corners.clear();
    out.Status = PathStatus(id);
    if (!a.HasPath) return;
    const dtCrowdAgent& ag = m.Detour(index);
    int count = 0;
    float* buffer = m.CornerBuffer.data();
    m.Query->findStraightPath(&a.Position.x, ag.corridor.getTarget(), ag.corridor.getPath(), ag.corridor.getPathCount(),
                              buffer, nullptr, nullptr, &count, kMaxReportedCorners);
    for (int i = 0; i < count; ++i) out.Corners.push_back(ToVector(&buffer[i * 3]));
}

bool NavCrowd::HasArrived(NavAgentId id) const {
    return m_Impl->Agents[static_cast<size_t>(m_Impl->IndexOf(id))].Arrived;
}

bool NavCrowd::IsStuck(NavAgentId id) const {
    return m_Impl->Agents[static_cast<size_t>(m_Impl->IndexOf(id))].Stuck;
}

bool NavCrowd::IsOnNavMesh(NavAgentId id) const {
    return m_Impl->Detour(m_Impl->IndexOf(id)).state == DT_CROWDAGENT_STATE_WALKING;
}

// Searches through the mesh object from the agent's current position, so the crowd's request queue
// and the agent's corridor are not involved.
bool NavCrowd::CalculatePath(NavAgentId id, const Vector3& point, NavPath& out) const {
    return m_Mesh.CalculatePath(Position(id), point, Params(id).AreaMask, out);
}

}  // namespace engine
