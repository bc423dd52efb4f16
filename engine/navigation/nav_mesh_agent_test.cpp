/*
 * Walks agents about a small yard, frame by frame, and checks what game code can see: the object's
 * transform, the agent's answers and the number of agents in the crowd. A typical test bakes the
 * mesh with Rebuild, asks for a destination and ticks the world. The order matters: without a mesh
 * a destination is refused, and a requested path is not known until the next crowd step, so a tick
 * stands between the request and the first look at the path. Expected times and distances follow
 * from the default speed of 3.5 m/s and acceleration of 8 m/s².
 */
#include "engine/navigation/nav_mesh_agent.h"

#include <gtest/gtest.h>

#include "engine/log/log.h"
#include "engine/navigation/navigation.h"
#include "engine/navigation/test_support/nav_world.h"

using namespace engine;
using namespace engine::test;

namespace {

// Opposite sides of the wall at x = 0: 12 m apart in a straight line, over 20 m on foot.
const Vector3 kWest{-6, 0, 0}, kEast{6, 0, 0};

class AgentTest : public ::testing::Test {
protected:
    // The two references below point into yard, so it has to be declared first: members are
    // constructed in order of declaration.
    NavWorld yard;
    World& world = yard.world;
    NavigationSystem& nav = yard.nav;

    // Runs after each test, so a fault counted in a component during some frame fails the test
    // even if its own checks passed.
    void TearDown() override { EXPECT_EQ(world.ComponentFaults(), 0); }
};

}  // namespace

TEST_F(AgentTest, WalksRoundTheWallAndStopsWithinTheStoppingDistance) {
    nav.Rebuild(world);
    const struct {
        float Stopping;
        bool Braking;
    } cases[] = {{0.0f, true}, {1.5f, true}, {1.5f, false}};
    // The last case repeats the 1.5 m stop without braking, so the same limits on the resting
    // place must hold when the agent does not slow down in advance.
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "stopping " << c.Stopping << " braking " << c.Braking);
        NavMeshAgent* agent = yard.AddAgent(kWest);
        agent->SetStoppingDistance(c.Stopping);
        agent->SetAutoBraking(c.Braking);
        ASSERT_TRUE(agent->isOnNavMesh());
        EXPECT_FALSE(agent->hasPath());
        EXPECT_EQ(agent->remainingDistance(), 0.0f);

        ASSERT_TRUE(agent->SetDestination(kEast));
        EXPECT_TRUE(agent->pathPending()) << "the search waits for this frame's crowd step";
        EXPECT_EQ(agent->remainingDistance(), 0.0f) << "no path is known yet";
        EXPECT_EQ(agent->desiredVelocity(), Vector3::Zero());
        world.Tick(kFrame);
        EXPECT_FALSE(agent->pathPending());
        ASSERT_TRUE(agent->hasPath());
        EXPECT_EQ(agent->pathStatus(), NavPathStatus::Complete);
        // Past a wall end at z = 8, with 0.5 m kept free for the body, each half of the way is
        // sqrt(6² + 8.5²) = 10.4 m, so about 20.8 m in all.
        EXPECT_GT(agent->remainingDistance(), 20.0f) << "round an end of the wall, not through it";
        EXPECT_NEAR(agent->pathEndPosition().x, kEast.x, 0.1f);

        const Transform& body = agent->GetTransform();
        float last = agent->remainingDistance();
        float t = 0;
        bool faced = false;
        // The 20 s limit only ends a walk that never arrives; the assertion after the loop turns
        // that into a failure.
        for (; t < 20 && !agent->hasArrived(); t += kFrame) {
            world.Tick(kFrame);
            EXPECT_LE(agent->remainingDistance(), last + 0.05f) << "at " << t << " s";
            last = agent->remainingDistance();
            EXPECT_EQ(body.Position(), agent->nextPosition()) << "the object walks with its agent";
            EXPECT_LT(std::fabs(body.Position().x), 15.0f);
            const Vector3 v = agent->velocity();
            // The speed gate skips the start, where the body is still turning, and keeps a zero
            // velocity out of the division. A dot product above 0.9 means facing within about 26
            // degrees of the walk.
            if (Flat(v) > 2.0f && Vector3::Dot(body.Forward(), v / v.Magnitude()) > 0.9f) faced = true;
        }
        ASSERT_TRUE(agent->hasArrived());
        EXPECT_TRUE(faced) << "the object turns to face its walk";
        // 21.5 m at 3.5 m/s is 6.1 s; the 3 s on top leave room for speeding up, corners and
        // braking.
        EXPECT_LT(t, 21.5f / 3.5f + 3.0f);
        world.Tick(kFrame);
        const float gap = Flat(body.Position() - kEast);
        // With a stopping distance of 1.5 the body must rest 1.0 to 1.8 m from the goal. With 0
        // the lower limit is -0.5 and cannot fail, so the upper one, 0.3 m, does the checking.
        EXPECT_LE(gap, c.Stopping + 0.3f);
        EXPECT_GE(gap, c.Stopping - 0.5f);
        EXPECT_LE(agent->remainingDistance(), c.Stopping + 0.1f);

        // At rest it stays put.
        yard.Run(1.0f);
        EXPECT_LT(Flat(body.Position() - kEast), gap + 0.3f);
        EXPECT_EQ(agent->desiredVelocity(), Vector3::Zero());
        // Gone before the next case starts, so that no resting agent stands at the goal for the
        // next one to avoid.
        world.DestroyImmediate(agent->GetObject());
    }
}

TEST_F(AgentTest, SpeedWrittenDirectlyOrThroughItsSetterIsUsed) {
    nav.Rebuild(world);
    NavMeshAgent* agent = yard.AddAgent({-12, 0, 12});
    agent->SetDestination({12, 0, 12});
    agent->Speed = 1.0f;  // a field written by game code: picked up before the next step
    // Three seconds at 1 m/s and two at up to 5 m/s cover at most about 13 m of the 24 m course,
    // so both speeds are read in mid-walk, clear of the braking at the end.
    yard.Run(3.0f);
    EXPECT_NEAR(agent->velocity().Magnitude(), 1.0f, 0.05f);
    agent->SetSpeed(5.0f);
    EXPECT_EQ(agent->GetSpeed(), 5.0f);
    yard.Run(2.0f);
    EXPECT_NEAR(agent->velocity().Magnitude(), 5.0f, 0.3f);

    // A velocity set from outside holds at once; the agent then speeds up again by its acceleration.
    agent->SetVelocity(Vector3::Zero());
    EXPECT_EQ(agent->velocity(), Vector3::Zero());
    world.Tick(kFrame);
    // One step from rest gains acceleration times frame time and no more; a jump straight back to
    // 5 m/s would fail here.
    EXPECT_NEAR(agent->velocity().Magnitude(), agent->GetAcceleration() * kFrame, 0.05f);
}

TEST_F(AgentTest, TimeScaleZeroFreezesAgents) {
    nav.Rebuild(world);
    NavMeshAgent* agent = yard.AddAgent(kWest);
    agent->SetDestination(kEast);
    yard.Run(0.5f);
    world.SetTimeScale(0);
    const Vector3 body = agent->GetTransform().Position(), next = agent->nextPosition();
    const float remaining = agent->remainingDistance();
    // Asked for while time stands still: the request is accepted, but the old path stays in force,
    // so the remaining distance below must still be the old one.
    agent->SetDestination({-6, 0, 10});
    yard.Run(1.0f);
    EXPECT_EQ(agent->GetTransform().Position(), body);
    EXPECT_EQ(agent->nextPosition(), next);
    EXPECT_EQ(agent->remainingDistance(), remaining);
    EXPECT_TRUE(agent->pathPending()) << "no crowd step, no search";

    world.SetTimeScale(1);
    // One running frame is enough to answer the request that waited through the whole freeze.
    world.Tick(kFrame);
    EXPECT_FALSE(agent->pathPending());
    yard.Run(0.5f);
    EXPECT_GT(Flat(agent->GetTransform().Position() - body), 0.5f);
}

TEST_F(AgentTest, AreaMaskKeepsTheAgentOffTheRoad) {
    // A road fills the north gap; the south gap is open unless a second road closes it too.
    yard.AddVolume("North road", {0, 0, 11.5f}, {4, 2, 7}, "Road");
    NavMeshModifierVolume* south = yard.AddVolume("South road", {0, 0, -11.5f}, {4, 2, 7}, "Road");
    const int road = Navigation::GetAreaFromName(world, "Road");
    // Ids 0 to 2 are the built-in areas, so 4 is the second area that the yard's settings define.
    ASSERT_EQ(road, 4);
    // Clears bit 4 and leaves the others set: ~16 = -17.
    const int offRoad = ~(1 << road);
    // Measured past the wall ends at z = 8 and z = -8, the way from the start is about 13.5 m by
    // the north gap and 28.6 m by the south one.
    const Vector3 goal{6, 0, 6};  // nearer the north gap

    const struct {
        const char* Name;
        int Mask;
        bool SouthRoad;
        NavPathStatus Status;
        bool ThroughNorth;
    } cases[] = {
        {"any area takes the short way over the road", -1, false, NavPathStatus::Complete, true},
        {"off the road it goes round by the south gap", offRoad, false, NavPathStatus::Complete, false},
        {"both gaps road: as near as it can get", offRoad, true, NavPathStatus::Partial, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        // Volumes take effect when the mesh is baked, so the switch has to come before Rebuild.
        south->SetEnabled(c.SouthRoad);
        nav.Rebuild(world);
        NavMeshAgent* agent = yard.AddAgent({-6, 0, 4});
        // Set before the destination, so that the first search already leaves the masked area out.
        agent->SetAreaMask(c.Mask);
        EXPECT_EQ(agent->GetAreaMask(), c.Mask);
        ASSERT_TRUE(agent->SetDestination(goal));
        world.Tick(kFrame);
        EXPECT_EQ(agent->pathStatus(), c.Status);
        bool north = false, onRoad = false;
        for (float t = 0; t < 20 && !agent->hasArrived(); t += kFrame) {
            world.Tick(kFrame);
            const Vector3 p = agent->GetTransform().Position();
            // Counts as using the north gap only within 1 m of the wall's middle, so walking up
            // beside the wall does not.
            north = north || (p.z > 8 && std::fabs(p.x) < 1);
            // The road volumes cover |x| < 2 beyond |z| = 8. The test area is 5 cm smaller, so a
            // body that touches the edge is not taken for one on the road. The south part counts
            // only in the case that bakes it.
            onRoad = onRoad || (std::fabs(p.x) < 1.95f && (p.z > 8.05f || (c.SouthRoad && p.z < -8.05f)));
        }
        EXPECT_TRUE(agent->hasArrived());
        EXPECT_EQ(north, c.ThroughNorth);
        if (c.Mask != -1) {
            EXPECT_FALSE(onRoad) << "an agent without the road area never sets foot on it";
        }
        const Vector3 end = agent->GetTransform().Position();
        if (c.Status == NavPathStatus::Complete) {
            EXPECT_LT(Flat(end - goal), 0.3f);
        } else {
            // A partial path ends at the nearest reachable point, which counts as arrival; with
            // both gaps closed to it, that point lies west of the wall.
            EXPECT_LT(end.x, 0.0f) << "stopped on its own side of the wall";
        }
        world.DestroyImmediate(agent->GetObject());
    }
}

TEST_F(AgentTest, WithoutUpdatePositionTheOwnerMovesTheBody) {
    nav.Rebuild(world);
    NavMeshAgent* agent = yard.AddAgent({-6, 0, -12});
    agent->SetUpdatePosition(false);
    agent->SetUpdateRotation(false);
    Transform& body = agent->GetTransform();
    body.SetRotation(Quaternion::Euler(0, 30, 0));
    const Quaternion facing = body.Rotation();
    const Vector3 start = body.Position();
    agent->SetDestination({6, 0, -12});
    yard.Run(1.0f);
    EXPECT_EQ(body.Position(), start) << "the transform is left alone";
    EXPECT_EQ(body.Rotation(), facing);
    // Reaching 3.5 m/s takes 0.44 s and 0.77 m, and the other 0.56 s add 1.97 m: about 2.7 m in
    // the first second.
    EXPECT_GT(agent->nextPosition().x - start.x, 1.5f) << "while the simulation walks on";

    // The owner walks the body at half the wanted speed and tells the agent where it is.
    agent->SetNextPosition(start);
    Vector3 at = start;
    for (int i = 0; i < 60; ++i) {
        at += agent->desiredVelocity() * 0.5f * kFrame;
        body.SetPosition(at);
        // The transform and the report get the same point before the tick, so agent and object
        // agree when the crowd steps.
        agent->SetNextPosition(at);
        world.Tick(kFrame);
        // The step after the report moves the agent on by itself, about 0.06 m a frame at full
        // speed, so 0.1 m allows one step of lead but no build-up.
        EXPECT_LT(Flat(agent->nextPosition() - at), 0.1f);
    }
    // Sixty frames make one second, at half of 3.5 m/s: 1.75 m.
    EXPECT_NEAR(at.x - start.x, 0.5f * 3.5f, 0.5f);

    // Switched back on, the object joins the simulation at once.
    yard.Run(0.5f);
    // The simulation must have left the body behind first, or the jump checked next would prove
    // nothing.
    EXPECT_GT(Flat(agent->nextPosition() - at), 0.5f);
    agent->SetUpdatePosition(true);
    // Checked before any tick, so the setter itself has to move the object.
    EXPECT_EQ(body.Position(), agent->nextPosition());
    yard.Run(0.5f);
    EXPECT_EQ(body.Position(), agent->nextPosition());
}

TEST_F(AgentTest, WarpAndResetPath) {
    nav.Rebuild(world);
    NavMeshAgent* agent = yard.AddAgent(kWest);
    agent->SetDestination(kEast);
    yard.Run(1.0f);
    ASSERT_TRUE(agent->hasPath());

    ASSERT_TRUE(agent->Warp({-10, 0.3f, 10}));
    const Vector3 landed = agent->GetTransform().Position();
    EXPECT_LT(Flat(landed - Vector3{-10, 0, 10}), 0.05f);
    EXPECT_NEAR(landed.y, 0.0f, 0.15f) << "onto the mesh below";
    EXPECT_FALSE(agent->hasPath());
    EXPECT_FALSE(agent->pathPending());
    EXPECT_EQ(agent->remainingDistance(), 0.0f);
    yard.Run(0.5f);
    EXPECT_LT(Flat(agent->GetTransform().Position() - landed), 0.05f) << "it does not walk on after a warp";

    EXPECT_FALSE(agent->Warp({60, 0, 60})) << "nowhere near the mesh";
    // A refused warp must leave the object where the last good one put it.
    EXPECT_EQ(agent->GetTransform().Position(), landed);

    agent->SetDestination({10, 0, 10});
    yard.Run(1.0f);
    // Makes sure the agent is at speed, so that the halt below is real braking.
    ASSERT_GT(agent->velocity().Magnitude(), 3.0f);
    agent->ResetPath();
    EXPECT_FALSE(agent->hasPath());
    EXPECT_EQ(agent->remainingDistance(), 0.0f);
    // Braking from 3.5 m/s at 8 m/s² takes 0.44 s, so one second is ample.
    yard.Run(1.0f);
    EXPECT_LT(agent->velocity().Magnitude(), 0.05f) << "brakes to a halt";
    const Vector3 halted = agent->GetTransform().Position();
    yard.Run(0.5f);
    EXPECT_LT(Flat(agent->GetTransform().Position() - halted), 0.02f);
}

TEST_F(AgentTest, StoppedAgentsHoldStillAndWalkOnWhenReleased) {
    nav.Rebuild(world);
    NavMeshAgent* agent = yard.AddAgent({-10, 0, -12});
    agent->SetDestination({10, 0, -12});
    yard.Run(1.0f);
    agent->SetStopped(true);
    EXPECT_TRUE(agent->isStopped());
    // Lets the braking finish; the hold is measured over the half second after it.
    yard.Run(1.0f);
    const Vector3 held = agent->GetTransform().Position();
    yard.Run(0.5f);
    EXPECT_LT(Flat(agent->GetTransform().Position() - held), 0.02f);
    EXPECT_TRUE(agent->hasPath());
    agent->SetStopped(false);
    // Some 3.5 m of the 20 m are behind it by now, counting the braking. The other 16.5 m take
    // about 4.7 s plus the time to speed up again.
    EXPECT_LT(yard.RunUntilArrived(*agent, 10), 6.0f);
}

TEST_F(AgentTest, DisablingDeactivatingAndDestroyingMidWalkAreSafe) {
    nav.Rebuild(world);
    NavMeshAgent* a = yard.AddAgent({-10, 0, -12}, "A");
    NavMeshAgent* b = yard.AddAgent({-10, 0, -10}, "B");
    NavMeshAgent* c = yard.AddAgent({-10, 0, -8}, "C");
    // One shared goal keeps the three close together, so agents leave the crowd while the others
    // are dealing with them.
    for (NavMeshAgent* agent : {a, b, c}) agent->SetDestination({10, 0, 12});
    yard.Run(0.5f);
    ASSERT_EQ(nav.Crowd()->AgentCount(), 3);

    a->SetEnabled(false);
    EXPECT_EQ(nav.Crowd()->AgentCount(), 2);
    EXPECT_FALSE(a->isOnNavMesh());
    EXPECT_FALSE(a->hasPath());
    EXPECT_EQ(a->remainingDistance(), 0.0f);
    {
        // Takes in the expected error line and lets the test look for it.
        LogCapture log;
        EXPECT_FALSE(a->SetDestination({0, 0, 12}));
        EXPECT_TRUE(log.ContainsFragment("SetDestination"));
    }
    const Vector3 left = a->GetTransform().Position();
    yard.Run(0.5f);
    EXPECT_EQ(a->GetTransform().Position(), left) << "a disabled agent moves nothing";

    // Moved while disabled, it comes back where its transform now stands.
    a->GetTransform().SetPosition({-10, 0, 10});
    a->SetEnabled(true);
    EXPECT_TRUE(a->isOnNavMesh());
    // Joining again does not bring the old path back; a new destination has to be asked for.
    EXPECT_FALSE(a->hasPath());
    EXPECT_LT(Flat(a->nextPosition() - Vector3{-10, 0, 10}), 0.05f);

    b->GetObject()->SetActive(false);
    EXPECT_EQ(nav.Crowd()->AgentCount(), 2);
    b->GetObject()->SetActive(true);
    EXPECT_EQ(nav.Crowd()->AgentCount(), 3);
    EXPECT_TRUE(b->SetDestination({10, 0, -12}));

    world.Destroy(c->GetObject());
    // Destroy is given some frames to take effect before the counts are read, while
    // DestroyImmediate below is checked on the spot.
    yard.Run(0.5f);
    EXPECT_EQ(nav.Crowd()->AgentCount(), 2);
    EXPECT_EQ(nav.AgentCount(), 2);
    world.DestroyImmediate(b->GetObject());
    EXPECT_EQ(nav.Crowd()->AgentCount(), 1);
    // Steps the crowd once more with the agents gone, so that a leftover reference to one of them
    // would show.
    yard.Run(0.5f);
}

TEST_F(AgentTest, AgentsEnabledBeforeTheMeshWaitAndJoinWhenItIsBuilt) {
    NavMeshAgent* agent = yard.AddAgent({-6, 0.3f, 4});
    // The pivot is raised by the same 1 m on the next line, so the feet stay 0.3 m above the
    // ground.
    agent->SetBaseOffset(1.0f);
    agent->GetTransform().SetPosition({-6, 1.3f, 4});
    EXPECT_FALSE(agent->isOnNavMesh());
    EXPECT_FALSE(agent->pathPending());
    EXPECT_EQ(agent->remainingDistance(), 0.0f);
    EXPECT_EQ(agent->pathStatus(), NavPathStatus::Invalid);
    NavPath path;
    EXPECT_FALSE(agent->CalculatePath(kEast, path));
    EXPECT_FALSE(agent->Warp(kWest));
    {
        LogCapture log;
        EXPECT_FALSE(agent->SetDestination(kEast));
    }
    yard.Run(0.2f);
    // The system counts the waiting agent, although there is no mesh for it to stand on.
    EXPECT_EQ(nav.AgentCount(), 1);

    nav.Rebuild(world);
    // No tick since Rebuild: the agent joins within that call.
    ASSERT_TRUE(agent->isOnNavMesh());
    const Vector3 body = agent->GetTransform().Position();
    // The mesh lies up to a cell (0.1 m) above the ground.
    EXPECT_NEAR(body.y, 1.05f, 0.06f) << "the pivot stands BaseOffset above the mesh";
    EXPECT_EQ(agent->nextPosition(), body);
    ASSERT_TRUE(agent->SetDestination(kEast));
    world.Tick(kFrame);
    EXPECT_NEAR(agent->pathEndPosition().y, body.y - 1.0f, 0.06f) << "path positions lie on the mesh";
    EXPECT_TRUE(agent->CalculatePath(kEast, path));
    EXPECT_EQ(path.Status, NavPathStatus::Complete);
    EXPECT_LT(yard.RunUntilArrived(*agent, 15), 10.0f);
    EXPECT_NEAR(agent->GetTransform().Position().y, 1.05f, 0.06f);
}

TEST_F(AgentTest, AnObjectMovedOrTurnedByOthersIsFollowed) {
    nav.Rebuild(world);
    NavMeshAgent* agent = yard.AddAgent({-10, 0, -12});
    // Lets the agent write its object once, so that the changes below stand out against what it
    // last wrote.
    world.Tick(kFrame);
    Transform& body = agent->GetTransform();
    body.SetPosition({-10, 0, 10});  // a teleport by game code
    body.SetRotation(Quaternion::Euler(0, 90, 0));
    world.Tick(kFrame);
    EXPECT_LT(Flat(agent->nextPosition() - Vector3{-10, 0, 10}), 0.05f);
    EXPECT_NEAR(body.EulerAngles().y, 90.0f, 0.5f) << "a standing agent keeps the facing it was given";
    ASSERT_TRUE(agent->SetDestination({-10, 0, 14}));
    world.Tick(kFrame);
    EXPECT_NEAR(agent->remainingDistance(), 4.0f, 0.2f) << "the path starts where the object was put";

    // Turning to walk north (heading 0) from east (90) at 120 deg/s takes most of a second.
    world.Tick(kFrame);
    const float early = body.EulerAngles().y;
    // At 120 deg/s a frame turns the body by 2 degrees, so two frames leave at least 86. Above 80
    // shows it did not snap round, below 90 that it has begun to turn.
    EXPECT_GT(early, 80.0f);
    EXPECT_LT(early, 90.0f);
}

TEST_F(AgentTest, TheUpAxisIsKeptUprightUnlessAskedNotTo) {
    nav.Rebuild(world);
    const Quaternion tilted = Quaternion::Euler(10, 0, 0);
    for (bool upright : {true, false}) {
        SCOPED_TRACE(upright ? "upright" : "tilt kept");
        NavMeshAgent* agent = yard.AddAgent({-10, 0, -12});
        agent->SetUpdateUpAxis(upright);
        agent->GetTransform().SetRotation(tilted);
        agent->SetDestination({10, 0, -12});  // due east: heading 90
        // The quarter turn takes 0.75 s, so the heading has long settled.
        yard.Run(3.0f);
        const Vector3 e = agent->GetTransform().EulerAngles();
        EXPECT_NEAR(e.y, 90.0f, 2.0f);
        // The angle between the two up axes does not depend on the heading, so a 10 degree tilt
        // must still read 10 after the turn.
        const float tilt = Vector3::Angle(agent->GetTransform().Up(), Vector3::Up());
        EXPECT_NEAR(tilt, upright ? 0.0f : 10.0f, 0.5f);
        if (!upright) {
            // No tick follows, so the setter alone has to stand the object up, and without losing
            // the heading.
            agent->SetUpdateUpAxis(true);
            EXPECT_NEAR(Vector3::Angle(agent->GetTransform().Up(), Vector3::Up()), 0.0f, 0.5f) << "stood up at once";
            EXPECT_NEAR(agent->GetTransform().EulerAngles().y, e.y, 0.5f);
        }
        world.DestroyImmediate(agent->GetObject());
    }
}
