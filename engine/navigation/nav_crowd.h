#pragma once
// The walking agents of one scene on one navigation mesh. Agents are steered along their paths
// with local avoidance; the owner of an agent (a component) reads where it wants to go and may
// move its body itself. Main thread only; the mesh must outlive the crowd.

#include <cstdint>
#include <memory>

#include "engine/math/quaternion.h"
#include "engine/math/vector.h"
#include "engine/navigation/nav_types.h"

namespace engine {

class NavMesh;

/// Handle of an agent; stays invalid after the agent is removed.
struct NavAgentId {
    std::uint32_t Value = 0;
    explicit operator bool() const { return Value != 0; }
    bool operator==(const NavAgentId&) const = default;
};

enum class NavAvoidance { None, Low, Medium, Good, High };

/// How much care the crowd spends on an agent; its owner chooses (the city's population by distance to
/// the player and by what the camera sees).
enum class NavDetail {
    /// Every frame with its own Avoidance, the full look-out and its path straightened every frame.
    Full,
    /// An ordinary walker in view, not close to the player: every frame, with avoidance no better than
    /// NavCrowdSettings::ReducedAvoidance, a shorter look-out and its path straightened every few frames.
    Reduced,
    /// Far or out of sight: every NavCrowdSettings::FarUpdateInterval frames with FarAvoidance.
    Far,
};

struct NavAgentParams {
    /// Body radius for avoidance [m]
    float Radius = 0.5f;
    /// Body height [m]
    float Height = 2.0f;
    /// Top speed [m/s]
    float Speed = 3.5f;
    /// Speed change limit [m/s²]
    float Acceleration = 8.0f;
    /// Turn rate of the reported heading [deg/s]
    float AngularSpeed = 120.0f;
    /// Stops this far short of the end of the path [m]
    float StoppingDistance = 0.0f;
    /// Slows down so as to stop at the stopping distance instead of running past it.
    bool AutoBraking = true;
    NavAreaMask AreaMask = kAllNavAreas;
    NavAvoidance Avoidance = NavAvoidance::High;
    /// True: the crowd moves the agent and the owner copies Position(). False: the owner moves its body
    /// and reports it with SetOwnerPosition() every frame; the agent plans and steers from there.
    bool UpdatePosition = true;
    NavDetail Detail = NavDetail::Full;

    bool operator==(const NavAgentParams&) const = default;
};

struct NavCrowdSettings {
    /// Agents at once [1..65535]
    int MaxAgents = 512;
    /// Largest agent radius expected; sizes the neighbour grid [m]
    float MaxAgentRadius = 1.0f;
    /// Path searches started per Update; later requests stay pending to the next frames [>= 1]
    int MaxPathRequestsPerUpdate = 32;
    /// Far agents are stepped once every this many updates, spread over the frames [>= 1]
    int FarUpdateInterval = 4;
    /// Best avoidance of far agents, and of reduced ones; an agent never gets better than its own.
    NavAvoidance FarAvoidance = NavAvoidance::None;
    NavAvoidance ReducedAvoidance = NavAvoidance::Low;
    /// Closer than this to the end of the path (beyond the stopping distance) counts as arrived [m]
    float ArriveTolerance = 0.05f;
    /// An agent that moved less than StuckDistance over StuckTime while it should walk is given up as
    /// arrived where it stands [m] [s]
    float StuckDistance = 0.2f;
    float StuckTime = 2.0f;
    /// Half size of the box in which a destination looks for the mesh [m]
    Vector3 DestinationExtents{2.0f, 4.0f, 2.0f};
};

class NavCrowd {
public:
    NavCrowd(const NavMesh& mesh, const NavCrowdSettings& settings = {});
    ~NavCrowd();
    NavCrowd(const NavCrowd&) = delete;
    NavCrowd& operator=(const NavCrowd&) = delete;

    /// Adds an agent at the nearest mesh point; off the mesh it exists but is not on it (IsOnNavMesh false).
    /// Throws NavigationError when the crowd is full or more than 16 area masks are in use.
    NavAgentId AddAgent(const Vector3& position, const NavAgentParams& params = {});
    void RemoveAgent(NavAgentId id);
    bool Contains(NavAgentId id) const;
    int AgentCount() const;

    /// Advances every agent by dt [s]: starts pending path searches, steers, moves.
    void Update(float dt);

    const NavAgentParams& Params(NavAgentId id) const;
    /// Replaces all parameters; a new area mask re-plans the current path.
    void SetParams(NavAgentId id, const NavAgentParams& params);
    void SetSpeed(NavAgentId id, float speed);
    void SetAreaMask(NavAgentId id, NavAreaMask mask);
    void SetDetail(NavAgentId id, NavDetail detail);
    /// Far, or back to full detail.
    void SetFar(NavAgentId id, bool far);

    /// Asks for a path to point; it is searched in a later Update (PathPending until then), the old path
    /// is followed meanwhile. Returns false when the agent is not on the mesh.
    bool SetDestination(NavAgentId id, const Vector3& point);
    /// The destination last asked for (the agent's position when none).
    Vector3 Destination(NavAgentId id) const;
    /// Drops the path and the destination; the agent brakes to a halt.
    void ResetPath(NavAgentId id);
    /// Puts the agent at the nearest mesh point without walking, dropping its path; false when off the mesh.
    bool Warp(NavAgentId id, const Vector3& point);
    /// The owner's body position, for agents with UpdatePosition false.
    void SetOwnerPosition(NavAgentId id, const Vector3& point);
    /// Moves the agent to point now, keeping its path: along the mesh from where it stands (walls stop it),
    /// or placed afresh at the nearest mesh point when point is over 1 m away or the agent is off the mesh
    /// (its path is then searched again). False when no mesh point is near point.
    bool SetPosition(NavAgentId id, const Vector3& point);
    /// Holds the agent still (braking) while it keeps its path.
    void SetStopped(NavAgentId id, bool stopped);
    bool IsStopped(NavAgentId id) const;

    /// Where the agent is (the owner's position, on the mesh, when it moves the body itself).
    Vector3 Position(NavAgentId id) const;
    /// Where the simulation put the agent in the last Update.
    Vector3 NextPosition(NavAgentId id) const;
    /// Current velocity [m/s]
    Vector3 Velocity(NavAgentId id) const;
    /// Overrides the current velocity; the agent accelerates from it back to its desired velocity [m/s]
    void SetVelocity(NavAgentId id, const Vector3& velocity);
    /// Velocity the agent wants along its path after avoidance; zero when it has nowhere to go [m/s]
    Vector3 DesiredVelocity(NavAgentId id) const;
    /// Heading turned towards the direction of motion at the agent's angular speed.
    Quaternion Rotation(NavAgentId id) const;
    /// The same heading about the vertical axis [deg]
    float Heading(NavAgentId id) const;
    void SetRotation(NavAgentId id, const Quaternion& rotation);

    bool PathPending(NavAgentId id) const;
    bool HasPath(NavAgentId id) const;
    NavPathStatus PathStatus(NavAgentId id) const;
    /// End of the current path (the reachable point nearest the destination when partial).
    Vector3 PathEndPosition(NavAgentId id) const;
    /// Length of the path still to walk; 0 while no path is known [m]
    float RemainingDistance(NavAgentId id) const;
    /// The corners still ahead on the current path, starting at the agent.
    void PathCorners(NavAgentId id, NavPath& out) const;
    /// At the end of its path (within the stopping distance), or given up there after being stuck.
    bool HasArrived(NavAgentId id) const;
    bool IsStuck(NavAgentId id) const;
    bool IsOnNavMesh(NavAgentId id) const;

    /// A path from the agent to point on the agent's areas, without changing the agent's own path.
    bool CalculatePath(NavAgentId id, const Vector3& point, NavPath& out) const;

    const NavMesh& Mesh() const { return m_Mesh; }

    struct Impl;

private:
    const NavMesh& m_Mesh;
    std::unique_ptr<Impl> m_Impl;
};

}  // namespace engine
