// One headless frame of a populated city through our whole frame (World::Tick with the physics,
// navigation and animation systems, the population controller, 300 walkers and 60 cars in traffic),
// measured in the same run beside the naive raw-library workload for the same counts: a Bullet step
// in which every pedestrian capsule is awake and walking (and the 60 car bodies move), plus a
// DetourCrowd update with high-quality obstacle avoidance for every agent. Goal: ratio <= 1.0.
//
// Which of the two goes first alternates frame by frame, so load on the machine hits both alike.
// A summary with the ratio follows Google Benchmark's table.

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <random>
#include <vector>

#include "bench/naive/naive_city.h"
#include "bench/naive/paired_frames.h"
#include "engine/navigation/nav_mesh.h"
#include "engine/navigation/nav_mesh_agent.h"
#include "engine/physics/rigidbody.h"
#include "kit/city/city_walker.h"
#include "kit/city/population_controller.h"
#include "kit/city/test_support/city_world.h"
#include "kit/city/traffic_car.h"

using namespace engine;

namespace {

constexpr int kPedestrians = 300;
constexpr int kVehicles = 60;
constexpr float kFrame = 1.0f / 60.0f;
// The population lives within the far clean-up distance of the player [m].
constexpr float kPopulationRadius = 150.0f;
constexpr int kWarmupFrames = 600;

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

// Our city, populated and warmed up.
struct OurCity {
    kit::test::CityWorld city{Options()};
    std::vector<bench::NaiveStart> pedestrians, vehicles;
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
            for (const bench::NaiveStart& v : vehicles) clear = clear && Vector3::Distance(v.Position, spot.Point) > 14.0f;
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

// The naive raw-library workload for the same counts, on the same boxes and mesh.
bench::NaiveCitySetup RawSetup(const OurCity& ours) {
    bench::NaiveCitySetup setup;
    setup.Boxes = ours.city.Layout.Boxes;
    setup.Mesh = ours.city.Navigation->Mesh();
    setup.Walkers = ours.pedestrians;
    setup.Vehicles = ours.vehicles;
    setup.Hero = ours.city.Hero->GetTransform().Position();
    setup.PopulationRadius = kPopulationRadius;
    setup.WalkerAcceleration = 4.0f;
    setup.WarmupFrames = kWarmupFrames;
    return setup;
}

bench::PairedFrames g_Figures;

void CityFrame(benchmark::State& state) {
    static OurCity ours;
    static bench::NaiveCity raw(RawSetup(ours));
    bench::PairedFrames f;
    for (auto _ : state)
        f.Run(raw, [&] {
            const auto t0 = bench::PairedFrames::Clock::now();
            ours.Frame();
            return bench::PairedFrames::Clock::now() - t0;
        });
    f.SetCounters(state);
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
    if (g_Figures.Frames > 0) {
        std::printf("\nsummary\n  city frame, %d pedestrians and %d vehicles: ", kPedestrians, kVehicles);
        g_Figures.PrintFigures(1.0);
    }
    benchmark::Shutdown();
    return 0;
}
