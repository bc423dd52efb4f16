// The per-frame work of NavCrowd: path requests, owner positions, braking and arrival around
// DetourCrowd's own step, and the far-agent level of detail.

#include <algorithm>
#include <cmath>

#include <DetourCommon.h>

#include "engine/navigation/nav_crowd_impl.h"

namespace engine {

namespace {

Vector3 ToVector(const float* v) { return {v[0], v[1], v[2]}; }

// An owner further than this from its agent in one frame has teleported its body [m].
constexpr float kOwnerJump = 1.0f;
// A new destination within this of the one the path was made for may slide the path's end [m].
constexpr float kRetargetReach = 1.0f;
constexpr float kRetargetRise = 0.5f;
// The slide must end this close to the point asked for, else a wall or the mesh's edge stopped it [m].
constexpr float kRetargetMiss = 0.01f;

}  // namespace

void NavCrowd::Impl::FailRequest(int index) {
    NavCrowdAgent& a = Agent(index);
    Crowd->resetMoveTarget(index);
    a.HasPath = a.Arrived = a.Stuck = false;
    ++a.PathVersion;
}

void NavCrowd::Impl::KeepOffWalls(int index, dtPolyRef endRef, const float* end) {
    // DetourCrowd's avoidance keeps a body radius from every mesh edge, so an end closer to an edge
    // than that is never reached: move it out.
    dtCrowdAgent& ag = Detour(index);
    const dtQueryFilter& filter = FilterOf(index);
    const float clearance = Agent(index).Params.Radius + 0.05f;
    float hitDist = clearance, hitPos[3], hitNormal[3];
    if (dtStatusFailed(NearQuery->findDistanceToWall(endRef, end, clearance, &filter, &hitDist, hitPos, hitNormal)) ||
        hitDist >= clearance)
        return;
    float away[3];
    if (hitDist > 1e-3f) {
        dtVcopy(away, hitNormal);
    } else {
        dtVsub(away, ag.npos, end);  // on the edge itself: back the way the agent comes
    }
    away[1] = 0;
    const float len = dtVlen(away);
    if (len < 1e-4f) return;
    float moved[3];
    dtVmad(moved, end, away, (clearance - hitDist) / len);
    ag.corridor.moveTargetPosition(moved, Query.get(), &filter);
}

// A destination that moved a little from the one the path was made for (a fighter re-planning to a
// walking hero every frame) slides the corridor's end along the mesh instead of searching again. It
// is taken only when the slide reaches the point itself, on a polygon within a climb of its height,
// the polygon a fresh search would pick; anything else (a wall, a kerb's drop, the mesh's edge, a
// partial path) is searched afresh.
bool NavCrowd::Impl::Retarget(int index) {
    NavCrowdAgent& a = Agent(index);
    dtCrowdAgent& ag = Detour(index);
    if (!a.HasPath || ag.partial || ag.state != DT_CROWDAGENT_STATE_WALKING || ag.corridor.getPathCount() < 1 ||
        ag.targetState != DT_CROWDAGENT_TARGET_VALID)
        return false;
    const float dx = a.Destination.x - a.PlannedFor.x, dz = a.Destination.z - a.PlannedFor.z;
    if (dx * dx + dz * dz > kRetargetReach * kRetargetReach || std::fabs(a.Destination.y - a.PlannedFor.y) > kRetargetRise)
        return false;
    const dtQueryFilter& filter = FilterOf(index);
    if (!Query->isValidPolyRef(ag.corridor.getFirstPoly(), &filter) ||
        !Query->isValidPolyRef(ag.corridor.getLastPoly(), &filter))
        return false;
    if (!ag.corridor.moveTargetPosition(&a.Destination.x, Query.get(), &filter)) return false;
    if (dtVdist2DSqr(ag.corridor.getTarget(), &a.Destination.x) > kRetargetMiss * kRetargetMiss) return false;
    const dtPolyRef last = ag.corridor.getLastPoly();
    float target[3];
    dtVcopy(target, &a.Destination.x);
    float height = 0;
    if (dtStatusFailed(Query->getPolyHeight(last, target, &height)) ||
        std::fabs(height - target[1]) > Mesh->Settings.MaxClimb)
        return false;
    target[1] = height;
    // The same polygon: this second slide only sets the end's height.
    if (!ag.corridor.moveTargetPosition(target, Query.get(), &filter) || ag.corridor.getLastPoly() != last) return false;
    AdoptPath(index, last, last, target, false);
    return true;
}

void NavCrowd::Impl::ProcessRequest(int index) {
    NavCrowdAgent& a = Agent(index);
    dtCrowdAgent& ag = Detour(index);
    a.Pending = false;
    if (!a.HasDestination) return;
    if (Retarget(index)) return;
    const dtQueryFilter& filter = FilterOf(index);
    if (ag.state != DT_CROWDAGENT_STATE_WALKING || !Query->isValidPolyRef(ag.corridor.getFirstPoly(), &filter)) {
        float here[3];
        dtVcopy(here, ag.npos);
        if (!PlaceOnMesh(index, here)) return FailRequest(index);
    }

    dtPolyRef endRef = 0;
    float endPos[3];
    Query->findNearestPoly(&a.Destination.x, &Settings.DestinationExtents.x, &filter, &endRef, endPos);
    if (!endRef) return FailRequest(index);

    int count = 0;
    const dtStatus status = Query->findPath(ag.corridor.getFirstPoly(), endRef, ag.npos, endPos, &filter,
                                            PathBuffer.data(), &count, static_cast<int>(PathBuffer.size()));
    if (dtStatusFailed(status) || count == 0) return FailRequest(index);

    const dtPolyRef last = PathBuffer[static_cast<size_t>(count - 1)];
    float target[3];
    dtVcopy(target, endPos);
    // A search cut short by its node pool or the corridor size is extended by the crowd as the agent walks;
    // an unreachable end is final, so the crowd is told the path's own end to stop it re-planning.
    bool extendable = false;
    if (last != endRef) {
        Query->closestPointOnPoly(last, endPos, target, nullptr);
        extendable = dtStatusDetail(status, DT_OUT_OF_NODES) || count == static_cast<int>(PathBuffer.size());
    }
    ag.corridor.setCorridor(target, PathBuffer.data(), count);
    float wanted[3];
    dtVcopy(wanted, endPos);
    AdoptPath(index, endRef, last, extendable ? wanted : target, extendable);
}

// What a new or moved path sets, after the corridor holds it. The walls round the agent do not
// depend on its path, so its local boundary is kept (a fresh placement on the mesh resets it).
void NavCrowd::Impl::AdoptPath(int index, dtPolyRef endRef, dtPolyRef last, float* wanted, bool extendable) {
    NavCrowdAgent& a = Agent(index);
    dtCrowdAgent& ag = Detour(index);
    const dtQueryFilter& filter = FilterOf(index);
    float target[3];
    dtVcopy(target, ag.corridor.getTarget());
    KeepOffWalls(index, last, target);
    dtVcopy(target, ag.corridor.getTarget());
    ag.partial = last != endRef;
    ag.targetRef = extendable ? endRef : last;
    dtVcopy(ag.targetPos, extendable ? wanted : target);
    ag.targetPathqRef = DT_PATHQ_INVALID;
    ag.targetReplan = false;
    ag.targetReplanTime = 0;
    ag.targetState = DT_CROWDAGENT_TARGET_VALID;
    ag.topologyOptTime = 0;
    ag.ncorners = ag.corridor.findCorners(ag.cornerVerts, ag.cornerFlags, ag.cornerPolys, DT_CROWDAGENT_MAX_CORNERS,
                                          Query.get(), &filter);

    a.HasPath = true;
    a.DestinationRef = endRef;
    a.PlannedFor = a.Destination;
    a.Stuck = false;
    a.StuckClock = 0;
    a.StuckAnchor = ToVector(ag.npos);
    ++a.PathVersion;
    bool reachesEnd = false;
    const float remaining = CornerRemaining(index, reachesEnd);
    a.Arrived = reachesEnd && remaining <= a.Params.StoppingDistance + Settings.ArriveTolerance;
    // Until its next step (frames away for a far agent) the agent wants to head for its first corner:
    // an owner reading no wish to walk would take the fresh path for an arrival.
    float towards[3] = {0, 0, 0};
    if (ag.ncorners > 0 && !a.Arrived && !a.Stopped) {
        dtVsub(towards, ag.cornerVerts, ag.npos);
        towards[1] = 0;
        const float length = dtVlen(towards);
        dtVscale(towards, towards, length > 1e-3f ? std::min(a.Params.Speed, SteeringSpeed(index)) / length : 0.0f);
    }
    dtVcopy(ag.nvel, towards);
}

bool NavCrowd::Impl::MoveTo(int index, const float* point) {
    NavCrowdAgent& a = Agent(index);
    dtCrowdAgent& ag = Detour(index);
    if (ag.state != DT_CROWDAGENT_STATE_WALKING || dtVdist(ag.npos, point) > kOwnerJump) {
        // The body was teleported: start again from there and search the path afresh.
        if (!PlaceOnMesh(index, point)) return false;
        if (a.HasDestination && a.HasPath) {
            Crowd->resetMoveTarget(index);
            Queue(index);
        }
    } else {
        ag.corridor.movePosition(point, Query.get(), &FilterOf(index));
        dtVcopy(ag.npos, ag.corridor.getPos());
    }
    a.Position = ToVector(ag.npos);
    return true;
}

void NavCrowd::Impl::SyncOwner(int index) {
    NavCrowdAgent& a = Agent(index);
    if (a.Params.UpdatePosition || !a.OwnerSet || Detour(index).state != DT_CROWDAGENT_STATE_WALKING) return;
    MoveTo(index, &a.OwnerPosition.x);
}

float NavCrowd::Impl::CornerRemaining(int index, bool& reachesEnd) const {
    const dtCrowdAgent& ag = Detour(index);
    if (ag.ncorners == 0) {
        reachesEnd = true;
        return dtVdist(ag.npos, ag.corridor.getTarget());
    }
    float d = dtVdist(ag.npos, ag.cornerVerts);
    for (int i = 1; i < ag.ncorners; ++i) d += dtVdist(&ag.cornerVerts[(i - 1) * 3], &ag.cornerVerts[i * 3]);
    reachesEnd = (ag.cornerFlags[ag.ncorners - 1] & DT_STRAIGHTPATH_END) != 0;
    return d;
}

float NavCrowd::Impl::SteeringSpeed(int index) {
    NavCrowdAgent& a = Agent(index);
    const dtCrowdAgent& ag = Detour(index);
    const NavAgentParams& p = a.Params;
    if (!a.HasPath) return p.Speed;
    if (a.Stopped || a.Arrived) return 0;
    if (ag.targetState != DT_CROWDAGENT_TARGET_VALID && ag.targetState != DT_CROWDAGENT_TARGET_FAILED) return p.Speed;
    bool reachesEnd = false;
    const float remaining = CornerRemaining(index, reachesEnd);
    if (!reachesEnd) return p.Speed;
    float speed = p.Speed;
    // Braking plans with half the acceleration: the crowd's speeds lag our corners by a frame.
    if (p.AutoBraking)
        speed = std::min(speed, std::sqrt(p.Acceleration * std::max(0.0f, remaining - p.StoppingDistance)));
    // DetourCrowd slows every agent within two radii of the end; undo that so braking is ours alone.
    const float slowRadius = p.Radius * 2.0f;
    if (slowRadius > 0) {
        const float* end = ag.ncorners > 0 ? &ag.cornerVerts[(ag.ncorners - 1) * 3] : ag.corridor.getTarget();
        const float toEnd = dtVdist2D(ag.npos, end);
        if (toEnd < slowRadius) speed /= std::max(toEnd / slowRadius, 0.05f);
    }
    return speed;
}

void NavCrowd::Impl::AfterStep(int index, float dt) {
    NavCrowdAgent& a = Agent(index);
    dtCrowdAgent& ag = Detour(index);
    if (ag.state != DT_CROWDAGENT_STATE_WALKING) return;
    if (a.Params.UpdatePosition || !a.OwnerSet) a.Position = ToVector(ag.npos);

    const float vx = ag.vel[0], vz = ag.vel[2];
    if (vx * vx + vz * vz > 0.01f) {
        const float target = std::atan2(vx, vz) * kRad2Deg;
        a.Heading = mathf::MoveTowardsAngle(a.Heading, target, a.Params.AngularSpeed * dt);
    }

    if (!a.HasPath || ag.targetState == DT_CROWDAGENT_TARGET_NONE) {
        a.StuckClock = 0;
        a.StuckAnchor = ToVector(ag.npos);
        return;
    }
    // While the crowd re-plans, the corridor ends at a stop-gap point: no arrival there. A failed
    // re-plan keeps the corridor it had, whose end is as good as any.
    const bool settled = ag.targetState == DT_CROWDAGENT_TARGET_VALID || ag.targetState == DT_CROWDAGENT_TARGET_FAILED;
    bool reachesEnd = false;
    const float remaining = CornerRemaining(index, reachesEnd);
    const float stopAt = a.Params.StoppingDistance + Settings.ArriveTolerance;
    if (settled && !a.Arrived) {
        a.Arrived = reachesEnd && remaining <= stopAt;
        // A braking agent is nearly still here; the last bit would only carry it past the end.
        if (a.Arrived && a.Params.AutoBraking) dtVset(ag.vel, 0, 0, 0);
    } else if (settled && !a.Stuck && (!reachesEnd || remaining > stopAt + std::max(0.25f, a.Params.Radius))) {
        a.Arrived = false;  // pushed away from the end: walk back
    }

    if (a.Arrived || a.Stopped || a.Params.Speed <= 0.0f) {
        a.StuckClock = 0;
        a.StuckAnchor = ToVector(ag.npos);
        return;
    }
    a.StuckClock += dt;
    if (a.StuckClock >= Settings.StuckTime) {
        if (dtVdist(ag.npos, &a.StuckAnchor.x) < Settings.StuckDistance) a.Stuck = a.Arrived = true;
        a.StuckClock = 0;
        a.StuckAnchor = ToVector(ag.npos);
    }
}

void NavCrowd::Impl::Step(float dt, bool farCall, int phase) {
    // DetourCrowd steps every active agent; the ones outside this call are hidden for its duration.
    Stepped.clear();
    for (int i = 0; i < static_cast<int>(Agents.size()); ++i) {
        NavCrowdAgent& a = Agents[static_cast<size_t>(i)];
        if (!a.Used) continue;
        const bool far = a.Params.Detail == NavDetail::Far;
        const bool inCall = farCall ? (far && a.Phase == phase) : !far || PhaseClock.size() == 1;
        Detour(i).active = inCall;
        if (!inCall) continue;
        ++a.Steps;
        Stepped.push_back(i);
    }
    if (!Stepped.empty()) {
        for (int i : Stepped) ApplyParams(i, SteeringSpeed(i));
        Crowd->update(dt, nullptr);
        for (int i : Stepped) AfterStep(i, dt);
    }
    for (int i = 0; i < static_cast<int>(Agents.size()); ++i)
        if (Agents[static_cast<size_t>(i)].Used) Detour(i).active = true;
}

float NavCrowd::Impl::RemainingDistance(int index) const {
    const NavCrowdAgent& a = Agents[static_cast<size_t>(index)];
    if (!a.HasPath) return 0;
    const dtCrowdAgent& ag = Detour(index);
    const Vector3 at = ToVector(ag.npos);
    if (a.RemainingSteps == a.Steps && a.RemainingPath == a.PathVersion && a.RemainingAt == at) return a.Remaining;
    bool reachesEnd = false;
    float remaining = CornerRemaining(index, reachesEnd);
    if (!reachesEnd) {
        int count = 0;
        float* corners = CornerBuffer.data();
        const int maxCorners = static_cast<int>(CornerBuffer.size() / 3);
        Query->findStraightPath(ag.npos, ag.corridor.getTarget(), ag.corridor.getPath(), ag.corridor.getPathCount(),
                                corners, nullptr, nullptr, &count, maxCorners);
        remaining = 0;
        for (int i = 1; i < count; ++i) remaining += dtVdist(&corners[(i - 1) * 3], &corners[i * 3]);
    }
    a.Remaining = remaining;
    a.RemainingSteps = a.Steps;
    a.RemainingAt = at;
    a.RemainingPath = a.PathVersion;
    return remaining;
}

void NavCrowd::Update(float dt) {
    Impl& m = *m_Impl;
    if (!(dt > 0)) return;
    ++m.Frame;
    m.RefreshFilters();
    // Owners first, so searches start where the bodies are. A far agent takes up its owner's place
    // only when it steps or may be searched for: in between nothing reads it.
    const int slots = static_cast<int>(m.PhaseClock.size());
    const int farPhase = m.Frame % slots;
    for (int i = 0; i < static_cast<int>(m.Agents.size()); ++i) {
        const NavCrowdAgent& a = m.Agents[static_cast<size_t>(i)];
        if (!a.Used) continue;
        if (slots > 1 && a.Params.Detail == NavDetail::Far && a.Phase != farPhase && !a.Queued) continue;
        m.SyncOwner(i);
    }
    for (int budget = m.Settings.MaxPathRequestsPerUpdate; budget > 0 && !m.Requests.empty();) {
        const int index = m.Requests.front();
        m.Requests.pop_front();
        NavCrowdAgent& a = m.Agent(index);
        if (!a.Used || !a.Queued) continue;
        a.Queued = false;
        m.ProcessRequest(index);
        --budget;
    }

    for (float& clock : m.PhaseClock) clock += dt;
    m.Step(dt, false, 0);
    if (slots > 1) {
        m.Step(m.PhaseClock[static_cast<size_t>(farPhase)], true, farPhase);
        m.PhaseClock[static_cast<size_t>(farPhase)] = 0;
    }
}

}  // namespace engine
