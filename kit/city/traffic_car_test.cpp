#include "kit/city/traffic_car.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>

#include "engine/navigation/nav_mesh_agent.h"
#include "engine/physics/rigidbody.h"
#include "kit/city/city_walker.h"
#include "kit/city/population_controller.h"
#include "kit/city/test_support/city_world.h"

namespace kit {
namespace {

using engine::Object;
using engine::Vector3;
using test::CityWorld;

TEST(TrafficCar, KeepsItsDistanceBrakesForPeopleAndReportsItsMotionAsVelocity) {
    CityWorld city(test::SmallCity());
    PopulationController& pc = *city.Population;
    pc.SetPlayer(nullptr);  // no spawning of its own
    pc.MaxVehicles = 2;
    // One straight lane with nothing crossing it, ending in a dead end at x = 300.
    pc.SetLanes({CityLane{{{0, 0, -40}, {150, 0, -40}, {300, 0, -40}}}});
    Object* leaderObject = pc.SpawnVehicle(0, 60.0f);
    Object* followerObject = pc.SpawnVehicle(0, 10.0f);
    ASSERT_TRUE(leaderObject && followerObject);
    auto* leader = leaderObject->GetComponent<TrafficCar>();
    auto* follower = followerObject->GetComponent<TrafficCar>();
    leader->CruiseSpeed = 0.0f;
    auto* body = followerObject->GetComponent<engine::Rigidbody>();
    ASSERT_NE(body, nullptr);
    EXPECT_TRUE(body->IsKinematicNow());
    EXPECT_TRUE(followerObject->CompareTag("Vehicle"));

    const float step = city.World.Time().fixedDeltaTime;
    auto gap = [&] {
        return leaderObject->GetTransform().Position().x - followerObject->GetTransform().Position().x - follower->Length;
    };
    float smallest = INFINITY, fastest = 0;
    float worstVelocityError = 0;
    Vector3 before = followerObject->GetTransform().Position();
    for (int i = 0; i < 15 * 30; ++i) {
        city.World.Tick(step);  // one physics step per frame
        const Vector3 now = followerObject->GetTransform().Position();
        if (i > 2) {
            const Vector3 motion = (now - before) / step;
            worstVelocityError = std::max(worstVelocityError, (body->velocity() - motion).Magnitude());
        }
        before = now;
        smallest = std::min(smallest, gap());
        fastest = std::max(fastest, follower->Speed());
        EXPECT_NEAR(now.z, -40.0f, 1e-3f);
    }
    EXPECT_GT(fastest, 0.8f * follower->CruiseSpeed);
    EXPECT_LT(worstVelocityError, 0.05f) << "velocity is the motion of the step";
    EXPECT_LT(follower->Speed(), 0.05f);
    EXPECT_EQ(follower->Holding(), TrafficCar::Hold::Car);
    EXPECT_GT(smallest, 0.5f * follower->StopGap);
    EXPECT_LT(gap(), follower->StopGap + 2.0f);

    // The leader moves off: the follower keeps behind it at its pace.
    leader->CruiseSpeed = 6.0f;
    for (int i = 0; i < 10 * 30; ++i) {
        city.World.Tick(step);
        smallest = std::min(smallest, gap());
    }
    EXPECT_GT(smallest, 0.5f * follower->StopGap);
    EXPECT_NEAR(follower->Speed(), 6.0f, 0.5f);

    // Somebody steps onto the road: both stop short of him.
    const float personX = leaderObject->GetTransform().Position().x + 40.0f;
    Object* person = city.AddPerson({personX, 0, -40}, "Pedestrian");
    city.Run(20.0f, step);
    EXPECT_LT(leader->Speed(), 0.05f);
    EXPECT_EQ(leader->Holding(), TrafficCar::Hold::Person);
    const float front = leaderObject->GetTransform().Position().x + leader->Length * 0.5f;
    EXPECT_LT(front, personX - 0.3f - 0.5f);
    EXPECT_GT(front, personX - 0.3f - leader->StopGap - 2.0f);
    EXPECT_LT(follower->Speed(), 0.05f);

    // He leaves; they drive on to the end of the lane and stop there.
    city.World.DestroyImmediate(person);
    city.Run(60.0f, step);
    EXPECT_EQ(leader->Holding(), TrafficCar::Hold::End);
    EXPECT_NEAR(leaderObject->GetTransform().Position().x, 300.0f, 1.0f);
    EXPECT_GT(gap(), 0.5f * follower->StopGap);
    EXPECT_EQ(city.World.ComponentFaults(), 0);
}

// A car waiting behind another is not moved again while it waits (its object is not marked moved,
// so nothing of it is pushed into the physics world), yet one shoved off its place by code is put back
// on its lane at the next step, and it drives on when the way clears.
TEST(TrafficCar, AWaitingCarStaysUntouchedUntilShovedOrTheWayClears) {
    CityWorld city(test::SmallCity());
    PopulationController& pc = *city.Population;
    pc.SetPlayer(nullptr);
    pc.MaxVehicles = 2;
    pc.SetLanes({CityLane{{{0, 0, -40}, {150, 0, -40}, {300, 0, -40}}}});
    Object* leaderObject = pc.SpawnVehicle(0, 40.0f);
    Object* followerObject = pc.SpawnVehicle(0, 10.0f);
    ASSERT_TRUE(leaderObject && followerObject);
    auto* leader = leaderObject->GetComponent<TrafficCar>();
    auto* follower = followerObject->GetComponent<TrafficCar>();
    leader->CruiseSpeed = 0.0f;
    const float step = city.World.Time().fixedDeltaTime;
    city.Run(12.0f, step);
    ASSERT_LT(follower->Speed(), 1e-4f);
    ASSERT_EQ(follower->Holding(), TrafficCar::Hold::Car);
    engine::Transform& t = followerObject->GetTransform();
    const Vector3 waitingAt = t.Position();
    const std::uint32_t count = t.ChangeCount();
    for (int i = 0; i < 60; ++i) city.World.Tick(step);
    EXPECT_EQ(t.ChangeCount(), count) << "not moved while waiting";
    EXPECT_EQ(t.Position(), waitingAt);

    t.SetPosition(waitingAt + Vector3{0, 0, 3});
    city.World.Tick(step);
    city.World.Tick(step);
    EXPECT_NEAR(Vector3::Distance(t.Position(), waitingAt), 0.0f, 1e-3f) << "back on its lane";

    leader->CruiseSpeed = 6.0f;
    city.Run(5.0f, step);
    EXPECT_GT(t.Position().x, waitingAt.x + 10.0f);
    EXPECT_NEAR(t.Position().z, -40.0f, 1e-3f);
    EXPECT_EQ(city.World.ComponentFaults(), 0);
}

// Far from the player a car casts its look-ahead every other step, yet it still stops short of a
// person who steps out in front of it, as a car beside the player does.
TEST(TrafficCar, AFarCarCastsHalfAsOftenAndStillStopsForAPersonWhoStepsOut) {
    struct Case {
        const char* name;
        float playerX;  // the player stands on the lane's side at this x
        bool far;
    };
    for (const Case c : {Case{"beside the player", 60.0f, false}, Case{"far from the player", 280.0f, true}}) {
        SCOPED_TRACE(c.name);
        CityWorld city(test::SmallCity());
        PopulationController& pc = *city.Population;
        pc.MaxPedestrians = 0;
        pc.MaxVehicles = 1;
        pc.SetLanes({CityLane{{{0, 0, -40}, {150, 0, -40}, {300, 0, -40}}}});
        city.Hero->GetTransform().SetPosition({c.playerX, 0, -60});
        Object* carObject = pc.SpawnVehicle(0, 10.0f);
        ASSERT_NE(carObject, nullptr);
        pc.MaxVehicles = 0;  // nothing else on the road
        auto* car = carObject->GetComponent<TrafficCar>();
        const float step = city.World.Time().fixedDeltaTime;
        for (int i = 0; i < 8 * 30; ++i) city.World.Tick(step);
        ASSERT_GT(car->Speed(), 0.8f * car->CruiseSpeed);
        // He steps out just beyond the car's braking distance at cruising speed.
        const float front0 = carObject->GetTransform().Position().x + car->Length * 0.5f;
        const float personX = front0 + car->StopGap + car->Speed() * car->Speed() / (2.0f * car->Braking) + 3.0f;
        if (!c.far) {
            ASSERT_LT(std::fabs(personX - c.playerX), 40.0f);
        }
        const long casts0 = car->LookAheadCasts();
        Object* person = city.AddPerson({personX, 0, -40}, "Pedestrian");
        for (int i = 0; i < 10 * 30; ++i) city.World.Tick(step);
        const long casts = car->LookAheadCasts() - casts0;
        EXPECT_LT(car->Speed(), 0.05f);
        EXPECT_EQ(car->Holding(), TrafficCar::Hold::Person);
        const float front = carObject->GetTransform().Position().x + car->Length * 0.5f;
        EXPECT_LT(front, personX - 0.3f - 0.5f) << "stopped short of him";
        EXPECT_GT(front, personX - 0.3f - car->StopGap - 2.0f);
        EXPECT_EQ(casts, c.far ? 10 * 30 / 2 : 10 * 30);
        city.World.DestroyImmediate(person);
        EXPECT_EQ(city.World.ComponentFaults(), 0);
    }
}

TEST(TrafficCar, TenMinutesOfTrafficStayOnTheLanesWithTheCountsRight) {
    test::CityWorldOptions options;  // 3 x 3 blocks, walkers animated
    CityWorld city(options);
    PopulationController& pc = *city.Population;
    pc.MaxVehicles = 10;
    pc.MaxPedestrians = 12;
    pc.SpawnClearance = 15.0f;
    pc.PedestrianMinRadius = 20.0f;
    pc.VehicleMinRadius = 30.0f;
    pc.VehicleMaxRadius = 200.0f;

    struct Track {
        Vector3 last;
        float driven = 0, lived = 0;
        int lane = -1, laneChanges = 0;
    };
    std::map<const Object*, Track> tracks;
    float worstOffLane = 0;
    int removed = 0;
    const float frame = 1.0f / 30.0f;
    const int frames = 10 * 60 * 30;
    for (int f = 0; f < frames; ++f) {
        city.World.Tick(frame);
        for (Object* car : city.World.FindAllWithTag("Vehicle")) {
            const Vector3 p = car->GetTransform().Position();
            ASSERT_FALSE(std::isnan(p.x) || std::isnan(p.z));
            if (f % 2 == 0) worstOffLane = std::max(worstOffLane, pc.Lanes().Nearest(p).Distance);
            auto [it, fresh] = tracks.try_emplace(car, Track{p});
            Track& t = it->second;
            t.driven += Vector3::Distance(p, t.last);
            t.last = p;
            if (!fresh) t.lived += frame;
            const int lane = car->GetComponent<TrafficCar>()->Route().Lane();
            if (t.lane >= 0 && lane != t.lane) ++t.laneChanges;
            t.lane = lane;
        }
        // The game's clean-up takes something away now and then; the controller makes up for it.
        if (f % (20 * 30) == 0 && f > 0) {
            const bool takeCar = (f / (20 * 30)) % 2 == 0;
            Object* victim = takeCar ? city.World.FindWithTag("Vehicle") : nullptr;
            if (!takeCar)
                for (Object* o : city.World.Objects())
                    if (!o->IsTemplate() && o->GetComponent<CityWalker>()) victim = o;
            if (victim) {
                tracks.erase(victim);
                city.World.Destroy(victim);
                ++removed;
            }
        }
        if (f % 30 == 0) {
            int cars = 0, walkers = 0;
            for (Object* o : city.World.Objects()) {
                if (o->IsTemplate() || o->IsDestroyQueued()) continue;
                cars += o->GetComponent<TrafficCar>() != nullptr;
                walkers += o->GetComponent<CityWalker>() != nullptr;
            }
            // Queued removals still count until they go at the end of the frame.
            int queued = 0;
            for (Object* o : city.World.Objects()) queued += o->IsDestroyQueued();
            ASSERT_EQ(pc.VehicleCount() + pc.PedestrianCount(), cars + walkers + queued) << "frame " << f;
            ASSERT_LE(pc.VehicleCount(), pc.MaxVehicles);
            ASSERT_LE(pc.PedestrianCount(), pc.MaxPedestrians);
        }
    }
    EXPECT_LT(worstOffLane, 2.0f) << "furthest a car got from its lanes [m]";
    EXPECT_EQ(pc.VehicleCount(), pc.MaxVehicles);
    EXPECT_EQ(pc.PedestrianCount(), pc.MaxPedestrians);
    EXPECT_GE(removed, 25);
    int laneChanges = 0, veterans = 0;
    for (const auto& [car, t] : tracks) {
        laneChanges += t.laneChanges;
        if (t.lived < 60.0f) continue;
        ++veterans;
        EXPECT_GT(t.driven / t.lived, 2.0f) << "a car stuck in traffic";
    }
    EXPECT_GT(veterans, 0);
    EXPECT_GT(laneChanges, 50) << "cars turn at crossings";
    // The walkers walk.
    int strolls = 0;
    for (Object* o : city.World.Objects())
        if (auto* w = o->GetComponent<CityWalker>(); w && !o->IsTemplate()) {
            strolls += w->Strolls();
            EXPECT_TRUE(o->GetComponent<engine::NavMeshAgent>()->isOnNavMesh());
        }
    EXPECT_GT(strolls, 0);
    EXPECT_EQ(city.World.ComponentFaults(), 0);
}

}  // namespace
}  // namespace kit
