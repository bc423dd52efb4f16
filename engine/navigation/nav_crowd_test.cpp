/*
 * Drives NavCrowd through whole walks on a real navigation mesh and checks what a caller can
 * observe: pending and finished path requests, remaining distance, wanted velocity, arrival, and
 * handles. The tests share one expensive mesh, while each gets a crowd of its own, so agents never
 * carry over. A typical test adds an agent, sends it to a point and calls Update in fixed steps,
 * because a request is planned inside Update and not in SetDestination. Several tests build
 * further local crowds to compare settings, or to compare one walk with a reference. Tolerances
 * are loose where walking is simulated and exact where a state is simply set.
 */
#include "engine/navigation/nav_crowd.h"

#include <algorithm>
#include <cmath>

#include <gtest/gtest.h>

#include "engine/navigation/nav_mesh.h"
#include "engine/navigation/test_support/street_block.h"

using namespace engine;
using namespace engine::test;

namespace {

// The fixed step keeps runs repeatable, and the frame counts below rely on it: 120 updates are 2
// s.
constexpr float kDt = 1.0f / 60.0f;

class CrowdTest : public ::testing::Test {
protected:
    // Built once for the suite and before any fixture object exists, which the crowd member needs
    // because its initializer dereferences the pointer.
    static void SetUpTestSuite() { s_Mesh = new NavMesh(StreetBlockInput(), StreetBlockSettings()); }
    static void TearDownTestSuite() {
        delete s_Mesh;
        s_Mesh = nullptr;
    }
    static NavMesh* s_Mesh;

    // GoogleTest makes a new fixture object for each test, so this crowd starts empty every time
    // while the mesh is reused.
    NavCrowd crowd{*s_Mesh};

    static NavAgentParams Walker() {
        NavAgentParams p;
        p.Radius = 0.4f;
        p.Height = 1.8f;
        return p;
    }
    // A mask holds one bit per area, so the area's index is turned into a bit: index 3 would give
    // 8.
    NavAreaMask Ped() const { return 1u << s_Mesh->AreaIndex("Ped"); }

    // Steps until the agent has arrived or the time is up; returns the seconds taken (or the limit).
    float RunUntilArrived(NavAgentId id, float limit) {
        float t = 0;
        while (t < limit) {
            crowd.Update(kDt);
            t += kDt;
            // Update clears the pending state when it plans the request, so an arrival counts only
            // once the latest destination has been planned.
            if (!crowd.PathPending(id) && crowd.HasArrived(id)) break;
        }
        // On a timeout this is the limit or up to one step more, so callers that need an arrival
        // compare with a smaller time or check HasArrived.
        return t;
    }
    void Run(float seconds) {
        for (float t = 0; t < seconds; t += kDt) crowd.Update(kDt);
    }
    // Length on the ground plane. Height is left out because agents stand on the mesh, slightly
    // above the ground heights the tests write down.
    static float Flat(const Vector3& v) { return std::sqrt(v.x * v.x + v.z * v.z); }
};

NavMesh* CrowdTest::s_Mesh = nullptr;

}  // namespace

TEST_F(CrowdTest, AFreshDestinationIsPendingUntilTheNextUpdate) {
    const NavAgentId id = crowd.AddAgent({-15, 0, -20}, Walker());
    ASSERT_TRUE(crowd.IsOnNavMesh(id));
    EXPECT_FALSE(crowd.HasPath(id));
    ASSERT_TRUE(crowd.SetDestination(id, {-15, 0, 20}));
    EXPECT_TRUE(crowd.PathPending(id));
    EXPECT_FALSE(crowd.HasPath(id));
    // Without a path the distance reads 0, the same as at the goal, so a caller must not take 0
    // alone for an arrival.
    EXPECT_EQ(crowd.RemainingDistance(id), 0.0f);
    EXPECT_EQ(crowd.DesiredVelocity(id), Vector3::Zero());
    EXPECT_EQ(crowd.Destination(id), (Vector3{-15, 0, 20}));

    // One update both plans the request and takes the first step, so the path is visible right
    // after it.
    crowd.Update(kDt);
    EXPECT_FALSE(crowd.PathPending(id));
    EXPECT_TRUE(crowd.HasPath(id));
    EXPECT_EQ(crowd.PathStatus(id), NavPathStatus::Complete);
    // From z -20 to z 20 is 40 m; the slack covers the first step.
    EXPECT_NEAR(crowd.RemainingDistance(id), 40.0f, 0.5f);
    EXPECT_NEAR(crowd.PathEndPosition(id).z, 20.0f, 0.1f);
}

TEST_F(CrowdTest, RequestsBeyondTheBudgetStayPendingForLaterFrames) {
    NavCrowdSettings settings;
    settings.MaxPathRequestsPerUpdate = 2;
    NavCrowd busy(*s_Mesh, settings);
    NavAgentId ids[5];
    for (int i = 0; i < 5; ++i) {
        // Starts are 2 m apart, more than two radii of 0.4, and each agent walks straight ahead in
        // its own lane.
        ids[i] = busy.AddAgent({-20.0f + static_cast<float>(i) * 2, 0, -20}, Walker());
        busy.SetDestination(ids[i], {-20.0f + static_cast<float>(i) * 2, 0, 20});
    }
    // Five requests at two per update leave 5 - 2 = 3, then 3 - 2 = 1, and the third update has
    // budget to spare for the last one.
    const int pendingAfter[3] = {3, 1, 0};
    for (int frame = 0; frame < 3; ++frame) {
        busy.Update(kDt);
        int pending = 0;
        for (NavAgentId id : ids) pending += busy.PathPending(id) ? 1 : 0;
        EXPECT_EQ(pending, pendingAfter[frame]) << "after update " << frame + 1;
    }
}

TEST_F(CrowdTest, WalksAroundTheBuildingWithShrinkingRemainingDistanceAndSteadyDesiredVelocity) {
    NavAgentParams params = Walker();
    const NavAgentId id = crowd.AddAgent({15, 0, -15}, params);
    const Vector3 goal{15, 0, 15};
    crowd.SetDestination(id, goal);
    crowd.Update(kDt);
    const float start = crowd.RemainingDistance(id);
    EXPECT_GT(start, 31.0f);  // longer than the straight line through the building

    float last = start, t = 0;
    int checkedFrames = 0;
    NavPath corners;
    while (!crowd.HasArrived(id) && t < 30) {
        crowd.Update(kDt);
        t += kDt;
        const float remaining = crowd.RemainingDistance(id);
        // Each frame is compared with the one before, so a jump in the distance shows up even if
        // the walk still ends well. The 2 cm allow for small corrections.
        EXPECT_LE(remaining, last + 0.02f) << "at " << t << " s";
        last = remaining;
        const Vector3 desired = crowd.DesiredVelocity(id);
        // Leaves out the start, where the agent is still speeding up, and the last 3 m, where
        // SteeringSpeed may lower the speed to brake for the end.
        if (t > 1.0f && remaining > 3.0f) {
            ++checkedFrames;
            EXPECT_NEAR(desired.Magnitude(), params.Speed, 0.35f) << "at " << t << " s";
            crowd.PathCorners(id, corners);
            // Must stop the test on failure, since the second corner is read next.
            ASSERT_GE(corners.Corners.size(), 2u);
            // Along the path; close to a corner the agent already turns towards the one after.
            const Vector3 toNext = corners.Corners[1] - crowd.Position(id);
            if (Flat(toNext) > 2.0f) {
                // A dot product of 0.9 allows about 26 degrees between the wanted direction and
                // the next corner.
                EXPECT_GT(Vector3::Dot(desired.Normalized(), toNext.Normalized()), 0.9f) << "at " << t << " s";
            }
            // The agent must never be within the square x 9 to 21, z -6 to 6, which the building
            // stands on.
            EXPECT_FALSE(std::fabs(crowd.Position(id).x - 15) < 6 && std::fabs(crowd.Position(id).z) < 6);
        }
    }
    // 300 frames are 5 s of walking; without this the checks in the window could pass by never
    // running.
    EXPECT_GT(checkedFrames, 300);
    ASSERT_TRUE(crowd.HasArrived(id));
    // About path length / speed plus starting and braking.
    EXPECT_NEAR(t, start / params.Speed, 2.0f);
    EXPECT_LT(crowd.RemainingDistance(id), 0.1f);
    EXPECT_LT(Vector3::Distance(crowd.Position(id), goal), 0.15f);
    // Once Arrived is set, SteeringSpeed returns 0, so nothing drives the agent any more.
    EXPECT_EQ(crowd.DesiredVelocity(id), Vector3::Zero());
    Run(0.5f);
    EXPECT_LT(crowd.Velocity(id).Magnitude(), 0.05f);
    // Arrival does not drop the path, so its end and remaining distance can still be read.
    EXPECT_TRUE(crowd.HasPath(id));
    EXPECT_FALSE(crowd.IsStuck(id));
}

// A chaser given a destination that moves a little every frame (a fighter after a walking hero)
// keeps a path as long as a fresh search from where it stands would find (a second crowd's agent
// put there and sent to the same point), whether the point slides along open ground, through a
// building's edge (off the mesh), up onto a platform nobody can reach, or across a thin wall, where
// the way to the other side goes round its end.
TEST_F(CrowdTest, AMovingDestinationKeepsThePathAFreshSearchWouldFind) {
    NavBuildInput walled;
    walled.AddQuad({-20, 0, -20}, {-20, 0, 20}, {20, 0, 20}, {20, 0, -20});
    const NavBox wall{{0, 1.5f, -5}, {0.3f, 3, 30}, 0};  // x -0.15..0.15, z -20..10: open beyond z 10
    walled.AddBoxSurfaces(wall);
    // The box is given both as surfaces and as an obstacle, so the same wall serves both inputs of
    // the mesh build.
    walled.Obstacles = {wall};
    const NavMesh wallMesh(walled, StreetBlockSettings());
    struct Case {
        const char* Name;
        const NavMesh* Mesh;
        Vector3 Chaser, From, To;
        float Rise;  // the point jumps up by this halfway along [m]
    };
    // The building and wall cases make Retarget's slide end more than 1 cm from the point, so it
    // gives way to a full search. In the platform case the 3 m rise exceeds kRetargetRise of 0.5
    // m, which also forces a search.
    const Case cases[] = {
        {"along the building", s_Mesh, {24, 0, -14}, {7.5f, 0, -12}, {7.5f, 0, 12}, 0},
        {"through the building's edge", s_Mesh, {15, 0, -15}, {10, 0, -9}, {10, 0, 9}, 0},
        {"onto the platform", s_Mesh, {-5, 0, 10}, {-12, 0, 20}, {-20, 0, 20}, 3.0f},
        {"across a thin wall", &wallMesh, {-5, 0, -10}, {-3, 0, -10}, {3, 0, -10}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // Both crowds use the same mesh but do not know of each other's agents, so the probe can
        // be put on the chaser's spot without pushing it aside.
        NavCrowd local(*c.Mesh), probe(*c.Mesh);
        const NavAgentId id = local.AddAgent(c.Chaser, Walker());
        const NavAgentId fresh = probe.AddAgent(c.Chaser, Walker());
        constexpr int kFrames = 900;  // 15 s: the point walks at about 1.3 m/s
        float worst = 0;
        int compared = 0;
        Vector3 point = c.From;
        for (int i = 0; i <= kFrames; ++i) {
            const float u = static_cast<float>(i) / kFrames;
            // The fastest point covers 24 m in 900 frames, about 2.7 cm a frame. That is far below
            // kRetargetReach of 1 m, so distance alone never stops the slide. The rise is added
            // from frame 450 on.
            point = c.From + (c.To - c.From) * u + Vector3{0, u >= 0.5f ? c.Rise : 0.0f, 0};
            ASSERT_TRUE(local.SetDestination(id, point));
            local.Update(kDt);
            // Samples every tenth frame. Frames where the chaser has no finished path are skipped,
            // as there is nothing to compare.
            if (i % 10 || local.PathPending(id) || !local.HasPath(id)) continue;
            ASSERT_TRUE(probe.Warp(fresh, local.Position(id)));
            ASSERT_TRUE(probe.SetDestination(fresh, point));
            // The probe also walks one step here, so it is read slightly further on than the
            // chaser; the 0.3 m limit leaves room for that.
            probe.Update(kDt);
            ASSERT_TRUE(probe.HasPath(fresh));
            worst = std::max(worst, std::fabs(local.RemainingDistance(id) - probe.RemainingDistance(fresh)));
            ++compared;
        }
        // Frames 0 to 900 give 91 samples, so at most 10 may be skipped.
        EXPECT_GT(compared, 80);
        EXPECT_LT(worst, 0.3f);
        // The point now rests, and the chaser gets up to 50 s more to walk the rest of its last
        // path.
        for (int i = 0; i < 3000 && !local.HasArrived(id); ++i) local.Update(kDt);
        EXPECT_TRUE(local.HasArrived(id));
        // Measured against the end of the probe's path and not against the point itself, which may
        // be out of reach on the platform. Frame 900 is a sampled one, so that path was made for
        // the final point.
        EXPECT_LT(Flat(local.Position(id) - probe.PathEndPosition(fresh)), 0.3f);
    }
}

TEST_F(CrowdTest, StoppingDistanceIsHonouredWithAndWithoutBraking) {
    struct Case {
        float Stop;
        bool Braking;
        float Tolerance;
    };
    // Without braking the agent runs into the stopping zone at full speed and overshoots by v²/2a.
    const Case cases[] = {{0, true, 0.1f}, {1.5f, true, 0.2f}, {4, true, 0.2f}, {4, false, 1.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE("stop " + std::to_string(c.Stop) + (c.Braking ? " braking" : " running"));
        NavCrowd local(*s_Mesh);
        NavAgentParams params = Walker();
        params.StoppingDistance = c.Stop;
        params.AutoBraking = c.Braking;
        const NavAgentId id = local.AddAgent({-15, 0, -20}, params);
        const Vector3 goal{-15, 0, 5};
        local.SetDestination(id, goal);
        float t = 0;
        for (; t < 20 && !local.HasArrived(id); t += kDt) local.Update(kDt);
        ASSERT_TRUE(local.HasArrived(id));
        // Two more seconds let a runner without braking come to rest, since AfterStep zeroes the
        // velocity on arrival only for braking agents. Arrival must survive this time as well.
        for (int i = 0; i < 120; ++i) local.Update(kDt);
        EXPECT_TRUE(local.HasArrived(id));
        EXPECT_LT(local.Velocity(id).Magnitude(), 0.05f);
        const float left = Flat(local.Position(id) - goal);
        EXPECT_NEAR(left, c.Stop, c.Tolerance);
        // The remaining distance runs to the path's end and is not reduced by the stopping
        // distance: an agent stopping 4 m short reads about 4, not 0.
        EXPECT_NEAR(local.RemainingDistance(id), left, 0.05f);
    }
}

TEST_F(CrowdTest, PartialPathsEndWithTheAgentAtRestInsteadOfHanging) {
    struct Case {
        const char* Name;
        Vector3 From, To;
        bool PedOnly;
    };
    const Case cases[] = {
        {"roof", {15, 0, -15}, {15, 10, 0}, false},
        {"platform", {-10, 0, 12}, {-20, 3, 20}, false},
        {"across the road on Ped", {5.5f, 0, -10}, {-5.5f, 0, -10}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        NavCrowd local(*s_Mesh);
        NavAgentParams params = Walker();
        // With only this area allowed the road cannot be crossed, so the path has to end on the
        // near side.
        if (c.PedOnly) params.AreaMask = Ped();
        const NavAgentId id = local.AddAgent(c.From, params);
        ASSERT_TRUE(local.SetDestination(id, c.To));
        float t = 0;
        for (; t < 20 && !local.HasArrived(id); t += kDt) local.Update(kDt);
        ASSERT_TRUE(local.HasArrived(id)) << "still walking after 20 s";
        // The search ends on another polygon than the one asked for, and ProcessRequest then makes
        // the closest point on that polygon the path's end. That gives the agent an end it can
        // reach.
        EXPECT_EQ(local.PathStatus(id), NavPathStatus::Partial);
        EXPECT_FALSE(local.PathPending(id));
        // Giving up as stuck also sets Arrived, so the short remaining distance is what shows that
        // the agent really walked to its path's end.
        EXPECT_LT(local.RemainingDistance(id), 0.1f);
        EXPECT_EQ(local.DesiredVelocity(id), Vector3::Zero());
        // Confirms that the goal itself was out of reach, so the case does exercise a partial
        // path.
        EXPECT_GT(Vector3::Distance(local.Position(id), c.To), 0.5f);
        // It stays settled: no re-planning loop wakes it up again.
        for (int i = 0; i < 180; ++i) local.Update(kDt);
        EXPECT_TRUE(local.HasArrived(id));
        EXPECT_LT(local.Velocity(id).Magnitude(), 0.05f);
        EXPECT_FALSE(local.PathPending(id));
        if (c.PedOnly) {
            // Being at rest is not enough here: the agent must not have stepped onto the road,
            // give or take 5 cm.
            EXPECT_GE(local.Position(id).x, kRoadHalfWidth - 0.05f);
        }
    }
}

TEST_F(CrowdTest, AStoppedAgentHoldsStillAndKeepsItsPath) {
    const NavAgentId id = crowd.AddAgent({-15, 0, -20}, Walker());
    crowd.SetDestination(id, {-15, 0, 20});
    Run(2.0f);
    crowd.SetStopped(id, true);
    EXPECT_TRUE(crowd.IsStopped(id));
    // Gives the agent time to brake, so the position held is read only once it stands still.
    Run(1.0f);
    EXPECT_LT(crowd.Velocity(id).Magnitude(), 0.05f);
    EXPECT_EQ(crowd.DesiredVelocity(id), Vector3::Zero());
    const Vector3 held = crowd.Position(id);
    const float remaining = crowd.RemainingDistance(id);
    Run(1.0f);
    EXPECT_LT(Vector3::Distance(crowd.Position(id), held), 0.02f);
    EXPECT_TRUE(crowd.HasPath(id));
    EXPECT_NEAR(crowd.RemainingDistance(id), remaining, 0.02f);
    // AfterStep restarts the stuck clock on every step while the agent is stopped, so standing on
    // request never counts as a lack of progress.
    EXPECT_FALSE(crowd.IsStuck(id));

    // No new destination is sent: the kept path must be enough to finish the walk.
    crowd.SetStopped(id, false);
    RunUntilArrived(id, 20);
    EXPECT_TRUE(crowd.HasArrived(id));
    EXPECT_NEAR(crowd.Position(id).z, 20.0f, 0.15f);
}

TEST_F(CrowdTest, WarpAndResetPath) {
    const NavAgentId id = crowd.AddAgent({-15, 0, -20}, Walker());
    crowd.SetDestination(id, {-15, 0, 20});
    Run(1.0f);
    ASSERT_TRUE(crowd.HasPath(id));

    crowd.ResetPath(id);
    EXPECT_FALSE(crowd.HasPath(id));
    EXPECT_FALSE(crowd.PathPending(id));
    EXPECT_EQ(crowd.RemainingDistance(id), 0.0f);
    // Tells a dropped path from a finished one, which a remaining distance of 0 cannot do.
    EXPECT_EQ(crowd.PathStatus(id), NavPathStatus::Invalid);
    Run(1.0f);
    EXPECT_LT(crowd.Velocity(id).Magnitude(), 0.05f);

    // The mesh floats one voxel (0.1 m) above the ground it was built from.
    ASSERT_TRUE(crowd.Warp(id, {20, 0, 20}));
    EXPECT_LT(Vector3::Distance(crowd.Position(id), {20, 0.1f, 20}), 0.05f);
    EXPECT_EQ(crowd.Velocity(id), Vector3::Zero());
    EXPECT_FALSE(crowd.Warp(id, {15, 0, 0}));  // inside the building
    EXPECT_FALSE(crowd.Warp(id, {200, 0, 0}));
    // The two refused warps must leave the agent where the last good one put it.
    EXPECT_LT(Vector3::Distance(crowd.Position(id), {20, 0.1f, 20}), 0.05f);

    // Re-sending from the warped spot works at once.
    crowd.SetDestination(id, {20, 0, 10});
    // RunUntilArrived gives back about 10 on a timeout, so a result below 5 proves the arrival as
    // well as the time.
    EXPECT_LT(RunUntilArrived(id, 10), 5.0f);
}

TEST_F(CrowdTest, AnOwnerMovingTheBodyIsFollowedEveryFrame) {
    NavAgentParams params = Walker();
    // The crowd now only suggests a velocity, and the caller reports where the body really went.
    params.UpdatePosition = false;
    const NavAgentId id = crowd.AddAgent({-15, 0, -20}, params);
    const Vector3 goal{-15, 0, 0};
    crowd.SetDestination(id, goal);
    Vector3 body = crowd.Position(id);
    float t = 0;
    for (; t < 30 && !crowd.HasArrived(id); t += kDt) {
        crowd.Update(kDt);
        // Update takes up the owner's position before it steps, and AfterStep leaves the reported
        // position alone, so the crowd's own step must not show here.
        EXPECT_LT(Flat(crowd.Position(id) - body), 0.02f) << "at " << t << " s";
        // The body walks at half the wanted velocity, as a pedestrian's locomotion does.
        body += crowd.DesiredVelocity(id) * 0.5f * kDt;
        crowd.SetOwnerPosition(id, body);
    }
    ASSERT_TRUE(crowd.HasArrived(id));
    // 20 m at half the agent's speed, plus slack for starting and braking.
    EXPECT_NEAR(t, 20.0f / (params.Speed * 0.5f), 2.0f);
    EXPECT_LT(Vector3::Distance(body, goal), 0.3f);

    // A teleported body is picked up where it landed, and the path is searched again from there.
    crowd.SetDestination(id, {-15, 0, 20});
    crowd.Update(kDt);
    // The body jumps about 11 m, far beyond kOwnerJump of 1 m, so MoveTo places the agent anew and
    // queues a search instead of sliding it along the corridor.
    crowd.SetOwnerPosition(id, {-20, 0, 10});
    crowd.Update(kDt);
    EXPECT_LT(Flat(crowd.Position(id) - Vector3{-20, 0, 10}), 0.05f);
    crowd.Update(kDt);
    EXPECT_NEAR(crowd.RemainingDistance(id), Vector3::Distance({-20, 0, 10}, {-15, 0, 20}), 0.5f);
}

TEST_F(CrowdTest, FarAgentsStillArriveInAboutTheSameTime) {
    NavCrowdSettings settings;
    settings.FarUpdateInterval = 4;
    NavCrowd lod(*s_Mesh, settings);
    // The two differ only in their detail, so a gap in arrival time can come only from the longer
    // far steps or the lane.
    NavAgentParams nearParams = Walker(), farParams = Walker();
    farParams.Detail = NavDetail::Far;
    const NavAgentId nearId = lod.AddAgent({-25, 0, -20}, nearParams);
    const NavAgentId farId = lod.AddAgent({-10, 0, -20}, farParams);
    lod.SetDestination(nearId, {-25, 0, 10});
    lod.SetDestination(farId, {-10, 0, 10});
    // A negative time means not arrived yet; it keeps the loop going and makes the asserts below
    // fail after a timeout.
    float nearTime = -1, farTime = -1;
    for (float t = 0; t < 30 && (nearTime < 0 || farTime < 0); t += kDt) {
        lod.Update(kDt);
        if (nearTime < 0 && lod.HasArrived(nearId)) nearTime = t;
        if (farTime < 0 && lod.HasArrived(farId)) farTime = t;
    }
    ASSERT_GT(nearTime, 0);
    ASSERT_GT(farTime, 0);
    // A far agent steps only in its own phase, but with all the time piled up in PhaseClock since
    // the last one, so it covers the same ground in fewer, longer steps.
    EXPECT_NEAR(farTime, nearTime, 0.5f);
    EXPECT_LT(Flat(lod.Position(farId) - Vector3{-10, 0, 10}), 0.2f);

    // Switching back to near costs nothing but the flag.
    lod.SetFar(farId, false);
    lod.SetDestination(farId, {-10, 0, 0});
    lod.Update(kDt);
    EXPECT_EQ(lod.Params(farId).Detail, NavDetail::Full);
    EXPECT_NEAR(lod.RemainingDistance(farId), 10.0f, 0.3f);
}

TEST_F(CrowdTest, AFarBodyMovedByItsOwnerIsFollowedAndArrives) {
    // A far agent takes its owner's moves at its own steps; whoever asks sees the body where it is.
    NavCrowdSettings settings;
    settings.FarUpdateInterval = 4;
    NavCrowd lod(*s_Mesh, settings);
    struct Walk {
        NavDetail detail;
        Vector3 from, to;
        NavAgentId id{};
        Vector3 body{};
        float arrived = -1;
    };
    Walk walks[] = {{NavDetail::Full, {-25, 0, -20}, {-25, 0, 10}}, {NavDetail::Far, {-10, 0, -20}, {-10, 0, 10}}};
    for (Walk& w : walks) {
        NavAgentParams p = Walker();
        p.UpdatePosition = false;
        p.Detail = w.detail;
        w.id = lod.AddAgent(w.from, p);
        // Starts from the position on the mesh and not from the written one, so the first owner
        // move does not begin with a change of height.
        w.body = lod.Position(w.id);
        lod.SetDestination(w.id, w.to);
    }
    int frame = 0;
    for (float t = 0; t < 40 && (walks[0].arrived < 0 || walks[1].arrived < 0); t += kDt, ++frame) {
        lod.Update(kDt);
        for (Walk& w : walks) {
            if (w.arrived < 0 && lod.HasArrived(w.id)) w.arrived = t;
            // The body walks at half the wanted velocity, as a pedestrian's locomotion does.
            w.body += lod.DesiredVelocity(w.id) * 0.5f * kDt;
            ASSERT_TRUE(lod.SetPosition(w.id, w.body));
            // Most frames nobody asks, so the far agent's moves pile up until its step.
            if (frame % 7 != 0) continue;
            SCOPED_TRACE(testing::Message() << "at " << t << " s, detail " << static_cast<int>(w.detail));
            EXPECT_LT(Flat(lod.Position(w.id) - w.body), 0.02f);
            EXPECT_LT(Flat(lod.NextPosition(w.id) - w.body), 0.02f);
            if (!lod.HasArrived(w.id)) {
                // Both ways are straight, so the ground distance to the goal is the right length
                // to expect.
                EXPECT_NEAR(lod.RemainingDistance(w.id), Flat(w.to - w.body), 0.3f);
            }
        }
    }
    ASSERT_GT(walks[0].arrived, 0);
    ASSERT_GT(walks[1].arrived, 0);
    EXPECT_NEAR(walks[1].arrived, walks[0].arrived, 0.5f);
    for (const Walk& w : walks) EXPECT_LT(Flat(w.body - w.to), 0.6f);
}

TEST_F(CrowdTest, ReducedWalkersStillPassEachOtherWithoutOverlapping) {
    struct Case {
        const char* name;
        NavDetail a, b;
        Vector3 fromA, toA, fromB, toB;
    };
    const NavDetail reduced = NavDetail::Reduced, full = NavDetail::Full;
    // In the crossing case both agents have 6 m to walk to (-10, 0, -12), so they would be there
    // at the same moment unless one gives way.
    const Case cases[] = {
        {"head-on on the sidewalk", reduced, reduced, {5.5f, 0, -15}, {5.5f, 0, 15}, {5.5f, 0, 15}, {5.5f, 0, -15}},
        {"head-on, one at full detail", reduced, full, {5.5f, 0, -15}, {5.5f, 0, 15}, {5.5f, 0, 15}, {5.5f, 0, -15}},
        {"crossing paths", reduced, reduced, {-10, 0, -18}, {-10, 0, -6}, {-16, 0, -12}, {-4, 0, -12}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NavCrowd pair(*s_Mesh);
        NavAgentParams pa = Walker(), pb = Walker();
        pa.Detail = c.a;
        pb.Detail = c.b;
        const NavAgentId a = pair.AddAgent(c.fromA, pa);
        const NavAgentId b = pair.AddAgent(c.fromB, pb);
        pair.SetDestination(a, c.toA);
        pair.SetDestination(b, c.toB);
        float closest = 100;
        for (float t = 0; t < 20 && !(pair.HasArrived(a) && pair.HasArrived(b)); t += kDt) {
            pair.Update(kDt);
            closest = std::min(closest, Flat(pair.Position(a) - pair.Position(b)));
        }
        EXPECT_TRUE(pair.HasArrived(a) && pair.HasArrived(b));
        // A stuck agent also reports an arrival, so this rules out two walkers that blocked each
        // other and gave up.
        EXPECT_FALSE(pair.IsStuck(a) || pair.IsStuck(b));
        EXPECT_LT(Flat(pair.Position(a) - c.toA), 0.2f);
        EXPECT_LT(Flat(pair.Position(b) - c.toB), 0.2f);
        EXPECT_GT(closest, 0.6f);  // two radii of 0.4, give or take the collision push
    }
}

TEST_F(CrowdTest, ChangingTheAreaMaskReplansTheWay) {
    NavAgentParams params = Walker();
    params.AreaMask = Ped();
    const NavAgentId id = crowd.AddAgent({5.5f, 0, -10}, params);
    crowd.SetDestination(id, {-5.5f, 0, -10});
    // Plans under the narrow mask first, so the change below has an existing partial path to
    // replace.
    crowd.Update(kDt);
    EXPECT_EQ(crowd.PathStatus(id), NavPathStatus::Partial);
    crowd.SetAreaMask(id, kAllNavAreas);
    EXPECT_FALSE(crowd.PathPending(id));  // a re-plan is not a fresh request
    crowd.Update(kDt);
    EXPECT_EQ(crowd.PathStatus(id), NavPathStatus::Complete);
    RunUntilArrived(id, 10);
    EXPECT_LT(Vector3::Distance(crowd.Position(id), {-5.5f, 0, -10}), 0.15f);
}

// Both use the same line at x 5.5 in opposite directions and would meet near z 0 without
// avoidance.
TEST_F(CrowdTest, AgentsWalkingHeadOnPassEachOther) {
    const NavAgentId a = crowd.AddAgent({5.5f, 0, -15}, Walker());
    const NavAgentId b = crowd.AddAgent({5.5f, 0, 15}, Walker());
    crowd.SetDestination(a, {5.5f, 0, 15});
    crowd.SetDestination(b, {5.5f, 0, -15});
    float closest = 100;
    for (float t = 0; t < 20 && !(crowd.HasArrived(a) && crowd.HasArrived(b)); t += kDt) {
        crowd.Update(kDt);
        closest = std::min(closest, Flat(crowd.Position(a) - crowd.Position(b)));
    }
    EXPECT_TRUE(crowd.HasArrived(a));
    EXPECT_TRUE(crowd.HasArrived(b));
    EXPECT_FALSE(crowd.IsStuck(a) || crowd.IsStuck(b));
    EXPECT_GT(closest, 0.6f);  // two radii of 0.4, give or take the collision push
}

TEST_F(CrowdTest, AnAgentPinnedInPlaceIsGivenUpAsStuck) {
    // A walker held on the spot by its owner cannot make progress; after StuckTime it stops asking to move.
    NavAgentParams params = Walker();
    params.UpdatePosition = false;
    const NavAgentId id = crowd.AddAgent({-15, 0, -20}, params);
    crowd.SetDestination(id, {-15, 0, 20});
    float t = 0;
    for (; t < 5 && !crowd.IsStuck(id); t += kDt) {
        // Set before each update, so the agent is pulled back to the start before every step and
        // never leaves its stuck anchor.
        crowd.SetOwnerPosition(id, {-15, 0, -20});
        crowd.Update(kDt);
    }
    EXPECT_TRUE(crowd.IsStuck(id));
    // Giving up counts as an arrival, so a caller waiting for HasArrived does not wait for ever.
    EXPECT_TRUE(crowd.HasArrived(id));
    EXPECT_EQ(crowd.DesiredVelocity(id), Vector3::Zero());
    // The stuck clock is checked only when it reaches StuckTime, so the agent is given up after
    // about 2 s and not before.
    EXPECT_NEAR(t, 2.0f, 0.2f);
    // A new destination starts over.
    crowd.SetDestination(id, {-15, 0, 20});
    crowd.Update(kDt);
    EXPECT_FALSE(crowd.IsStuck(id));
    EXPECT_GT(crowd.DesiredVelocity(id).Magnitude(), 0.1f);
}

TEST_F(CrowdTest, HeadingTurnsTowardsTheWalkAtTheAngularSpeed) {
    NavAgentParams params = Walker();
    params.AngularSpeed = 90;
    const NavAgentId id = crowd.AddAgent({-20, 0, -10}, params);
    // Heading 0 faces +z, so -90 puts the agent a quarter turn away from its walk.
    crowd.SetRotation(id, Quaternion::Euler(0, -90, 0));  // facing -x
    crowd.SetDestination(id, {-20, 0, 10});               // walks +z
    crowd.Update(kDt);
    // Each update turns at most 90 / 60 = 1.5 degrees, so 30 of them make 45. AfterStep turns only
    // above 0.1 m/s, which can cost a few frames at the start.
    Run(0.5f);
    // Half a second at 90 deg/s: 45 degrees of the 90 turned.
    const Vector3 facing = crowd.Rotation(id) * Vector3::Forward();
    EXPECT_NEAR(Vector3::Angle(facing, Vector3::Forward()), 45.0f, 5.0f);
    // One more second allows 90 degrees where about 45 are left; the turn must end at the walking
    // direction and not swing past it.
    Run(1.0f);
    EXPECT_LT(Vector3::Angle(crowd.Rotation(id) * Vector3::Forward(), Vector3::Forward()), 3.0f);
}

TEST_F(CrowdTest, HandlesAndCapacity) {
    // An agent off the mesh still gets a handle and counts, but takes no destination until it is
    // warped onto the mesh.
    const NavAgentId off = crowd.AddAgent({200, 0, 200}, Walker());
    EXPECT_FALSE(crowd.IsOnNavMesh(off));
    EXPECT_FALSE(crowd.SetDestination(off, {0, 0, 0}));
    EXPECT_TRUE(crowd.Warp(off, {0, 0, 0}));
    EXPECT_TRUE(crowd.IsOnNavMesh(off));

    EXPECT_EQ(crowd.AgentCount(), 1);
    crowd.RemoveAgent(off);
    EXPECT_FALSE(crowd.Contains(off));
    EXPECT_THROW(crowd.Position(off), NavigationError);
    const NavAgentId reused = crowd.AddAgent({0, 0, 0}, Walker());
    EXPECT_NE(reused, off);  // same slot, new handle
    // The old handle must not remove the new agent that now uses its slot.
    EXPECT_THROW(crowd.RemoveAgent(off), NavigationError);

    NavCrowdSettings two;
    two.MaxAgents = 2;
    NavCrowd small(*s_Mesh, two);
    small.AddAgent({0, 0, 0}, Walker());
    small.AddAgent({1, 0, 0}, Walker());
    EXPECT_THROW(small.AddAgent({2, 0, 0}, Walker()), NavigationError);

    NavCrowd masks(*s_Mesh);
    NavAgentParams masked = Walker();
    for (NavAreaMask m = 0; m < 16; ++m) {
        // Gives 16 different masks, from 0x001 to 0xF01. DetourCrowd has 16 query filters, so
        // these use up the supply.
        masked.AreaMask = (m << 8) | 1u;
        masks.AddAgent({0, 0, static_cast<float>(m)}, masked);
    }
    NavAgentParams seventeenth = Walker();
    seventeenth.AreaMask = (16u << 8) | 1u;
    // Only the new mask, 0x1001, can be the cause: the crowd has taken an agent at this very spot
    // before.
    EXPECT_THROW(masks.AddAgent({0, 0, 0}, seventeenth), NavigationError);
}

// A crowd starts with room for a few hundred agents and grows as more come: growing must not
// change where anyone walks. Two crowds walk the same 200 agents; one is made to grow in the middle
// (more agents than it had room for, put on and taken off again) and must match the other one that
// never grew, position for position; and a crowd keeps taking agents up to its MaxAgents.
TEST_F(CrowdTest, GrowingTheCrowdLeavesEveryWalkAsItWas) {
    NavCrowdSettings roomy;
    roomy.MaxAgents = 1000;
    NavCrowdSettings tight;
    tight.MaxAgents = 256;
    NavCrowd grows(*s_Mesh, roomy), stays(*s_Mesh, tight);
    std::vector<NavAgentId> a, b;
    for (int i = 0; i < 200; ++i) {
        // A grid of 20 by 10 with 2.6 m between agents: x runs from -26 to 23.4 and z from -26 to
        // -2.6. The division by 20 is meant to drop the remainder.
        const Vector3 at{-26.0f + 2.6f * static_cast<float>(i % 20), 0, -26.0f + 2.6f * static_cast<float>(i / 20)};
        // Sends each agent through the middle to the opposite side, so the paths cross and
        // avoidance has work to do.
        const Vector3 to{-at.x * 0.8f, 0, -at.z * 0.8f};
        a.push_back(grows.AddAgent(at, Walker()));
        b.push_back(stays.AddAgent(at, Walker()));
        grows.SetDestination(a.back(), to);
        stays.SetDestination(b.back(), to);
    }
    // Both crowds get the same number of equal steps, which the comparison of positions depends
    // on.
    auto step = [&](int frames) {
        for (int f = 0; f < frames; ++f) {
            grows.Update(kDt);
            stays.Update(kDt);
        }
    };
    step(90);
    std::vector<NavAgentId> extra;
    // 200 + 120 = 320 agents, more than the 256 the other crowd may ever hold.
    for (int i = 0; i < 120; ++i) extra.push_back(grows.AddAgent({25.0f, 0, 25.0f - 0.1f * static_cast<float>(i)}, Walker()));
    // Removed before the next update, so the extra agents never take a step and cannot push
    // anyone.
    for (NavAgentId id : extra) grows.RemoveAgent(id);
    step(120);
    float worst = 0;
    for (std::size_t i = 0; i < a.size(); ++i) {
        worst = std::max(worst, Vector3::Distance(grows.Position(a[i]), stays.Position(b[i])));
        EXPECT_EQ(grows.HasArrived(a[i]), stays.HasArrived(b[i])) << "agent " << i;
    }
    EXPECT_LE(worst, 1e-4f) << "an agent walked elsewhere after the crowd grew";
    const float moved = Vector3::Distance(grows.Position(a[0]), {-26, 0, -26});
    // Guards against a match between two crowds that both stand still; 210 updates are 3.5 s of
    // walking.
    EXPECT_GT(moved, 3.0f) << "the agents should have been walking";

    // The removed agents must have freed their places, so exactly 800 more fit. They all use one
    // mask, which shows that the filter limit counts different masks and not agents.
    for (int i = static_cast<int>(a.size()); i < roomy.MaxAgents; ++i)
        grows.AddAgent({-26.0f + 0.05f * static_cast<float>(i % 1000), 0, 26.0f}, Walker());
    EXPECT_EQ(grows.AgentCount(), roomy.MaxAgents);
    EXPECT_THROW(grows.AddAgent({0, 0, 0}, Walker()), NavigationError);
}
