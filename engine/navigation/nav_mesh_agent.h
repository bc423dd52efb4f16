#pragma once
// A walker on the scene's navigation mesh. While enabled it is an agent of the navigation system's
// crowd: given a destination it plans a path, steers along it round other agents and, with
// UpdatePosition / UpdateRotation, moves and turns its object. Enabled before the mesh exists, it
// waits and joins when the mesh is built; disabled (or its object deactivated) it leaves the crowd,
// and re-enabled it joins again where its transform stands.
//
// Positions of the body (nextPosition, SetNextPosition, Warp) are the object's pivot, BaseOffset above
// the mesh; positions of the path (destination, pathEndPosition, corners) lie on the mesh.
// The editor fields may be written directly (picked up before the next crowd step) or through their
// setters (applied at once). Every query is safe off the mesh and reads as "no path".

#include "engine/core/object.h"
#include "engine/navigation/nav_crowd.h"
#include "engine/navigation/nav_types.h"

namespace engine {

class NavigationSystem;

class NavMeshAgent final : public Component {
    TETHER_COMPONENT(NavMeshAgent)
public:
    /// Top speed [m/s]
    float Speed = 3.5f;
    /// Turn rate of the heading [deg/s]
    float AngularSpeed = 120.0f;
    /// Speed change limit [m/s²]
    float Acceleration = 8.0f;
    /// Stops this far short of the destination [m]
    float StoppingDistance = 0.0f;
    /// Slows down to stop at the stopping distance instead of overshooting.
    bool AutoBraking = true;
    /// Asks for the destination again when the mesh is rebuilt under the agent.
    bool AutoRepath = true;
    /// Body radius for avoidance [m]
    float Radius = 0.5f;
    /// Body height [m]
    float Height = 2.0f;
    /// Height of the object's pivot above the mesh [m]
    float BaseOffset = 0.0f;
    /// Bit i set = area i may be walked (-1 = every area).
    int AreaMask = -1;
    /// Local avoidance quality (0 none .. 4 high).
    NavAvoidance Avoidance = NavAvoidance::High;
    /// The crowd moves the object; false: the owner moves it and reports with SetNextPosition.
    bool UpdatePosition = true;
    /// The object turns to face its walk.
    bool UpdateRotation = true;
    /// The object is kept upright while it turns; false keeps its tilt and turns it about world up.
    bool UpdateUpAxis = true;

    void Describe(FieldVisitor& v) override {
        v.Field("Speed", Speed);
        v.Field("AngularSpeed", AngularSpeed);
        v.Field("Acceleration", Acceleration);
        v.Field("StoppingDistance", StoppingDistance);
        v.Field("AutoBraking", AutoBraking);
        v.Field("AutoRepath", AutoRepath);
        v.Field("Radius", Radius);
        v.Field("Height", Height);
        v.Field("BaseOffset", BaseOffset);
        v.Field("AreaMask", AreaMask);
        v.Field("Avoidance", Avoidance);
        v.Field("UpdatePosition", UpdatePosition);
        v.Field("UpdateRotation", UpdateRotation);
        v.Field("UpdateUpAxis", UpdateUpAxis);
    }

    void OnEnable() override;
    void OnDisable() override;

    // --- Path ---
    /// Asks for a path to point; it is searched at this frame's crowd step (pathPending until then).
    /// False, with an error logged, when the agent is not on a mesh.
    bool SetDestination(const Vector3& point);
    /// The destination last asked for (the agent's mesh point when none).
    Vector3 destination() const;
    /// Drops the path; the agent brakes to a halt.
    void ResetPath();
    /// Puts the body at point (nearest mesh point + BaseOffset) without walking, dropping the path;
    /// false when no mesh point is near. The object moves only with UpdatePosition.
    bool Warp(const Vector3& point);
    /// A path from the agent to target on its areas, leaving its own path alone; false when invalid.
    bool CalculatePath(const Vector3& target, NavPath& out) const;
    /// The corners of the path still ahead, starting at the agent.
    void PathCorners(NavPath& out) const;
    bool pathPending() const;
    bool hasPath() const;
    /// Invalid while there is no path.
    NavPathStatus pathStatus() const;
    /// End of the current path (the reachable point nearest the destination when partial).
    Vector3 pathEndPosition() const;
    /// Length of the path still to walk; 0 while no path is known [m]
    float remainingDistance() const;
    /// At the end of its path (within the stopping distance), or given up there after being stuck.
    bool hasArrived() const;
    bool isOnNavMesh() const;

    // --- Motion ---
    /// Velocity the agent wants along its path; zero with nowhere to go [m/s]
    Vector3 desiredVelocity() const;
    /// Current velocity [m/s]
    Vector3 velocity() const;
    /// Overrides the current velocity; the agent accelerates from it back to its desired velocity [m/s]
    void SetVelocity(const Vector3& velocity);
    /// Where the simulation has the body (pivot).
    Vector3 nextPosition() const;
    /// The owner moved the body: the agent follows along the mesh (re-placed after a jump over 1 m).
    /// With UpdatePosition the object moves there too.
    void SetNextPosition(const Vector3& position);
    bool isStopped() const { return m_Stopped; }
    /// Holds the agent still (braking) while it keeps its path.
    void SetStopped(bool stopped);

    // --- Settings (setters apply at once) ---
    float GetSpeed() const { return Speed; }
    void SetSpeed(float speed);
    float GetAngularSpeed() const { return AngularSpeed; }
    void SetAngularSpeed(float degreesPerSecond);
    float GetAcceleration() const { return Acceleration; }
    void SetAcceleration(float acceleration);
    float GetStoppingDistance() const { return StoppingDistance; }
    void SetStoppingDistance(float distance);
    bool GetAutoBraking() const { return AutoBraking; }
    void SetAutoBraking(bool on);
    bool GetAutoRepath() const { return AutoRepath; }
    void SetAutoRepath(bool on) { AutoRepath = on; }
    float GetRadius() const { return Radius; }
    void SetRadius(float radius);
    float GetHeight() const { return Height; }
    void SetHeight(float height);
    float GetBaseOffset() const { return BaseOffset; }
    /// Moves the object to the new height over the mesh at once (with UpdatePosition).
    void SetBaseOffset(float offset);
    int GetAreaMask() const { return AreaMask; }
    /// A new mask re-plans the current path.
    void SetAreaMask(int mask);
    NavAvoidance GetAvoidance() const { return Avoidance; }
    void SetAvoidance(NavAvoidance quality);
    bool GetUpdatePosition() const { return UpdatePosition; }
    /// Turned back on, the object jumps to nextPosition at once.
    void SetUpdatePosition(bool on);
    bool GetUpdateRotation() const { return UpdateRotation; }
    /// Turned back on, the heading starts from the object's current facing.
    void SetUpdateRotation(bool on);
    bool GetUpdateUpAxis() const { return UpdateUpAxis; }
    /// Turned on (with UpdateRotation), a tilted object is stood upright at once.
    void SetUpdateUpAxis(bool on);
    /// How much care the crowd spends on the agent (see NavDetail); full until told otherwise.
    NavDetail Detail() const { return m_Detail; }
    void SetDetail(NavDetail detail);
    /// Far from the player or out of sight: stepped less often with cheaper avoidance.
    bool IsFar() const { return m_Detail == NavDetail::Far; }
    /// Far, or back to full detail.
    void SetFar(bool far) { SetDetail(far ? NavDetail::Far : NavDetail::Full); }

    /// The crowd's handle; invalid while the agent waits for a mesh.
    NavAgentId Id() const { return m_Id; }

private:
    friend class NavigationSystem;
    NavAgentParams Params() const;
    NavCrowd* JoinedCrowd() const;
    void ApplyParams();
    /// Fields written directly and transforms moved by others since the last step reach the crowd.
    void BeforeStep(NavCrowd& crowd);
    /// The step's result goes to the object.
    void AfterStep(NavCrowd& crowd);
    void OnJoined(NavCrowd& crowd, NavAgentId id);
    void PlaceObject(NavCrowd& crowd);
    void WriteRotation(float heading);

    NavigationSystem* m_System = nullptr;
    int m_SystemIndex = -1;
    NavAgentId m_Id;
    NavAgentParams m_Applied;
    bool m_Stopped = false;
    NavDetail m_Detail = NavDetail::Full;
    // What the agent last wrote to its object, to notice when something else moved it.
    Vector3 m_PlacedAt;      // the pivot the agent asked for
    Vector3 m_WrittenPosition;  // the transform's position read back after that
    Quaternion m_WrittenRotation;
    float m_WrittenHeading = 0;  // [deg]
};

}  // namespace engine
