/*
 * Links a scene object to an agent in a NavCrowd and keeps the two in step. OnEnable registers
 * with the navigation system, and OnJoined stores the agent id, from which point calls reach the
 * crowd. BeforeStep hands over changed settings and any move or turn made from outside; AfterStep
 * copies the simulated place and heading back to the object. The last written values are
 * remembered to tell the component's own writes from those of others. Without a crowd, queries
 * return neutral values and settings just stay in their fields.
 */
#include "engine/navigation/nav_mesh_agent.h"

#include "engine/core/world.h"
#include "engine/log/log.h"
#include "engine/navigation/navigation_system.h"

namespace engine {

namespace {
// BaseOffset is the object's height above its mesh point: added on the way from crowd to object,
// subtracted on the way back.
Vector3 Up(float offset) { return {0, offset, 0}; }
}  // namespace

void NavMeshAgent::OnEnable() {
    m_System = NavigationSystem::Of(GetWorld());
    if (m_System) m_System->Add(this);
}

void NavMeshAgent::OnDisable() {
    if (m_System) m_System->Remove(this);
    // m_Id keeps its value, but JoinedCrowd() returns null without a system, so later calls no
    // longer reach the crowd.
    m_System = nullptr;
}

// Everything the crowd needs to know, in one comparable value. BaseOffset, UpdateRotation and
// UpdateUpAxis are left out because this component applies them itself.
NavAgentParams NavMeshAgent::Params() const {
    NavAgentParams p;
    p.Radius = Radius;
    p.Height = Height;
    p.Speed = Speed;
    p.Acceleration = Acceleration;
    p.AngularSpeed = AngularSpeed;
    p.StoppingDistance = StoppingDistance;
    p.AutoBraking = AutoBraking;
    p.AreaMask = static_cast<NavAreaMask>(AreaMask);
    p.Avoidance = Avoidance;
    p.UpdatePosition = UpdatePosition;
    p.Detail = m_Detail;
    return p;
}

// Null until the agent has an id, while it is disabled, or when the system has no crowd. Callers
// have to handle null.
NavCrowd* NavMeshAgent::JoinedCrowd() const { return m_Id && m_System ? m_System->Crowd() : nullptr; }

void NavMeshAgent::ApplyParams() {
    NavCrowd* crowd = JoinedCrowd();
    if (!crowd) return;
    const NavAgentParams p = Params();
    // BeforeStep calls this each time, so unchanged settings must cost no more than a comparison.
    // It also means fields changed without their setter still get through.
    if (p == m_Applied) return;
    try {
        crowd->SetParams(m_Id, p);
        m_Applied = p;
    } catch (const NavigationError& e) {
        // More area masks than the crowd can hold: the agent keeps its old ones.
        Log().error("NavMeshAgent on '{}': {}", GetObject()->Path(), e.what());
        // Putting the old mask back stops the same refusal from repeating on each step. m_Applied
        // stays as it was, so other settings changed at the same time differ from it and are sent
        // by the next call.
        AreaMask = static_cast<int>(m_Applied.AreaMask);
    }
}

void NavMeshAgent::OnJoined(NavCrowd& crowd, NavAgentId id) {
    m_Id = id;
    // Counts the current settings as already sent, so the next ApplyParams only acts on later
    // changes.
    m_Applied = Params();
    const Transform& t = GetTransform();
    crowd.SetRotation(id, t.Rotation());
    // SetStopped may have been called before there was a crowd; the remembered value is delivered
    // here.
    crowd.SetStopped(id, m_Stopped);
    m_WrittenRotation = t.Rotation();
    // Read back after SetRotation, so later comparisons use the crowd's own heading value.
    m_WrittenHeading = crowd.Heading(id);
    m_PlacedAt = m_WrittenPosition = t.Position();
    // Enabled agents stand on the mesh at once, as a spawned walker should.
    if (UpdatePosition && crowd.IsOnNavMesh(id)) PlaceObject(crowd);
}

void NavMeshAgent::PlaceObject(NavCrowd& crowd) {
    const Vector3 target = crowd.NextPosition(m_Id) + Up(BaseOffset);
    // Compares with the last requested target, not with the transform, so an agent standing still
    // causes no transform writes.
    if (target == m_PlacedAt) return;
    Transform& t = GetTransform();
    t.SetPosition(target);
    m_PlacedAt = target;
    // Reads the position back because the transform may return a slightly different value than was
    // set. Storing target instead could make BeforeStep take that difference for a move from
    // outside.
    m_WrittenPosition = t.Position();
}

void NavMeshAgent::WriteRotation(float heading) {
    Transform& t = GetTransform();
    if (UpdateUpAxis) {
        // Sets the yaw alone, which removes any pitch and roll.
        t.SetRotation(Quaternion::Euler(0, heading, 0));
    } else {
        // Turns by the change in heading only, so the object keeps its tilt. DeltaAngle takes the
        // short way round: from 350 to 10 degrees is +20, not -340.
        t.SetRotation(Quaternion::AngleAxis(mathf::DeltaAngle(m_WrittenHeading, heading), Vector3::Up()) * t.Rotation());
    }
    m_WrittenHeading = heading;
    m_WrittenRotation = t.Rotation();
}

void NavMeshAgent::BeforeStep(NavCrowd& crowd) {
    ApplyParams();
    const Transform& t = GetTransform();
    if (UpdatePosition) {
        const Vector3 now = t.Position();
        if (now != m_WrittenPosition) {
            // Moved by someone else: the agent follows its object.
            crowd.SetPosition(m_Id, now - Up(BaseOffset));
            // m_PlacedAt changes as well, so that PlaceObject compares with where the object is
            // now and writes again if the simulation ends up elsewhere.
            m_PlacedAt = m_WrittenPosition = now;
        }
    }
    if (UpdateRotation) {
        const Quaternion now = t.Rotation();
        if (!(now == m_WrittenRotation)) {
            crowd.SetRotation(m_Id, now);
            m_WrittenRotation = now;
            // The next turn is measured from this heading; with the old one, WriteRotation would
            // add the outside turn a second time.
            m_WrittenHeading = crowd.Heading(m_Id);
        }
    }
}

void NavMeshAgent::AfterStep(NavCrowd& crowd) {
    // Off the mesh there is no simulated place to copy, so the object stays as it is.
    if (!crowd.IsOnNavMesh(m_Id)) return;
    if (UpdatePosition) PlaceObject(crowd);
    if (UpdateRotation) {
        const float heading = crowd.Heading(m_Id);
        if (heading != m_WrittenHeading) WriteRotation(heading);
    }
}

// --- Path --------------------------------------------------------------------------------

bool NavMeshAgent::SetDestination(const Vector3& point) {
    NavCrowd* crowd = JoinedCrowd();
    if (!crowd || !crowd->SetDestination(m_Id, point)) {
        Log().error("NavMeshAgent on '{}': SetDestination needs an active agent placed on a navigation mesh",
                    GetObject()->Path());
        return false;
    }
    return true;
}

Vector3 NavMeshAgent::destination() const {
    const NavCrowd* crowd = JoinedCrowd();
    // Without a crowd the agent's own ground point stands in, as if it were already at its
    // destination.
    return crowd ? crowd->Destination(m_Id) : GetTransform().Position() - Up(BaseOffset);
}

void NavMeshAgent::ResetPath() {
    if (NavCrowd* crowd = JoinedCrowd()) crowd->ResetPath(m_Id);
}

bool NavMeshAgent::Warp(const Vector3& point) {
    NavCrowd* crowd = JoinedCrowd();
    // point is where the object should be, so the offset comes off first. If the crowd refuses,
    // the object is not moved.
    if (!crowd || !crowd->Warp(m_Id, point - Up(BaseOffset))) return false;
    if (UpdatePosition) PlaceObject(*crowd);
    return true;
}

bool NavMeshAgent::CalculatePath(const Vector3& target, NavPath& out) const {
    if (const NavCrowd* crowd = JoinedCrowd()) return crowd->CalculatePath(m_Id, target, out);
    out.Status = NavPathStatus::Invalid;
    out.Corners.clear();
    return false;
}

void NavMeshAgent::PathCorners(NavPath& out) const {
    if (const NavCrowd* crowd = JoinedCrowd()) return crowd->PathCorners(m_Id, out);
    out.Status = NavPathStatus::Invalid;
    out.Corners.clear();
}

bool NavMeshAgent::pathPending() const {
    const NavCrowd* crowd = JoinedCrowd();
    return crowd && crowd->PathPending(m_Id);
}

bool NavMeshAgent::hasPath() const {
    const NavCrowd* crowd = JoinedCrowd();
    return crowd && crowd->HasPath(m_Id);
}

NavPathStatus NavMeshAgent::pathStatus() const {
    const NavCrowd* crowd = JoinedCrowd();
    return crowd ? crowd->PathStatus(m_Id) : NavPathStatus::Invalid;
}

Vector3 NavMeshAgent::pathEndPosition() const {
    const NavCrowd* crowd = JoinedCrowd();
    return crowd ? crowd->PathEndPosition(m_Id) : GetTransform().Position() - Up(BaseOffset);
}

float NavMeshAgent::remainingDistance() const {
    const NavCrowd* crowd = JoinedCrowd();
    // 0 is also the answer without a crowd, so it does not prove arrival; hasArrived() returns
    // false in that case.
    return crowd ? crowd->RemainingDistance(m_Id) : 0.0f;
}

bool NavMeshAgent::hasArrived() const {
    const NavCrowd* crowd = JoinedCrowd();
    return crowd && crowd->HasArrived(m_Id);
}

bool NavMeshAgent::isOnNavMesh() const {
    const NavCrowd* crowd = JoinedCrowd();
    return crowd && crowd->IsOnNavMesh(m_Id);
}

// --- Motion ------------------------------------------------------------------------------

Vector3 NavMeshAgent::desiredVelocity() const {
    const NavCrowd* crowd = JoinedCrowd();
    return crowd ? crowd->DesiredVelocity(m_Id) : Vector3::Zero();
}

Vector3 NavMeshAgent::velocity() const {
    const NavCrowd* crowd = JoinedCrowd();
    return crowd ? crowd->Velocity(m_Id) : Vector3::Zero();
}

void NavMeshAgent::SetVelocity(const Vector3& v) {
    if (NavCrowd* crowd = JoinedCrowd()) crowd->SetVelocity(m_Id, v);
}

Vector3 NavMeshAgent::nextPosition() const {
    const NavCrowd* crowd = JoinedCrowd();
    // Given as an object position, offset included, to match what SetNextPosition takes.
    return crowd ? crowd->NextPosition(m_Id) + Up(BaseOffset) : GetTransform().Position();
}

void NavMeshAgent::SetNextPosition(const Vector3& position) {
    NavCrowd* crowd = JoinedCrowd();
    if (!crowd) return;
    // A far agent that follows its body takes the body's place when it next steps, frames away:
    // moving it along the mesh every frame between would be work nobody reads.
    if (!UpdatePosition && IsFar()) return crowd->SetOwnerPosition(m_Id, position - Up(BaseOffset));
    crowd->SetPosition(m_Id, position - Up(BaseOffset));
    // Places the object at the point the crowd settled on, which may differ from the one asked
    // for.
    if (UpdatePosition) PlaceObject(*crowd);
}

void NavMeshAgent::SetStopped(bool stopped) {
    // Stored even without a crowd, so that OnJoined can pass it on.
    m_Stopped = stopped;
    if (NavCrowd* crowd = JoinedCrowd()) crowd->SetStopped(m_Id, stopped);
}

// --- Settings ----------------------------------------------------------------------------

void NavMeshAgent::SetSpeed(float speed) {
    // The setters store the field first because ApplyParams builds its parameters from the fields.
    // Before joining it returns at once and the value simply waits.
    Speed = speed;
    ApplyParams();
}

void NavMeshAgent::SetAngularSpeed(float degreesPerSecond) {
    AngularSpeed = degreesPerSecond;
    ApplyParams();
}

void NavMeshAgent::SetAcceleration(float acceleration) {
    Acceleration = acceleration;
    ApplyParams();
}

void NavMeshAgent::SetStoppingDistance(float distance) {
    StoppingDistance = distance;
    ApplyParams();
}

void NavMeshAgent::SetAutoBraking(bool on) {
    AutoBraking = on;
    ApplyParams();
}

void NavMeshAgent::SetRadius(float radius) {
    Radius = radius;
    ApplyParams();
}

void NavMeshAgent::SetHeight(float height) {
    Height = height;
    ApplyParams();
}

void NavMeshAgent::SetBaseOffset(float offset) {
    BaseOffset = offset;
    NavCrowd* crowd = JoinedCrowd();
    // The offset is not part of the crowd's parameters, so the object is moved here: going from 0
    // to 0.5 lifts it by 0.5 at once.
    if (crowd && UpdatePosition && crowd->IsOnNavMesh(m_Id)) PlaceObject(*crowd);
}

void NavMeshAgent::SetAreaMask(int mask) {
    AreaMask = mask;
    // If the crowd refuses the mask, AreaMask holds the previous one again after this call.
    ApplyParams();
}

void NavMeshAgent::SetAvoidance(NavAvoidance quality) {
    Avoidance = quality;
    ApplyParams();
}

void NavMeshAgent::SetUpdatePosition(bool on) {
    const bool was = UpdatePosition;
    UpdatePosition = on;
    ApplyParams();
    NavCrowd* crowd = JoinedCrowd();
    if (!crowd || was || !on) return;
    // Back in charge: the object jumps to where the simulation has walked meanwhile.
    m_PlacedAt = Vector3{1e30f, 1e30f, 1e30f};
    PlaceObject(*crowd);
}

void NavMeshAgent::SetUpdateRotation(bool on) {
    const bool was = UpdateRotation;
    UpdateRotation = on;
    NavCrowd* crowd = JoinedCrowd();
    if (!crowd || was || !on) return;
    const Transform& t = GetTransform();
    // The other way round from SetUpdatePosition: here the crowd takes over the object's present
    // rotation, so the object does not jump.
    crowd->SetRotation(m_Id, t.Rotation());
    m_WrittenRotation = t.Rotation();
    m_WrittenHeading = crowd->Heading(m_Id);
}

void NavMeshAgent::SetUpdateUpAxis(bool on) {
    const bool was = UpdateUpAxis;
    UpdateUpAxis = on;
    NavCrowd* crowd = JoinedCrowd();
    // Levels the object at once; AfterStep would leave it tilted until the heading next changed.
    if (crowd && on && !was && UpdateRotation) WriteRotation(crowd->Heading(m_Id));
}

void NavMeshAgent::SetDetail(NavDetail detail) {
    if (detail == m_Detail) return;
    m_Detail = detail;
    // The detail level travels with the other parameters, so the crowd learns of it here.
    ApplyParams();
}

}  // namespace engine
