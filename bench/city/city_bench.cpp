// One headless frame of a populated city through our whole frame (World::Tick with the physics,
// navigation and animation systems, the population controller, 300 walkers and 60 cars in traffic),
// measured in the same run beside the naive raw-library workload for the same counts: a Bullet step
// in which every pedestrian capsule is awake and walking (and the 60 car bodies move), plus a
// DetourCrowd update with high-quality obstacle avoidance for every agent. Goal: ratio <= 1.0.
//
// Frames alternate between the two (and which goes first), so load on the machine hits both alike.
// A summary with the ratio follows Google Benchmark's table.

#include <benchmark/benchmark.h>

#include <btBulletDynamicsCommon.h>

#include <DetourCommon.h>
#include <DetourCrowd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>
#include <random>
#include <vector>

#include "engine/navigation/nav_mesh.h"
#include "engine/navigation/nav_mesh_agent.h"
#include "engine/navigation/nav_mesh_detour.h"
#include "engine/physics/rigidbody.h"
#include "kit/city/city_walker.h"
#include "kit/city/population_controller.h"
#include "kit/city/test_support/city_world.h"
#include "kit/city/traffic_car.h"

using namespace engine;

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kPedestrians = 300;
constexpr int kVehicles = 60;
constexpr float kFrame = 1.0f / 60.0f;
// The population lives within the far clean-up distance of the player [m].
constexpr float kPopulationRadius = 150.0f;
constexpr int kWarmupFrames = 600;

double Millis(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

kit::test::CityWorldOptions Options() {
    kit::test::CityWorldOptions o;
    o.City.BlocksX = 8;
    o.City.BlocksZ = 8;
    o.City.Arenas = 4;
    o.City.Seed = 3;
    o.FixedStep = kFrame;  // one physics step per frame, as the raw workload takes
    o.Animation = true;
    return o;
}

struct Start {
    Vector3 Position;
    Vector3 Direction;
};

// Our city, populated and warmed up.
struct OurCity {
    kit::test::CityWorld city{Options()};
    std::vector<Start> pedestrians, vehicles;
    std::mt19937 rng{11};

    float Uniform() { return std::uniform_real_distribution<float>(0.0f, 1.0f)(rng); }

    OurCity() {
        kit::PopulationController& pc = *city.Population;
        pc.MaxPedestrians = kPedestrians;
        pc.MaxVehicles = kVehicles;
        const NavMesh& mesh = *city.Navigation->Mesh();
        const NavAreaMask ped = 1u << mesh.AreaIndex("Ped");
        const Vector3 middle = (city.Layout.Min + city.Layout.Max) * 0.5f;
        const Vector3 hero = *mesh.FindNearestPoint(middle, 30.0f, ped);
        city.Hero->GetTransform().SetPosition(hero);

        auto random = [this] { return std::min(Uniform(), 0.99999f); };
        while (static_cast<int>(pedestrians.size()) < kPedestrians) {
            const Vector3 p = *mesh.RandomPoint(ped, random);
            if (Vector3::Distance(p, hero) > kPopulationRadius) continue;
            const float yaw = Uniform() * 360.0f;
            if (!pc.SpawnPedestrian(p, yaw)) break;
            pedestrians.push_back({p, Quaternion::Euler(0, yaw, 0) * Vector3::Forward()});
        }
        const kit::LaneNetwork& lanes = pc.Lanes();
        while (static_cast<int>(vehicles.size()) < kVehicles) {
            const int lane = static_cast<int>(Uniform() * static_cast<float>(lanes.LaneCount())) % lanes.LaneCount();
            const float along = Uniform() * lanes.Length(lane);
            const kit::LaneSpot spot = lanes.At(lane, along);
            if (Vector3::Distance(spot.Point, hero) > kPopulationRadius) continue;
            bool clear = true;
            for (const Start& v : vehicles) clear = clear && Vector3::Distance(v.Position, spot.Point) > 14.0f;
            for (int c = 0; c < lanes.CrossingCount(); ++c)
                clear = clear && Vector3::Distance(lanes.CrossingCenter(c), spot.Point) > 12.0f;
            if (!clear) continue;
            if (!pc.SpawnVehicle(lane, along)) break;
            vehicles.push_back({spot.Point, lanes.Direction(lane, spot.Segment)});
        }
        for (int i = 0; i < kWarmupFrames; ++i) Frame();
    }
    void Frame() { city.World.Tick(kFrame); }

    int FarAgents() const {
        int far = 0;
        for (NavMeshAgent* a : city.World.FindObjectsOfType<NavMeshAgent>()) far += a->IsFar();
        return far;
    }
    int Walking() const {
        int walking = 0;
        for (NavMeshAgent* a : city.World.FindObjectsOfType<NavMeshAgent>()) walking += a->velocity().Magnitude() > 0.2f;
        return walking;
    }
    double CarSpeed() const {
        double sum = 0;
        int n = 0;
        for (kit::TrafficCar* c : city.World.FindObjectsOfType<kit::TrafficCar>()) sum += c->Speed(), ++n;
        return n ? sum / n : 0.0;
    }
    int SleepingBodies() {
        int asleep = 0;
        for (Rigidbody* b : city.World.FindObjectsOfType<Rigidbody>()) asleep += b->IsSleeping();
        return asleep;
    }
};

// The same counts done the naive way with the libraries alone.
struct RawCity {
    // Bullet: the city's static boxes, walking capsules that never sleep, moving car boxes.
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher{&config};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};
    btCapsuleShape capsule{0.3f, 1.2f};
    btBoxShape carShape{btVector3(0.95f, 0.75f, 2.2f)};
    std::vector<std::unique_ptr<btCollisionShape>> shapes;
    std::vector<std::unique_ptr<btRigidBody>> statics, walkers, cars;
    std::vector<Vector3> walkDirection, carDirection;
    int frame = 0;

    // DetourCrowd on the same mesh, every agent with high-quality avoidance.
    const NavMesh& mesh;
    dtCrowd* crowd = dtAllocCrowd();
    std::mt19937 rng{5};
    NavAreaMask ped;
    Vector3 hero;

    RawCity(const OurCity& ours) : mesh(*ours.city.Navigation->Mesh()) {
        world.setGravity(btVector3(0, -9.81f, 0));
        for (const kit::CityBox& b : ours.city.Layout.Boxes) {
            if (b.Piece == kit::CityPiece::Road || b.Piece == kit::CityPiece::Prop) continue;
            shapes.push_back(std::make_unique<btBoxShape>(btVector3(b.Size.x, b.Size.y, b.Size.z) * 0.5f));
            btRigidBody::btRigidBodyConstructionInfo info(0, nullptr, shapes.back().get());
            info.m_startWorldTransform.setOrigin(btVector3(b.Center.x, b.Center.y, b.Center.z));
            info.m_startWorldTransform.setRotation(btQuaternion(btVector3(0, 1, 0), b.Yaw * kDeg2Rad));
            statics.push_back(std::make_unique<btRigidBody>(info));
            world.addRigidBody(statics.back().get());
        }
        for (const Start& s : ours.pedestrians) {
            btVector3 inertia;
            capsule.calculateLocalInertia(70.0f, inertia);
            btRigidBody::btRigidBodyConstructionInfo info(70.0f, nullptr, &capsule, inertia);
            info.m_startWorldTransform.setOrigin(btVector3(s.Position.x, s.Position.y + 0.91f, s.Position.z));
            info.m_friction = 0.5f;
            walkers.push_back(std::make_unique<btRigidBody>(info));
            walkers.back()->setAngularFactor(0);  // standing capsules tip over otherwise
            walkers.back()->setActivationState(DISABLE_DEACTIVATION);
            world.addRigidBody(walkers.back().get());
            walkDirection.push_back(s.Direction);
        }
        for (const Start& s : ours.vehicles) {
            btRigidBody::btRigidBodyConstructionInfo info(0, nullptr, &carShape);
            info.m_startWorldTransform.setOrigin(btVector3(s.Position.x, 0.75f, s.Position.z));
            cars.push_back(std::make_unique<btRigidBody>(info));
            cars.back()->setCollisionFlags(cars.back()->getCollisionFlags() | btCollisionObject::CF_KINEMATIC_OBJECT);
            cars.back()->setActivationState(DISABLE_DEACTIVATION);
            world.addRigidBody(cars.back().get());
            carDirection.push_back(s.Direction);
        }

        ped = 1u << mesh.AreaIndex("Ped");
        hero = ours.city.Hero->GetTransform().Position();
        crowd->init(kPedestrians, 1.0f, const_cast<dtNavMesh*>(&DetourMesh(mesh)));
        dtObstacleAvoidanceParams high = *crowd->getObstacleAvoidanceParams(0);
        high.velBias = 0.5f;
        high.adaptiveDivs = 7;
        high.adaptiveRings = 3;
        high.adaptiveDepth = 3;
        crowd->setObstacleAvoidanceParams(0, &high);
        mesh.Internal().MakeFilter(kAllNavAreas, *crowd->getEditableFilter(0));
        for (const Start& s : ours.pedestrians) {
            dtCrowdAgentParams p{};
            p.radius = 0.35f;
            p.height = 1.8f;
            p.maxAcceleration = 4.0f;
            p.maxSpeed = 1.4f;
            p.collisionQueryRange = p.radius * 12.0f;
            p.pathOptimizationRange = p.radius * 30.0f;
            p.separationWeight = 2.0f;
            p.updateFlags = DT_CROWD_ANTICIPATE_TURNS | DT_CROWD_OPTIMIZE_VIS | DT_CROWD_OBSTACLE_AVOIDANCE |
                            DT_CROWD_SEPARATION;
            p.obstacleAvoidanceType = 0;
            Send(crowd->addAgent(&s.Position.x, &p));
        }
        for (int i = 0; i < kWarmupFrames; ++i) Frame();
    }
    ~RawCity() {
        dtFreeCrowd(crowd);
        for (auto* list : {&walkers, &cars, &statics})
            for (auto& b : *list) world.removeRigidBody(b.get());
    }

    void Send(int agent) {
        auto random = [this] { return std::min(std::uniform_real_distribution<float>(0.0f, 1.0f)(rng), 0.99999f); };
        Vector3 goal;
        do goal = *mesh.RandomPoint(ped, random);
        while (Vector3::Distance(goal, hero) > kPopulationRadius);
        dtPolyRef ref = 0;
        float nearest[3];
        crowd->getNavMeshQuery()->findNearestPoly(&goal.x, crowd->getQueryHalfExtents(), crowd->getFilter(0), &ref,
                                                   nearest);
        crowd->requestMoveTarget(agent, ref, nearest);
    }

    void Physics() {
        // Walkers push along their heading at walking speed and turn now and then; cars drive on.
        ++frame;
        for (std::size_t i = 0; i < walkers.size(); ++i) {
            if ((frame + static_cast<int>(i)) % 240 == 0) walkDirection[i] = Vector3{-walkDirection[i].z, 0, walkDirection[i].x};
            btRigidBody& b = *walkers[i];
            const btVector3 v = b.getLinearVelocity();
            b.setLinearVelocity(btVector3(walkDirection[i].x * 1.4f, v.y(), walkDirection[i].z * 1.4f));
        }
        for (std::size_t i = 0; i < cars.size(); ++i) {
            btTransform t = cars[i]->getWorldTransform();
            if (frame % 600 == 0) carDirection[i] = -carDirection[i];
            t.setOrigin(t.getOrigin() + btVector3(carDirection[i].x, 0, carDirection[i].z) * (10.0f * kFrame));
            cars[i]->setWorldTransform(t);
        }
        world.stepSimulation(kFrame, 0, kFrame);
    }
    void Crowd() {
        crowd->update(kFrame, nullptr);
        for (int i = 0; i < crowd->getAgentCount(); ++i) {
            const dtCrowdAgent* ag = crowd->getAgent(i);
            if (ag->targetState == DT_CROWDAGENT_TARGET_VALID && ag->ncorners == 1 &&
                dtVdist2D(ag->npos, ag->cornerVerts) < 0.3f)
                Send(i);
        }
    }
    void Frame() {
        Physics();
        Crowd();
    }
};

struct Figures {
    double ours = 0, raw = 0, rawPhysics = 0, rawCrowd = 0;
    long frames = 0;
} g_Figures;

void CityFrame(benchmark::State& state) {
    static OurCity ours;
    static RawCity raw(ours);
    Figures f;
    for (auto _ : state) {
        const bool oursFirst = f.frames % 2 == 0;
        Clock::duration a{}, b{}, c{};
        if (oursFirst) {
            auto t0 = Clock::now();
            ours.Frame();
            a = Clock::now() - t0;
        }
        auto t1 = Clock::now();
        raw.Physics();
        auto t2 = Clock::now();
        raw.Crowd();
        auto t3 = Clock::now();
        b = t2 - t1;
        c = t3 - t2;
        if (!oursFirst) {
            auto t0 = Clock::now();
            ours.Frame();
            a = Clock::now() - t0;
        }
        f.ours += Millis(a);
        f.rawPhysics += Millis(b);
        f.rawCrowd += Millis(c);
        f.raw += Millis(b + c);
        ++f.frames;
    }
    const double n = static_cast<double>(f.frames);
    state.counters["ours_ms"] = f.ours / n;
    state.counters["raw_ms"] = f.raw / n;
    state.counters["raw_bullet_ms"] = f.rawPhysics / n;
    state.counters["raw_crowd_ms"] = f.rawCrowd / n;
    state.counters["ratio"] = f.ours / f.raw;
    const kit::PopulationController& pc = *ours.city.Population;
    state.counters["pedestrians"] = pc.PedestrianCount();
    state.counters["vehicles"] = pc.VehicleCount();
    state.counters["far_agents"] = ours.FarAgents();
    state.counters["asleep"] = ours.SleepingBodies();
    state.counters["walking"] = ours.Walking();
    state.counters["car_speed"] = ours.CarSpeed();
    state.counters["faults"] = ours.city.World.ComponentFaults();
    g_Figures = f;
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::RegisterBenchmark("city/300_pedestrians_60_vehicles", CityFrame)->Unit(benchmark::kMillisecond)->Iterations(1200);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    if (g_Figures.frames > 0) {
        const double n = static_cast<double>(g_Figures.frames);
        std::printf("\nsummary\n  city frame, %d pedestrians and %d vehicles: ours %.3f ms  naive raw %.3f ms"
                    " (Bullet step %.3f + dtCrowd %.3f)  ratio %.3f (goal <= 1.0)\n",
                    kPedestrians, kVehicles, g_Figures.ours / n, g_Figures.raw / n, g_Figures.rawPhysics / n,
                    g_Figures.rawCrowd / n, g_Figures.ours / g_Figures.raw);
    }
    benchmark::Shutdown();
    return 0;
}
